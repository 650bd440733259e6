// Small hand-made lexical data for the facade tests and the facade
// benchmark: word lists and tag statistics written as text and turned into
// .dct and .ctx files (by `veldra dict build` in the tests, by the same code
// in-process in the benchmark) in a temporary data folder. Header-only so
// that the benchmark can share it.
#ifndef VELDRA_TESTS_FACADE_SAMPLE_DATA_H_
#define VELDRA_TESTS_FACADE_SAMPLE_DATA_H_

#include "tests/common/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/lexicon/context_stat.h"
#include "engine/lexicon/dictionary_writer.h"
#include "engine/text/tag_handle.h"

namespace veldra::sample {

// Lines "word tag frequency"; the tag is a tag name ("n", "nr") or a number
// (role numbers). Blank lines are skipped.
inline bool ParseWordList(const std::string& lines,
                          std::vector<WordRecord>* words, std::string* error) {
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string word, tag;
    WordRecord record;
    if (!(fields >> word) || word[0] == '#') continue;
    if (!(fields >> tag >> record.frequency) ||
        !ParseTagName(tag, &record.tag)) {
      *error = "bad word line: " + line;
      return false;
    }
    record.word = word;
    words->push_back(record);
  }
  return true;
}

inline bool WriteWordList(const std::string& lines, const std::string& path,
                          std::string* error) {
  std::vector<WordRecord> words;
  return ParseWordList(lines, &words, error) &&
         WriteDictionary(words, path, error);
}

// Tag statistics as text: `tags` lines are "tag frequency", `transitions`
// lines "previous current count"; every other pair of tags counts
// `otherTransitions`. The total frequency is the sum of the tag frequencies.
struct StatText {
  std::string tags;
  std::string transitions;
  int otherTransitions = 1;
};

// The tag table (ascending, as the statistics require) and the one record.
inline bool ParseStat(const StatText& text, std::vector<int>* table,
                      ContextRecord* record, std::string* error) {
  std::map<int, int> frequencies;
  std::istringstream tags(text.tags);
  std::string name;
  int frequency;
  while (tags >> name >> frequency) {
    int tag;
    if (!ParseTagName(name, &tag)) {
      *error = "bad tag: " + name;
      return false;
    }
    frequencies[tag] = frequency;
  }
  std::map<int, size_t> index;
  for (const auto& [tag, f] : frequencies) {
    index[tag] = table->size();
    table->push_back(tag);
    record->tagFrequencies.push_back(f);
    record->totalFrequency += f;
  }
  const size_t n = table->size();
  record->transitions.assign(n * n, text.otherTransitions);
  std::istringstream transitions(text.transitions);
  std::string from, to;
  int count;
  while (transitions >> from >> to >> count) {
    int a, b;
    if (!ParseTagName(from, &a) || !ParseTagName(to, &b) || !index.count(a) ||
        !index.count(b)) {
      *error = "bad transition: " + from + " " + to;
      return false;
    }
    record->transitions[index[a] * n + index[b]] = count;
  }
  return true;
}

inline bool MakeStat(const StatText& text, CContextStat* stat,
                     std::string* error) {
  std::vector<int> table;
  ContextRecord record;
  if (!ParseStat(text, &table, &record, error)) return false;
  stat->Assign(std::move(table), {std::move(record)});
  return true;
}

// The statistics in the text form that `veldra dict build` reads.
inline bool StatToText(const StatText& text, std::string* out,
                       std::string* error) {
  std::vector<int> table;
  ContextRecord record;
  if (!ParseStat(text, &table, &record, error)) return false;
  const size_t n = table.size();
  *out = "# veldra context statistics\ntags";
  for (int tag : table) *out += " " + TagName(tag);
  *out += "\nrecord 0 " + std::to_string(record.totalFrequency) + "\n";
  for (size_t i = 0; i < n; ++i) {
    *out += "freq " + TagName(table[i]) + " " +
            std::to_string(record.tagFrequencies[i]) + "\n";
  }
  for (size_t p = 0; p < n; ++p) {
    for (size_t c = 0; c < n; ++c) {
      *out += "trans " + TagName(table[p]) + " " + TagName(table[c]) + " " +
              std::to_string(record.transitions[p * n + c]) + "\n";
    }
  }
  return true;
}

inline void WriteFile(const std::string& path, const std::string& content) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
}

// The core dictionary: a few dozen words, and the class words with the
// frequencies the bigram graph reads for them (tag 2).
inline const char* SampleCoreWords() {
  return R"(# veldra dictionary
在 p 5000
北京 ns 800
中国 ns 900
买 v 900
了 ul 3000
的 uj 6000
本 q 700
个 q 1800
书 n 1000
说 v 1200
我 r 2000
他 r 1500
是 v 4000
人 n 1500
研究 v 600
员 n 300
看 v 800
学生 n 500
今天 t 400
高兴 a 300
大家 r 350
和 c 2500
去 v 1000
队 n 200
年 q 500
月 n 400
来 v 1000
好 a 900
很 d 1100
喜欢 v 450
读 v 300
未##人 2 500
未##数 2 800
未##时 2 400
未##地 2 300
未##串 2 100
)";
}

