/*
 * Turns the words of an adaptive run into the text of a user dictionary and settles where it is
 * written. The path check compares the file's name with the scan's class names. Formatting makes
 * one line a word in the wanted encoding, sorts the lines and puts a header before them, and
 * writing hands that text to WriteFileReplacing.
 */
#include "app/discovered_words.h"

#include <algorithm>
#include <cstring>

#include "app/document_encoding.h"
#include "app/file_io.h"
#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

// The words are held as GBK, so only UTF-8 output needs a conversion.
std::string InEncoding(const std::string& gbk, TextEncoding encoding) {
  return encoding == TextEncoding::Utf8 ? GbkToUtf8Lossy(gbk) : gbk;
}

}  // namespace

bool DiscoveredWordsPath(const ScanResult& scan, std::string* path,
                         std::string* error) {
  *path = scan.outputDir + kDiscoveredWordsFile;
  // Cuts the four bytes of ".txt", which leaves "discovered-words" to look up among the class
  // names.
  const std::string className(kDiscoveredWordsFile,
                              std::strlen(kDiscoveredWordsFile) - 4);
  if (std::find(scan.classNames.begin(), scan.classNames.end(), className) ==
      scan.classNames.end()) {
    return true;
  }
  *error = "the word list " + *path +
           " would be the summary of the class of that name; rename that "
           "class folder";
  return false;
}

std::string FormatDiscoveredWords(const std::vector<DiscoveredWord>& words,
                                  uint64_t documents, TextEncoding encoding) {
  std::vector<std::string> lines;
  lines.reserve(words.size());
  for (const DiscoveredWord& w : words) {
    lines.push_back(InEncoding(w.text, encoding) + " " +
                    std::to_string(w.frequency) + " " + TagName(w.tag) +
                    "  # " + std::to_string(w.occurrences) + " occurrences, " +
                    std::to_string(w.documents) + " documents, " +
                    std::to_string(w.whole) + " whole");
  }
  // Sorted after the conversion, so the order follows the written bytes and can differ between
  // UTF-8 and GBK output. The header is added later and so stays on top.
  std::sort(lines.begin(), lines.end());
  std::string out =
      "# Words learned from " + std::to_string(documents) +
      " documents by a corpus-adaptive run (veldra --adapt).\n"
      "# word frequency tag  # occurrences of the proposal, documents it "
      "occurs in, times the first pass kept it whole\n"
      "# A user dictionary: edit it and give it back with --user-dict.\n";
  for (const std::string& line : lines) {
    out += line;
    out.push_back('\n');
  }
  return out;
}

bool WriteDiscoveredWords(const std::string& path,
                          const std::vector<DiscoveredWord>& words,
                          uint64_t documents, TextEncoding encoding,
                          std::string* error) {
  return WriteFileReplacing(
      path, FormatDiscoveredWords(words, documents, encoding), error);
}

}  // namespace veldra
