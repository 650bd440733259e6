// Corpus-adaptive runs with the shipped data: the words a generated corpus
// invents are found and their fragments are not; the choice rules, each on
// its own; a table that outgrows its capacity keeps what is frequent; the
// batch run's kept words and outputs do not depend on --jobs; and the word
// list it writes reads back as a user dictionary that gives the same
// outputs.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/candidate_table.h"
#include "app/discovered_words.h"
#include "app/stages.h"
#include "app/word_candidates.h"
#include "engine/facade/segmenter.h"
#include "engine/lexicon/user_dict.h"
#include "engine/text/encoding.h"
#include "gtest/gtest.h"
#include "tests/app/test_data.h"
#include "tests/common/cli_runner.h"

namespace veldra {
namespace {

namespace fs = std::filesystem;
using apptest::ReadFile;
using apptest::TempDir;
using apptest::WriteFile;

const std::string kDataDir = std::string(VELDRA_SOURCE_DIR) + "/data";

// Made-up words: a town, a bay, a reactor and a target, none of them a word
// of the data; each reads as one word to the word-formation model.
const std::vector<std::string> kInvented = {"曦岚镇", "蓝鳍湾", "氦冷堆",
                                            "氚靶"};

// Ordinary sentences with a slot for a word.
const char* const kFrames[] = {
    "今年%的产量明显增加。",   "专家认为%还有很大潜力。",
    "记者在%看到，工人正在忙碌。", "他们研制的%已经投入使用。",
    "关于%的讨论持续了一整天。", "%项目得到了各方支持。",
    "大家都说%很有前途。",
};

std::string Fill(const char* frame, const std::string& word) {
  std::string s(frame);
  return s.replace(s.find('%'), 1, word);
}

// Twelve GBK documents, each of six sentences, the words and frames taken
// in a fixed rotation.
std::vector<std::string> Documents() {
  std::vector<std::string> documents;
  int k = 0;
  for (int d = 0; d < 12; ++d) {
    std::string text;
    for (int s = 0; s < 6; ++s, ++k) {
      text += Fill(kFrames[(k * 3) % 7], kInvented[(k * 5 + d) % 4]);
    }
    documents.push_back(text);
  }
  return documents;
}

ModelPtr LoadShipped() {
  ModelOrError loaded = CModel::Load(kDataDir);
  EXPECT_TRUE(loaded) << loaded.error;
  return loaded.model;
}

TEST(AdaptTest, InventedWordsAreFoundAndTheirFragmentsAreNot) {
  const ModelPtr model = LoadShipped();
  ASSERT_TRUE(model);
  CSegmenter segmenter(model, kCommandLineStages);
  CCandidateTable table;
  for (const std::string& document : Documents()) {
    CandidateMap candidates;
    GatherCandidates(segmenter, document, &candidates);
    table.AddDocument(candidates);
  }
  std::set<std::string> found;
  for (const DiscoveredWord& w : table.Select(*model, DiscoverySettings())) {
    found.insert(w.text);
    EXPECT_GE(w.documents, 2u) << w.text;
    EXPECT_EQ(w.frequency, kDefaultUserWordFrequency);
  }
  // Every invented word and nothing else: no piece of one, no invented
  // word with a character of its frame.
  EXPECT_EQ(found, std::set<std::string>(kInvented.begin(), kInvented.end()));
}

CandidateCounts Counts(uint32_t occurrences, uint32_t whole, uint32_t edges,
                       uint32_t documents, double probability) {
  CandidateCounts c;
  c.occurrences = occurrences;
  c.whole = whole;
  c.edges = edges;
  c.documents = documents;
  c.probability = probability;
  c.tag = kTagN;
  return c;
}

// One candidate's counts against the rules: a table of cases, each
// changing one thing from a candidate that passes.
TEST(AdaptTest, EachRuleRejectsItsCase) {
  const ModelPtr model = LoadShipped();
  ASSERT_TRUE(model);
  const CandidateCounts good = Counts(6, 3, 6, 3, 4.2);
  struct Case {
    const char* what;
    std::string text;
    CandidateCounts counts;
    bool kept;
  };
  auto with = [&](auto change) {
    CandidateCounts c = good;
    change(c);
    return c;
  };
  const std::vector<Case> cases = {
      {"passes", "曦岚镇", good, true},
      {"seen twice", "曦岚镇", with([](auto& c) { c.occurrences = 2; c.whole = 2; c.edges = 2; c.probability = 1.4; }), false},
      {"one document", "曦岚镇", with([](auto& c) { c.documents = 1; }), false},
      {"whole once", "曦岚镇", with([](auto& c) { c.whole = 1; }), true},
      {"never whole", "曦岚镇", with([](auto& c) { c.whole = 0; }), false},
      {"edges inside words", "曦岚镇", with([](auto& c) { c.edges = 4; }), false},
      {"improbable", "曦岚镇", with([](auto& c) { c.probability = 2.4; }), false},
      {"varied neighbors", "曦岚镇", with([](auto& c) { c.left.Add(0xD6C6, 4); c.left.Add(0xD4DA, 2); }), true},
      {"always after one character", "曦岚镇", with([](auto& c) { c.left.Add(0xD6C6, 6); }), false},
      {"always before one character", "曦岚镇", with([](auto& c) { c.right.Add(0xBCC1, 5); c.right.Add(kSentenceEnd, 1); }), false},
      {"a dictionary word", "中国", good, false},
      // 镕 is GBK but not GB2312: no user dictionary may hold the word.
      {"not in GB2312", "镕基", good, false},
      {"a word and 的", "中国的", good, false},
      {"的 and a word", "的中国", good, false},
  };
  for (const Case& c : cases) {
    CCandidateTable table;
    table.AddDocument({{c.text, c.counts}});
    const auto words = table.Select(*model, DiscoverySettings());
    EXPECT_EQ(words.size(), c.kept ? 1u : 0u) << c.what;
  }

  // The longest consistent candidate wins over its pieces, unless the
  // piece is seen often outside it (the longer one holds less than 80 % of
  // its count).
  for (const uint32_t pieceCount : {6u, 20u}) {
    CCandidateTable table;
    CandidateCounts piece = good;
    piece.occurrences = piece.whole = piece.edges = pieceCount;
    piece.probability = 0.7 * pieceCount;
    table.AddDocument({{"曦岚镇", good}, {"曦岚", piece}});
    std::set<std::string> kept;
    for (const auto& w : table.Select(*model, DiscoverySettings())) {
      kept.insert(w.text);
    }
    EXPECT_EQ(kept.count("曦岚镇"), 1u) << pieceCount;
    EXPECT_EQ(kept.count("曦岚"), pieceCount > 12 ? 1u : 0u) << pieceCount;
  }
}

TEST(AdaptTest, TableOverCapacityKeepsTheFrequent) {
  CCandidateTable table(8);
  const CandidateCounts once = Counts(1, 1, 1, 1, 0.9);
  for (int d = 0; d < 40; ++d) {
    CandidateMap document = {{"常见", once}};
    document.emplace("稀有" + std::to_string(d), once);
    table.AddDocument(document);
  }
  EXPECT_LE(table.size(), 8u);
  EXPECT_GT(table.floor(), 1u);
  const auto common = table.candidates().find("常见");
  ASSERT_NE(common, table.candidates().end());
  EXPECT_EQ(common->second.occurrences, 40u);
  EXPECT_EQ(common->second.documents, 40u);
  EXPECT_EQ(table.documents(), 40u);
}

// Every file of the tree under `root`, by relative path.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), root).string()] =
          ReadFile(entry.path().string());
    }
  }
  return files;
}

class AdaptBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = tmp_.path() + "/work";
    const std::vector<std::string> documents = Documents();
    for (size_t d = 0; d < documents.size(); ++d) {
      const std::string folder = work_ + (d % 2 == 0 ? "/甲" : "/乙");
      fs::create_directories(folder);
      WriteFile(folder + "/" + std::to_string(d) + ".txt", documents[d]);
    }
  }

  std::map<std::string, std::string> Run(BatchOptions options) {
    fs::remove_all(tmp_.path() + "/Split");
    options.dataDir = kDataDir;
    options.stageMask = kCommandLineStages;
    ScanResult scan;
    std::string error;
    EXPECT_TRUE(ScanWorkDir(work_, &scan, &error)) << error;
    EXPECT_EQ(RunBatch(scan, options, nullptr, &error), BatchOutcome::Done)
        << error;
    return Tree(tmp_.path() + "/Split");
  }

  TempDir tmp_;
  std::string work_;
};

TEST_F(AdaptBatchTest, KeptWordsAndOutputsDoNotDependOnJobs) {
  BatchOptions options;
  options.adapt = true;
  options.jobs = 1;
  const auto one = Run(options);
  options.jobs = 3;
  const auto three = Run(options);
  EXPECT_EQ(one, three);
  ASSERT_EQ(one.count(kDiscoveredWordsFile), 1u);
  // The adaptive run differs from a plain one only where it learned.
  options.adapt = false;
  const auto plain = Run(options);
  EXPECT_EQ(plain.count(kDiscoveredWordsFile), 0u);
  EXPECT_NE(plain, one);
}