inline const char* SampleBigrams() {
  return R"(# veldra dictionary
买@了 3 300
了@未##数 3 200
未##数@本 3 300
本@书 3 400
在@北京 3 200
北京@买 3 50
始##始@未##人 3 50
未##人@未##时 3 20
未##时@在 3 30
我@很 3 100
很@喜欢 3 80
喜欢@读 3 40
读@书 3 60
)";
}

// Part-of-speech statistics: 0 and 1 are the start and closing tags of a
// tagging segment, 4 the end marker's tag.
inline StatText SamplePosStat() {
  return {R"(
0 1000  1 1000  4 1000
a 900  c 900  d 900  m 900  n 1000  nr 800  ns 800  nt 300  nz 300
p 900  q 900  r 900  t 700  u 900  ul 900  uj 900  v 1000  w 900
)",
          R"(
1 nr 200  nr t 100  t p 100  p ns 200  ns v 100  v ul 300  ul m 100
m q 300  q n 300  n 4 200  r d 200  d v 200  v v 100  v n 200
)",
          10};
}

// Person roles: 1 surname, 2 and 3 the given-name characters, 4 the given
// name of one character; 100 and 101 the segment start and closing tags.
inline const char* SamplePersonRoles() {
  return R"(# veldra dictionary
王 1 1000
王 4 1
小 2 800
小 4 1
明 3 700
明 4 1
张 1 2000
华 2 300
李 1 900
欧阳 1 50
)";
}

inline StatText SamplePersonStat() {
  return {R"(0 1000  1 1000  2 1000  3 1000  4 1000  100 1000  101 1000)",
          R"(
100 1 500  101 1 500  1 2 500  2 3 500  3 0 500  0 0 500  0 101 500
1 4 300  4 0 300
)",
          10};
}

inline const char* SamplePlaceRoles() {
  return R"(# veldra dictionary
市 4 100
省 4 80
)";
}

inline StatText SamplePlaceStat() {
  return {R"(0 1000  1 1000  2 1000  3 1000  4 1000  100 1000  101 1000)",
          R"(100 0 500  101 0 500  0 0 500  0 101 500)", 10};
}

// Writes one data file from its text form (a word list with the header
// "# veldra dictionary", or context statistics text).
using DataFileBuilder = std::function<bool(
    const std::string& text, const std::string& outPath, std::string* error)>;

// Writes the sample data set into `dataDir` (which must exist): every file
// but the transliteration role files, which a data folder may lack.
inline bool WriteSampleData(const std::string& dataDir,
                            const DataFileBuilder& build, std::string* error) {
  const std::string d = dataDir + "/";
  std::string posText, personText, placeText;
  if (!StatToText(SamplePosStat(), &posText, error) ||
      !StatToText(SamplePersonStat(), &personText, error) ||
      !StatToText(SamplePlaceStat(), &placeText, error)) {
    return false;
  }
  const std::pair<std::string, std::string> files[] = {
      {SampleCoreWords(), "coreDict.dct"}, {SampleBigrams(), "BigramDict.dct"},
      {posText, "lexical.ctx"},            {SamplePersonRoles(), "nr.dct"},
      {personText, "nr.ctx"},              {SamplePlaceRoles(), "ns.dct"},
      {placeText, "ns.ctx"},
  };
  for (const auto& [text, name] : files) {
    if (!build(text, d + name, error)) return false;
  }
  WriteFile(d + "stopwords.txt", "的\n了\n在\n");
  return true;
}

using TempDir = ::veldra::test::TempDir;

#ifdef VELDRA_BIN
// Builds a data file with `veldra dict build` from the text, written beside
// the output as OUT.txt and removed afterwards.
inline bool BuildWithCommand(const std::string& text,
                             const std::string& outPath, std::string* error) {
  const std::string textPath = outPath + ".txt";
  const std::string errPath = outPath + ".err";
  WriteFile(textPath, text);
  const std::string command = std::string("'") + VELDRA_BIN +
                              "' dict build --encoding gbk '" + textPath +
                              "' '" + outPath + "' 2>'" + errPath + "'";
  const int status = std::system(command.c_str());
  std::error_code ignored;
  std::filesystem::remove(textPath, ignored);
  if (status != 0) {
    std::string message;
    if (std::FILE* f = std::fopen(errPath.c_str(), "rb")) {
      char buffer[512];
      size_t n = std::fread(buffer, 1, sizeof(buffer), f);
      message.assign(buffer, n);
      std::fclose(f);
    }
    *error = command + " failed: " + message;
  }
  std::filesystem::remove(errPath, ignored);
  return status == 0;
}

// The sample data set, built once per test program with `veldra dict
// build`, copied into `dataDir` (which must exist).
inline bool CopySampleData(const std::string& dataDir, std::string* error) {
  static TempDir cache;
  static std::string buildError;
  static const bool built =
      !cache.path().empty() &&
      WriteSampleData(cache.path(), BuildWithCommand, &buildError);
  if (!built) {
    *error = "building the sample data failed: " + buildError;
    return false;
  }
  std::error_code ec;
  std::filesystem::copy(cache.path(), dataDir,
                        std::filesystem::copy_options::overwrite_existing |
                            std::filesystem::copy_options::recursive,
                        ec);
  if (ec) {
    *error = "copying the sample data to " + dataDir + ": " + ec.message();
    return false;
  }
  return true;
}
#endif  // VELDRA_BIN

}  // namespace veldra::sample

#endif  // VELDRA_TESTS_FACADE_SAMPLE_DATA_H_
