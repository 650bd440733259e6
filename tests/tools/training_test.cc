// Training on a small corpus written here: the files it writes hold what the
// engine's lookups expect.
#include "tools/trainer/trainer.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/lexicon/context_stat.h"
#include "engine/lexicon/dictionary.h"
#include "engine/tagging/path_scorer.h"
#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/tools/temp_dir.h"

namespace veldra {
namespace {

const char kCorpus[] =
    "20260101-01-001-001/m  新华社/nt  记者/n  王/nr  小明/nr  报道/v  ：/w  "
    "北京市/ns  今天/t  举行/v  １２月/t  会议/n  。/w\r\n"
    "20260101-01-001-002/m  [中国/ns  科学院/n]nt  的/u  李/nr  华/nr  说/v  "
    "，/w  会议/n  很/d  好/a  。/w  \r\r\n"
    "\r\n"
    "20260101-01-002-001/m  记者/n  张/nr  大山/nr  和/c  克林顿/nr  在/p  "
    "北京/ns  会见/v  ２/m  人/n  。/w\r\n"
    "\r\n"
    "20260102-01-001-001/m  他们/r  在/p  上海/ns  ，/w  北京/ns  市/n  "
    "工作/v  ！/w\r\n";

std::vector<CorpusParagraph> Corpus() {
  std::vector<CorpusParagraph> out;
  std::string error;
  EXPECT_TRUE(ParseCorpusText(kCorpus, "test", &out, &error)) << error;
  return out;
}

const char* const kFiles[] = {"coreDict.dct", "BigramDict.dct", "lexical.ctx",
                              "nr.dct",       "nr.ctx",         "ns.dct",
                              "ns.ctx",       "tr.dct",         "tr.ctx",
                              "wordform.mdl", "postag.mdl", "scorer.mdl",
                              "stopwords.txt"};

class TrainingTest : public testing::Test {
 protected:
  void SetUp() override {
    corpus_ = Corpus();
    options_.outDir = dir_.Sub("data");
    // Sentences end after 。！？ here and every pair counts, so the numbers
    // below can be read off the corpus above.
    options_.split = SentenceSplit::kStops;
    options_.lexicon.minBigramCount = 1;
    std::string error;
    ASSERT_TRUE(Train(corpus_, options_, nullptr, &error)) << error;
  }
  std::unique_ptr<CDictionary> Load(const std::string& name) {
    auto d = std::make_unique<CDictionary>();
    std::string error;
    EXPECT_TRUE(d->Load(options_.outDir + "/" + name, &error)) << error;
    return d;
  }
  static int Freq(const std::unique_ptr<CDictionary>& d, const char* word, int tag) {
    char buffer[100];
    std::snprintf(buffer, sizeof buffer, "%s", word);
    return d->WordFrequency(buffer, tag);
  }