TEST_F(AdaptBatchTest, WordListReadsBackAsTheSameUserWords) {
  BatchOptions options;
  options.adapt = true;
  options.jobs = 2;
  auto adaptive = Run(options);
  const std::string list = adaptive[kDiscoveredWordsFile];

  // Header comments, then one sorted entry a line: word, frequency, tag and
  // the evidence as a comment.
  std::vector<std::string> entries;
  size_t at = 0;
  while (at < list.size()) {
    const size_t end = list.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "the last line ends too";
    const std::string line = list.substr(at, end - at);
    at = end + 1;
    if (line[0] != '#') entries.push_back(line);
  }
  ASSERT_EQ(entries.size(), kInvented.size());
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()));
  // The run reads and writes GBK (no detection), so the list is GBK, as a
  // user dictionary is under --encoding gbk.
  const std::string& firstGbk = entries[0];
  EXPECT_NE(firstGbk.find(" 5000 n"), std::string::npos) << firstGbk;
  EXPECT_NE(firstGbk.find("  # "), std::string::npos) << firstGbk;
  EXPECT_NE(firstGbk.find(" occurrences, "), std::string::npos) << firstGbk;

  std::vector<DictWord> words;
  std::vector<UserDictProblem> problems;
  const ModelPtr model = LoadShipped();
  ASSERT_TRUE(model);
  ASSERT_TRUE(ParseUserDictionary(list, TextEncoding::Gbk,
                                  model->partOfSpeechTags(), &words,
                                  &problems))
      << (problems.empty() ? "" : problems[0].message);
  std::set<std::string> texts;
  for (const DictWord& w : words) texts.insert(w.word);
  EXPECT_EQ(texts, std::set<std::string>(kInvented.begin(), kInvented.end()));

  // A plain run with the list as its user dictionary writes what the
  // adaptive run wrote.
  options.adapt = false;
  options.userWords = words;
  auto reloaded = Run(options);
  adaptive.erase(kDiscoveredWordsFile);
  EXPECT_EQ(reloaded, adaptive);
}

// The command line: what --adapt needs, and a list that gives back the
// second pass's output as a plain run's user dictionary.
class AdaptCliTest : public test::ShippedDataCliTest {};

TEST_F(AdaptCliTest, SegmentAdaptsOverItsFiles) {
  const std::string dir = tmp_.path();
  std::string corpus;
  for (const std::string& document : Documents()) corpus += document + "\n";
  WriteFile(dir + "/corpus.txt", corpus);
  const std::string list = dir + "/words.txt";
  const test::RunResult adaptive =
      Run({"segment", "--data", data(), "--adapt", "--discovered-words", list,
           dir + "/corpus.txt"});
  ASSERT_EQ(adaptive.status, 0) << adaptive.err;
  // The corpus is GBK (detected), the list UTF-8 as user dictionaries are.
  std::string listGbk;
  ASSERT_TRUE(Utf8ToGbk(ReadFile(list), &listGbk));
  for (const std::string& word : kInvented) {
    EXPECT_NE(listGbk.find("\n" + word + " 5000 "), std::string::npos) << word;
  }
  const test::RunResult reloaded = Run(
      {"segment", "--data", data(), "--user-dict", list, dir + "/corpus.txt"});
  EXPECT_EQ(reloaded.status, 0) << reloaded.err;
  EXPECT_EQ(reloaded.out, adaptive.out);
  const test::RunResult plain =
      Run({"segment", "--data", data(), dir + "/corpus.txt"});
  EXPECT_NE(plain.out, adaptive.out);
}

TEST_F(AdaptCliTest, MisuseIsNamed) {
  const std::string dir = tmp_.path();
  fs::create_directories(dir + "/work/discovered-words");
  WriteFile(dir + "/work/discovered-words/a.txt", Documents()[0]);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"segment", "--adapt"}, 2, "standard input"},
      {{"segment", "--adapt", "-"}, 2, "standard input"},
      {{"segment", "--discovered-words", dir + "/w.txt"}, 2, "needs --adapt"},
      {{"segment", "--adapt", dir + "/missing.txt"}, 1, "missing.txt"},
      {{"batch", dir + "/work", "--adapt", "--quiet"}, 1, "rename that class"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, {"--data", data()});
    const test::RunResult r = Run(args, "今天\n");
    EXPECT_EQ(r.status, c.status) << c.args.back() << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace veldra
