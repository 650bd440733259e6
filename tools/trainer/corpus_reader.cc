/*
 * Turns annotated corpus text, with words written as word/tag, into paragraphs of tagged tokens. A
 * file is read whole and cut at newlines, and each line is parsed on its own, so nothing carries
 * over from one line to the next. The first malformed line stops the reading with a message that
 * names the file and the line. Square brackets join tokens into a compound whose tag is known only
 * at the closing bracket, so it is filled in backwards.
 */
#include "tools/trainer/corpus_reader.h"

#include <cstdio>

#include "engine/lexicon/file_bytes.h"
#include "engine/text/encoding.h"
#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

// Lists ASCII characters by hand, so the result does not depend on the locale and bytes of GBK
// characters never count as blanks.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
         c == '\f';
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The paragraph id: ASCII digits and dashes, e.g. "20260101-01-001-001".
bool LooksLikeId(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word) {
    if (!(c >= '0' && c <= '9') && c != '-') return false;
  }
  return true;
}

// Corpus text quoted in a message: the messages are read on a UTF-8
// terminal, so GBK text is converted, and bytes that are not GBK are shown
// as \xNN.
std::string Quoted(std::string_view gbk) {
  std::string utf8;
  if (GbkToUtf8(gbk, &utf8)) return "'" + utf8 + "'";
  std::string shown = "'";
  for (char c : gbk) {
    // Made unsigned so that the comparison and the hex digits work where char is signed: byte 0xB5
    // is shown as \xB5.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      shown += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof(hex), "\\x%02X", b);
      shown += hex;
    }
  }
  return shown + "'";
}

std::string LineError(int lineNumber, const std::string& what) {
  return "line " + std::to_string(lineNumber) + ": " + what;
}

}  // namespace

std::string CorpusParagraph::ArticleKey() const {
  size_t dashes = 0;
  for (size_t i = 0; i < id.size(); ++i) {
    // Cuts before the third dash: "20260101-01-001-001" gives "20260101-01-001". An id with fewer
    // dashes is returned whole.
    if (id[i] == '-' && ++dashes == 3) return id.substr(0, i);
  }
  return id;
}

std::string CorpusParagraph::Day() const { return id.substr(0, 8); }

int CorpusParagraph::Page() const {
  // The size test makes the fixed positions below valid. "20260101-01-001-001" has its page at
  // positions 9 and 10, giving 1; 0 means that the id names no page.
  if (id.size() < 12 || id[8] != '-' || id[11] != '-') return 0;
  const char tens = id[9];
  const char ones = id[10];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return 0;
  return (tens - '0') * 10 + (ones - '0');
}

bool MapCorpusTag(std::string_view tag, int* handle) {
  // One-off typos of the People's Daily corpus, each written once.
  if (tag == "vvn") tag = "vn";
  if (tag == "na") tag = "n";
  // Needs its own line, because the lower-casing below would turn it into "yg".
  if (tag == "Yg") tag = "y";
  // Comes after the replacements, since "vvn" has three letters and would be refused here.
  if (tag.empty() || tag.size() > 2) return false;
  char first = tag[0];
  char second = tag.size() == 2 ? tag[1] : 0;
  if (!IsAsciiLetter(first) || (second != 0 && !IsAsciiLetter(second))) {
    return false;
  }
  // Morpheme tags are written with a capital (Ng, Vg, Ag, ...); the tag set
  // of the segmenter has them in lower case.
  if (first >= 'A' && first <= 'Z') first = static_cast<char>(first - 'A' + 'a');
  if (second >= 'A' && second <= 'Z') {
    second = static_cast<char>(second - 'A' + 'a');
  }
  *handle = TagHandle(first, second);
  return true;
}

