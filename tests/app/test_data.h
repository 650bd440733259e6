// Hand-made lexical data and scratch directories for the application tests.
// The dictionary is chosen so that every Chinese run of the fixtures has one
// obvious segmentation: its words are all stored, with one tag each, and no
// other stored word overlaps them.
#ifndef VELDRA_TESTS_APP_TEST_DATA_H_
#define VELDRA_TESTS_APP_TEST_DATA_H_

#include "tests/common/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/facade/model.h"
#include "engine/facade/segmenter.h"
#include "engine/lexicon/context_stat.h"
#include "engine/lexicon/dictionary_writer.h"
#include "engine/tagging/joint_costs.h"
#include "engine/tagging/path_scorer.h"
#include "engine/tagging/pos_tagger.h"
#include "engine/tagging/word_formation.h"
#include "engine/text/tag_handle.h"

namespace veldra::apptest {

inline void WriteFile(const std::string& path, const std::string& content) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
}

inline std::string ReadFile(const std::string& path) {
  std::string content;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) {
    content.append(buffer, n);
  }
  std::fclose(f);
  return content;
}

// Lines "word tag frequency".
inline bool WriteWords(const std::string& lines, const std::string& path,
                       std::string* error) {
  std::vector<WordRecord> words;
  std::istringstream in(lines);
  std::string word, tag;
  int frequency;
  while (in >> word >> tag >> frequency) {
    WordRecord r;
    r.word = word;
    r.frequency = frequency;
    if (!ParseTagName(tag, &r.tag)) {
      *error = "bad tag " + tag;
      return false;
    }
    words.push_back(r);
  }
  return WriteDictionary(words, path, error);
}

// Core words. Single characters that also occur inside longer words are
// stored with low frequencies so the longer words win.
inline const char* CoreWords() {
  return R"(
我们 r 3000
喜欢 v 1500
读书 v 900
今天 t 800
天气 n 1000
大型 b 400
比赛 vn 700
开始 v 1200
学校 n 1100
图书馆 n 300
我 r 2000
的 uj 6000
书 n 1000
好 a 900
很 d 1100
人 n 1500
未##数 2 800
未##串 2 100
未##时 2 400
未##人 2 100
未##地 2 100
)";
}

inline const char* Bigrams() {
  return R"(
我们@喜欢 3 300
喜欢@读书 3 200
今天@天气 3 100
天气@很 3 100
很@好 3 100
)";
}

// Part-of-speech statistics: 0 and 1 open and close a tagging segment, 4 is
// the end marker's tag.
inline bool WritePosStat(const std::string& path, std::string* error) {
  const char* names[] = {"0", "1", "4", "a", "b", "d", "n", "r", "t",
                         "uj", "u", "v", "vn", "w", "m", "nx"};
  std::vector<int> table;
  ContextRecord record;
  for (const char* name : names) {
    int tag;
    if (!ParseTagName(name, &tag)) {
      *error = std::string("bad tag ") + name;
      return false;
    }
    table.push_back(tag);
    record.tagFrequencies.push_back(1000);
    record.totalFrequency += 1000;
  }
  record.transitions.assign(table.size() * table.size(), 50);
  CContextStat stat;
  stat.Assign(std::move(table), {std::move(record)});
  return stat.Save(path, error);
}

// A data folder with empty role files and with the stop words 的, 我 and
// the ASCII word "the".
inline bool WriteTestData(const std::string& dataDir, std::string* error) {
  std::filesystem::create_directories(dataDir);
  const std::string d = dataDir + "/";
  if (!WriteWords(CoreWords(), d + "coreDict.dct", error) ||
      !WriteWords(Bigrams(), d + "BigramDict.dct", error) ||
      !WritePosStat(d + "lexical.ctx", error)) {
    return false;
  }
  WriteFile(d + "stopwords.txt", "的\r\n我\r\nthe\r\n");
  // Role files, a word-formation model and a part-of-speech model without
  // data: the stages find nothing, as without the files, and nothing is
  // reported missing. The path scorer's weights are the joint decision's.
  for (const char* role : {"nr", "ns", "tr"}) {
    if (!WriteDictionary({}, d + role + ".dct", error) ||
        !CContextStat().Save(d + role + ".ctx", error)) {
      return false;
    }
  }
  return CWordFormation::Write(CWordFormation::Weights{}, d + "wordform.mdl",
                               error) &&
         CPosTagger::Write(CPosTagger::Weights{}, d + "postag.mdl", error) &&
         CPathScorer::Write(JointPathWeights(JointSettings()),
                            d + "scorer.mdl", error);
}

using TempDir = ::veldra::test::TempDir;

// A scratch folder holding the test data and one segmenter over it at the
// given stages, for a suite whose tests share them. error() is empty when
// the data was written and loaded.
class TestDataSegmenter {
 public:
  explicit TestDataSegmenter(int stages) {
    if (!WriteTestData(dir_.path() + "/data", &error_)) return;
    ModelOrError loaded = CModel::Load(dir_.path() + "/data");
    if (!loaded) {
      error_ = loaded.error;
      return;
    }
    segmenter_ = std::make_unique<CSegmenter>(loaded.model, stages);
  }

  const std::string& error() const { return error_; }
  const TempDir& dir() const { return dir_; }
  CSegmenter* segmenter() { return segmenter_.get(); }

 private:
  TempDir dir_;
  std::string error_;
  std::unique_ptr<CSegmenter> segmenter_;
};

// Every file below `root`, by path relative to it; directories as "<dir>/".
inline std::map<std::string, std::string> ReadTree(const std::string& root) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel =
        std::filesystem::relative(it->path(), root).string();
    if (it->is_directory()) {
      tree[rel + "/"] = "";
    } else {
      tree[rel] = ReadFile(it->path().string());
    }
  }
  return tree;
}

}  // namespace veldra::apptest

#endif  // VELDRA_TESTS_APP_TEST_DATA_H_
