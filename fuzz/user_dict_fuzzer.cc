// Fuzz target: the user-dictionary parser, then the parsed words added to a
// dictionary. The first byte picks the encoding (GBK, UTF-8, or detected as
// `--encoding auto` does) and whether the tags are checked against a tag
// table. Checked: the result agrees with the problems reported, every entry
// is one the dictionary can hold, and after AddWords every entry is found
// with the frequency its last line gave.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/user_dict.h"
#include "engine/text/encoding.h"
#include "engine/text/tag_handle.h"
#include "fuzz/fuzz_check.h"

using veldra::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1,
                               size - 1);
  veldra::TextEncoding encoding = veldra::TextEncoding::Gbk;
  switch (data[0] % 3) {
    case 0: encoding = veldra::TextEncoding::Gbk; break;
    case 1: encoding = veldra::TextEncoding::Utf8; break;
    default: encoding = veldra::DetectTextEncoding(bytes); break;
  }
  const std::vector<int> knownTags =
      data[0] & 4 ? std::vector<int>{veldra::kTagN, veldra::kTagNs,
                                     veldra::TagHandle('v')}
                  : std::vector<int>{};
  std::vector<veldra::DictWord> words;
  std::vector<veldra::UserDictProblem> problems;
  const bool ok =
      veldra::ParseUserDictionary(bytes, encoding, knownTags, &words, &problems);
  Check(ok == problems.empty(), "the result says whether there were problems");
  const long lines = 1 + std::count(bytes.begin(), bytes.end(), '\n');
  for (const veldra::UserDictProblem& p : problems) {
    Check(p.line >= 0 && p.line <= lines, "a problem names a line of the file");
    Check(!p.message.empty(), "a problem says what is wrong");
  }
  std::map<std::pair<std::string, int>, int> last;
  for (const veldra::DictWord& w : words) {
    const int bucket = veldra::CDictionary::BucketOf(w.word.c_str());
    Check(bucket >= 0 && bucket != veldra::kDelimiterBucket,
          "an entry begins with a Chinese character");
    Check(w.word.size() < static_cast<std::size_t>(veldra::kMaxWordBytes),
          "an entry fits a word buffer");
    Check(w.frequency >= 0 && w.frequency <= veldra::kMaxUserWordFrequency,
          "an entry's frequency is in range");
    Check(knownTags.empty() ||
              std::find(knownTags.begin(), knownTags.end(), w.tag) !=
                  knownTags.end(),
          "an entry's tag is a known one");
    last[{w.word, w.tag}] = w.frequency;
  }
  if (!ok) return 0;
  veldra::CDictionary dict;
  Check(dict.AddWords(words) == static_cast<int>(words.size()),
        "every entry is applied");
  char buffer[veldra::kMaxWordBytes];
  for (const auto& [key, frequency] : last) {
    std::memcpy(buffer, key.first.c_str(), key.first.size() + 1);
    Check(dict.ContainsWord(buffer, key.second), "an added word is found");
    std::memcpy(buffer, key.first.c_str(), key.first.size() + 1);
    Check(dict.WordFrequency(buffer, key.second) == frequency,
          "an added word has the frequency its last line gave");
  }
  return 0;
}