// A blank line succeeds with no tokens. After a failure the paragraph may still hold the tokens
// read before the bad one.
bool ParseCorpusLine(std::string_view line, int lineNumber,
                     CorpusParagraph* paragraph, std::string* error) {
  paragraph->id.clear();
  paragraph->tokens.clear();
  paragraph->lineNumber = lineNumber;
  int compoundCount = 0;
  int openCompound = -1;         // id of the bracket being read, -1 if none
  size_t compoundFirstToken = 0;  // its first token
  bool first = true;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    std::string_view token = line.substr(start, i - start);

    bool opens = false;
    if (token.size() > 1 && token[0] == '[') {
      opens = true;
      token.remove_prefix(1);
    }
    // A closing bracket carries the compound's tag: "电台/n]nt".
    std::string_view closeTag;
    size_t bracket = token.rfind(']');
    size_t slash = token.rfind('/');
    // The bracket must follow the last slash, because a ']' inside the word, even as the second
    // byte of a GBK character, closes nothing. Text must also follow it: "n]" stays whole and is
    // refused as a tag.
    if (bracket != std::string_view::npos && slash != std::string_view::npos &&
        bracket > slash && bracket + 1 < token.size()) {
      closeTag = token.substr(bracket + 1);
      token = token.substr(0, bracket);
    }
    // The last slash divides word and tag, so a word may contain slashes itself: "1/2/m" is the
    // word "1/2" with tag "m".
    slash = token.rfind('/');
    if (slash == std::string_view::npos || slash == 0 ||
        slash + 1 == token.size()) {
      if (error) {
        *error = LineError(lineNumber, "token " + Quoted(token) +
                                           " is not word/tag");
      }
      return false;
    }
    std::string_view word = token.substr(0, slash);
    std::string_view tagText = token.substr(slash + 1);
    // Only the first token of a line can be the id, and not if it opens a bracket. Its tag is
    // dropped unchecked.
    if (first && !opens && LooksLikeId(word)) {
      paragraph->id = std::string(word);
      first = false;
      continue;
    }
    first = false;
    CorpusToken t;
    t.word = std::string(word);
    if (!MapCorpusTag(tagText, &t.tag)) {
      if (error) {
        *error = LineError(lineNumber, "unknown tag " + Quoted(tagText));
      }
      return false;
    }
    if (opens) {
      if (openCompound >= 0) {
        if (error) *error = LineError(lineNumber, "nested '['");
        return false;
      }
      openCompound = compoundCount++;
      compoundFirstToken = paragraph->tokens.size();
    }
    t.compoundId = openCompound;
    paragraph->tokens.push_back(std::move(t));
    if (!closeTag.empty()) {
      int compoundTag = 0;
      if (openCompound < 0 || !MapCorpusTag(closeTag, &compoundTag)) {
        if (error) {
          *error = LineError(lineNumber,
                             "unexpected " + Quoted("]" + std::string(closeTag)));
        }
        return false;
      }
      // Covers the closing token too, as it was added just above; a compound of one token works
      // the same way.
      for (size_t k = compoundFirstToken; k < paragraph->tokens.size(); ++k) {
        paragraph->tokens[k].compoundTag = compoundTag;
      }
      openCompound = -1;
    }
  }
  // A compound has to close on the line that opened it.
  if (openCompound >= 0) {
    if (error) *error = LineError(lineNumber, "'[' without ']'");
    return false;
  }
  return true;
}

bool ParseCorpusText(std::string_view text, const std::string& name,
                     std::vector<CorpusParagraph>* out, std::string* error) {
  out->clear();
  int lineNumber = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    ++lineNumber;
    CorpusParagraph paragraph;
    std::string lineError;
    if (!ParseCorpusLine(text.substr(pos, end - pos), lineNumber, &paragraph,
                         &lineError)) {
      if (error) *error = name + ": " + lineError;
      return false;
    }
    // Blank lines and lines with nothing but an id are dropped, yet they were counted, so line
    // numbers in messages match the file.
    if (!paragraph.tokens.empty()) out->push_back(std::move(paragraph));
    pos = end + 1;
  }
  return true;
}

bool ReadCorpus(const std::string& path, std::vector<CorpusParagraph>* out,
                std::string* error) {
  std::string text;
  if (!ReadFileBytes(path, &text, error)) return false;
  return ParseCorpusText(text, path, out, error);
}

}  // namespace veldra
