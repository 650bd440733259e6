// Fuzz target: the text parsers of `veldra dict build`. The first byte picks
// the parser (dictionary text in GBK, dictionary text in UTF-8, context
// statistics text); the rest is the text. Whatever parses must build into a
// data file that loads, and that file's dump must parse into the same
// entries again.
#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "engine/lexicon/context_stat.h"
#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/dictionary_writer.h"
#include "fuzz/fuzz_check.h"
#include "tools/dict_text.h"

using veldra::fuzz::Check;

namespace {

using Entry = std::tuple<std::string, int, int>;

// Puts the entries in an order that depends only on word, tag and frequency, so two lists compare
// equal whatever order they came in. Repeated entries are kept, so a lost or doubled one still
// shows.
std::vector<Entry> Sorted(const std::vector<veldra::WordRecord>& words) {
  std::vector<Entry> entries;
  for (const veldra::WordRecord& w : words) {
    entries.emplace_back(w.word, w.tag, w.frequency);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Takes the text through a full circle: parse, write to a scratch file, load, dump in the same
// encoding, parse again. Only the first parse may fail, since arbitrary input need not be valid;
// from there on each step works on data the earlier ones accepted, so a failure is a finding.
void Dictionary(std::string_view text, veldra::TextEncoding encoding) {
  std::vector<veldra::WordRecord> words;
  std::vector<int> lines;
  std::string error;
  if (!veldra::ParseDictionaryText(text, encoding, &words, &lines, &error)) {
    // rfind from position 0 can match only at the start, so this is a prefix test.
    Check(error.rfind("line ", 0) == 0, "a parse error names its line");
    return;
  }
  Check(words.size() == lines.size(), "every word has its line number");
  const std::string path = veldra::fuzz::ScratchPath("built.dct");
  Check(veldra::WriteDictionary(words, path, &error, &lines),
        "parsed words write as a dictionary");
  veldra::CDictionary dict;
  Check(dict.Load(path, &error), "a written dictionary loads");
  std::string dump;
  Check(veldra::DictionaryToText(dict, encoding, &dump, &error),
        "a built dictionary dumps in the encoding it was built from");
  std::vector<veldra::WordRecord> again;
  // `lines` is reused here and now belongs to the dump; the numbers for the original text were
  // last needed by WriteDictionary.
  Check(veldra::ParseDictionaryText(dump, encoding, &again, &lines, &error),
        "a dump parses");
  Check(Sorted(words) == Sorted(again), "a dump holds the words built");
}

// The same circle for context statistics, with Assign and Save in place of the dictionary writer.
// Unlike the dictionary words, tags and records are compared unsorted, so their order has to
// survive as well.
void Context(std::string_view text) {
  std::vector<int> tags;
  std::vector<veldra::ContextRecord> records;
  std::string error;
  if (!veldra::ParseContextText(text, &tags, &records, &error)) {
    Check(!error.empty(), "a parse error says why");
    return;
  }
  veldra::CContextStat stat;
  stat.Assign(tags, records);
  const std::string path = veldra::fuzz::ScratchPath("built.ctx");
  Check(stat.Save(path, &error), "parsed statistics save");
  veldra::CContextStat loaded;
  Check(loaded.LoadFile(path, &error), "saved statistics load");
  Check(loaded.tagTable() == tags, "the tag table comes back");
  // Only the number of records is compared at this point; their contents are checked below, once
  // they have also been through the dump.
  Check(loaded.records().size() == records.size(), "every record comes back");
  std::vector<int> tagsAgain;
  std::vector<veldra::ContextRecord> recordsAgain;
  Check(veldra::ParseContextText(veldra::ContextToText(loaded), &tagsAgain,
                                 &recordsAgain, &error),
        "a dump parses");
  // The loop below indexes both lists by `r`, so their sizes are compared first.
  Check(tagsAgain == tags && recordsAgain.size() == records.size(),
        "a dump holds the statistics built");
  for (std::size_t r = 0; r < records.size(); ++r) {
    Check(recordsAgain[r].key == records[r].key &&
              recordsAgain[r].totalFrequency == records[r].totalFrequency &&
              recordsAgain[r].tagFrequencies == records[r].tagFrequencies &&
              recordsAgain[r].transitions == records[r].transitions,
          "a record comes back with the same counts");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An empty input has no selector byte, and size - 1 would wrap around to a huge length.
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1,
                              size - 1);
  // The remainder spreads all 256 byte values over the three parsers: 3 picks GBK, 4 UTF-8 and 5
  // context text.
  switch (data[0] % 3) {
    case 0: Dictionary(text, veldra::TextEncoding::Gbk); break;
    case 1: Dictionary(text, veldra::TextEncoding::Utf8); break;
    default: Context(text); break;
  }
  return 0;
}