  TempDir dir_;
  std::vector<CorpusParagraph> corpus_;
  TrainOptions options_;
};

TEST_F(TrainingTest, CoreDictionaryHoldsWordsClassWordsAndMarkers) {
  auto core = Load("coreDict.dct");
  EXPECT_EQ(Freq(core, "记者", kTagN), 2);
  EXPECT_EQ(Freq(core, "北京", kTagNs), 2);
  EXPECT_EQ(Freq(core, "科学院", kTagN), 1);  // inside the bracket
  EXPECT_EQ(Freq(core, "王", kTagNr), 1);
  EXPECT_EQ(Freq(core, "１２月", -1), 0);     // no bucket
  EXPECT_EQ(Freq(core, "未##数", 2), 1);
  EXPECT_EQ(Freq(core, "未##时", 2), 1);      // １２月; 今天 is a plain word
  EXPECT_EQ(Freq(core, "未##人", 2), 4);      // 王小明, 李华, 张大山, 克林顿
  EXPECT_EQ(Freq(core, "未##地", 2), 5);
  EXPECT_EQ(Freq(core, "始##始", 1), 4);      // one sentence per paragraph here
  EXPECT_EQ(Freq(core, "末##末", 4), 4);
}

TEST_F(TrainingTest, BigramKeysFollowTheEnginesView) {
  auto bigram = Load("BigramDict.dct");
  EXPECT_EQ(Freq(bigram, "始##始@新华社", 3), 1);
  EXPECT_EQ(Freq(bigram, "记者@未##人", 3), 2);  // names as class words
  EXPECT_EQ(Freq(bigram, "记者@王", 3), 1);      // and as their words
  EXPECT_EQ(Freq(bigram, "王@小明", 3), 1);
  EXPECT_EQ(Freq(bigram, "举行@未##时", 3), 1);
  EXPECT_EQ(Freq(bigram, "未##时@会议", 3), 1);
  EXPECT_EQ(Freq(bigram, "。@末##末", 3), 3);
  EXPECT_EQ(Freq(bigram, "！@末##末", 3), 1);
  EXPECT_EQ(Freq(bigram, "会议@好", 3), 0);      // not adjacent
}

// The corpus has three articles, so with five folds every article is a
// fold of its own: an ordinary word of one article only counts as unknown.
TEST_F(TrainingTest, WordsOfOneFoldCountAsTheUnknownClass) {
  std::vector<const CorpusParagraph*> paragraphs;
  for (const CorpusParagraph& p : corpus_) paragraphs.push_back(&p);
  const FoldDictionary folds(paragraphs, 5);
  EXPECT_EQ(folds.FoldOf(paragraphs[0]), 0);
  EXPECT_EQ(folds.FoldOf(paragraphs[1]), 0);
  EXPECT_EQ(folds.FoldOf(paragraphs[3]), 2);
  EXPECT_TRUE(folds.KnowsOutside("记者", 0));   // also in the second article
  EXPECT_FALSE(folds.KnowsOutside("会议", 0));  // first article only
  EXPECT_TRUE(folds.KnowsOutside("会议", 1));
  const std::unordered_set<std::string> unknown = folds.UnknownWords();
  EXPECT_EQ(unknown.count("会议"), 1u);
  EXPECT_EQ(unknown.count("科学院"), 1u);   // inside a bracket
  EXPECT_EQ(unknown.count("记者"), 0u);     // two articles
  EXPECT_EQ(unknown.count("新华社"), 0u);   // an organization name
  EXPECT_EQ(unknown.count("今天"), 0u);     // a time word
  EXPECT_EQ(unknown.count("克林顿"), 0u);   // a person name

  auto core = Load("coreDict.dct");
  // 报道 举行 会议 科学院 会议 会见 他们 工作
  EXPECT_EQ(Freq(core, "未##它", 2), 8);
  auto bigram = Load("BigramDict.dct");
  EXPECT_EQ(Freq(bigram, "未##人@未##它", 3), 1);   // 王小明 报道
  EXPECT_EQ(Freq(bigram, "未##它@。", 3), 1);        // 会议 。
  EXPECT_EQ(Freq(bigram, "始##始@未##它", 3), 1);   // 他们
  EXPECT_EQ(Freq(bigram, "未##时@未##它", 3), 1);   // １２月 会议
  EXPECT_EQ(Freq(bigram, "报道@举行", 3), 0);
}

TEST(TrainingDefaultsTest, ChunksBetweenPunctuationAndFrequentPairsOnly) {
  TempDir dir;
  TrainOptions options;  // the defaults: split at punctuation, pairs seen 3 times
  options.outDir = dir.Sub("data");
  std::vector<CorpusParagraph> corpus = Corpus();
  std::string error;
  ASSERT_TRUE(Train(corpus, options, nullptr, &error)) << error;
  CDictionary core, bigram;
  ASSERT_TRUE(core.Load(options.outDir + "/coreDict.dct", &error));
  ASSERT_TRUE(bigram.Load(options.outDir + "/BigramDict.dct", &error));
  char begin[100] = "始##始";
  EXPECT_EQ(core.WordFrequency(begin, 1), 7);  // seven runs between punctuation
  char comma[100] = "，";
  EXPECT_EQ(core.WordFrequency(comma, kTagW), 2);  // punctuation is still a word
  char kept[100] = "始##始@未##地";  // 北京市, 中国 and 北京 start a run
  EXPECT_EQ(bigram.WordFrequency(kept, 3), 3);
  char dropped[100] = "记者@未##人";  // seen twice
  EXPECT_EQ(bigram.WordFrequency(dropped, 3), 0);
}

TEST_F(TrainingTest, PosStatisticsCoverMarkersAndClassTags) {
  CContextStat stat;
  std::string error;
  ASSERT_TRUE(stat.LoadFile(options_.outDir + "/lexical.ctx", &error)) << error;
  ASSERT_EQ(stat.records().size(), 1u);
  for (int tag : {1, 4, kTagNr, kTagNs, kTagM, kTagT, kTagW, kTagN}) {
    EXPECT_GT(stat.TagFrequency(tag), 0) << tag;
  }
  EXPECT_EQ(stat.TagFrequency(1), 4);
  EXPECT_EQ(stat.TagFrequency(kTagNr), 4);  // one per name, not per word
  EXPECT_GT(stat.TransitionScore(1, kTagNt), 0.000001);
  EXPECT_GT(stat.TransitionScore(kTagW, 4), 0.000001);
  EXPECT_DOUBLE_EQ(stat.TransitionScore(4, kTagN), 0.000001);
}

TEST_F(TrainingTest, RoleFilesNeverListTheMarkersButCountThem) {
  for (const char* name : {"nr", "ns", "tr"}) {
    auto roles = Load(std::string(name) + ".dct");
    EXPECT_EQ(Freq(roles, "始##始", -1), 0) << name;
    EXPECT_EQ(Freq(roles, "末##末", -1), 0) << name;
    CContextStat stat;
    std::string error;
    ASSERT_TRUE(stat.LoadFile(options_.outDir + "/" + name + ".ctx", &error));
    EXPECT_EQ(stat.TagFrequency(100), 4) << name;
    EXPECT_EQ(stat.TagFrequency(101), 4) << name;
  }
  auto nr = Load("nr.dct");
  EXPECT_EQ(Freq(nr, "王", 1), 0);  // a surname seen only once is not listed
}

TEST_F(TrainingTest, IsDeterministic) {
  TrainOptions again = options_;
  again.outDir = dir_.Sub("again");
  std::string error;
  ASSERT_TRUE(Train(corpus_, again, nullptr, &error)) << error;
  for (const char* f : kFiles) {
    std::string a = ReadBytes(options_.outDir + "/" + f);
    EXPECT_FALSE(a.empty() && std::string(f) != "stopwords.txt") << f;
    EXPECT_TRUE(a == ReadBytes(again.outDir + "/" + f)) << f;
  }
}

TEST_F(TrainingTest, ThePathScorerLoadsAndTheFoldDataIsGone) {
  CPathScorer scorer;
  std::string error;
  ASSERT_TRUE(scorer.Load(options_.outDir + "/scorer.mdl", &error)) << error;
  EXPECT_TRUE(scorer.missingFile().empty());
  // The data each fold was segmented with is built inside the output's
  // build folder and removed: only the files of the set are moved in.
  EXPECT_FALSE(std::filesystem::exists(options_.outDir + "/.scorer-fold"));
  EXPECT_FALSE(std::filesystem::exists(options_.outDir + "/heldout.raw.txt"));

  // Without scorer folds no scorer.mdl is written.
  TrainOptions none = options_;
  none.outDir = dir_.Sub("none");
  none.scorer.folds = 0;
  ASSERT_TRUE(Train(corpus_, none, nullptr, &error)) << error;
  EXPECT_FALSE(std::filesystem::exists(none.outDir + "/scorer.mdl"));
}

// The margins of the scorer's training decide what it learns: the margin
// of every wrong cell, and the one of the cells over out-of-vocabulary
// words alone (each fold of this corpus has some: 会见, 工作 are in one
// article only), each give another model than a run without margins.
TEST_F(TrainingTest, TheScorersMarginsChangeWhatItLearns) {
  std::string error;
  auto scorerOf = [&](const char* name, double wrongCost, double oovCost) {
    TrainOptions o = options_;
    o.outDir = dir_.Sub(name);
    o.scorer.wrongCost = wrongCost;
    o.scorer.oovCost = oovCost;
    EXPECT_TRUE(Train(corpus_, o, nullptr, &error)) << error;
    return ReadBytes(o.outDir + "/scorer.mdl");
  };
  const std::string plain = scorerOf("plain", 0, 0);
  const std::string wrong = scorerOf("wrong", 5, 0);
  const std::string oov = scorerOf("oov", 0, 5);
  EXPECT_NE(plain, wrong);
  EXPECT_NE(plain, oov);
}

TEST(HoldoutTest, KeepsArticlesOrDaysOut) {
  std::vector<CorpusParagraph> corpus = Corpus();
  std::vector<const CorpusParagraph*> training, heldOut;
  HoldoutSpec spec;
  std::string error;
  ASSERT_TRUE(ParseHoldout("every:2", &spec, &error)) << error;
  PartitionCorpus(corpus, spec, &training, &heldOut);
  ASSERT_EQ(heldOut.size(), 1u);  // the second article
  EXPECT_EQ(heldOut[0]->id, "20260101-01-002-001");
  EXPECT_EQ(training.size(), 3u);

  ASSERT_TRUE(ParseHoldout("days:2-31", &spec, &error));
  PartitionCorpus(corpus, spec, &training, &heldOut);
  ASSERT_EQ(heldOut.size(), 1u);
  EXPECT_EQ(heldOut[0]->Day(), "20260102");
  EXPECT_EQ(HoldoutName(spec), "days:2-31");

  for (const char* bad : {"every:1", "every:x", "days:5-3", "days:0", "tenth"}) {
    EXPECT_FALSE(ParseHoldout(bad, &spec, &error)) << bad;
  }

  TempDir dir;
  TrainOptions options;
  options.outDir = dir.Sub("data");
  ASSERT_TRUE(ParseHoldout("every:2", &options.holdout, &error));
  ASSERT_TRUE(Train(corpus, options, nullptr, &error)) << error;
  EXPECT_EQ(ReadBytes(options.outDir + "/heldout.raw.txt"),
            "记者张大山和克林顿在北京会见２人。\n");
  EXPECT_EQ(ReadBytes(options.outDir + "/heldout.gold.txt"),
            "记者/n  张/nr  大山/nr  和/c  克林顿/nr  在/p  北京/ns  会见/v  "
            "２/m  人/n  。/w\n");
  CDictionary core;
  ASSERT_TRUE(core.Load(options.outDir + "/coreDict.dct", &error));
  char word[100] = "克林顿";
  EXPECT_FALSE(core.ContainsWord(word, -1));  // held out
}

// A page is a section of the paper: holding pages out keeps every article
// of their subjects out, whatever the day or the article's number.
TEST(HoldoutTest, KeepsPagesOut) {
  std::vector<CorpusParagraph> corpus;
  for (const char* id :
       {"20301101-01-001-001", "20301101-02-001-001", "20301101-12-003-002",
        "20301102-02-007-004", "20301102-21-001-001", "20301102-1-001-001",
        ""}) {
    CorpusParagraph p;
    p.id = id;
    corpus.push_back(p);
  }
  HoldoutSpec spec;
  std::string error;
  ASSERT_TRUE(ParseHoldout("pages:12,2", &spec, &error)) << error;
  EXPECT_EQ(HoldoutName(spec), "pages:2,12");
  std::vector<const CorpusParagraph*> training, heldOut;
  PartitionCorpus(corpus, spec, &training, &heldOut);
  std::vector<std::string> held;
  for (const CorpusParagraph* p : heldOut) held.push_back(p->id);
  // Page 21 is not page 2 or 12, and an id without a two-digit page has none.
  EXPECT_EQ(held, (std::vector<std::string>{"20301101-02-001-001",
                                            "20301101-12-003-002",
                                            "20301102-02-007-004"}));
  EXPECT_EQ(training.size(), 4u);

  for (const char* bad : {"pages:", "pages:0", "pages:100", "pages:3,3",
                          "pages:3,", "pages:,3", "pages:x", "pages:3-5"}) {
    EXPECT_FALSE(ParseHoldout(bad, &spec, &error)) << bad;
    EXPECT_NE(error.find("pages:P,Q"), std::string::npos) << error;
  }
}

TEST(TrainFailureTest, NamesTheFileItCannotWrite) {
  std::vector<CorpusParagraph> corpus = Corpus();
  TrainOptions options;
  options.outDir = "/nonexistent-veldra-dir";
  std::string error;
  EXPECT_FALSE(Train(corpus, options, nullptr, &error));
  EXPECT_NE(error.find("/nonexistent-veldra-dir"), std::string::npos)
      << error;
}

}  // namespace
}  // namespace veldra
