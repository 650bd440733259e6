// The word-formation model: its file checks, its compiled tables, its
// dictionary codes, and the
// cells it proposes for a sentence, with a model that has memorized the
// atom tags of one sentence.
#include "engine/tagging/word_formation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/lexicon/table_file.h"
#include "engine/segment/seg_graph.h"
#include "engine/text/class_words.h"
#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/common/file_contents.h"
#include "tests/common/memorized_formation.h"
#include "tests/tagging/tagging_fixture.h"

namespace veldra {
namespace {

using test::ReadAll;
using test::WriteAll;

std::vector<uint32_t> SymbolsOf(const std::string& text, CSegGraph* graph) {
  const std::string sentence = kBeginMarker + text + kEndMarker;
  graph->SplitAtoms(sentence.c_str());
  std::vector<uint32_t> symbols;
  CWordFormation::AtomSymbols(*graph, 1,
                              static_cast<int>(graph->atomCount()) - 1,
                              &symbols);
  return symbols;
}

using testmodel::Memorize;

class WordFormationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadDct(&core_, dir_, "core", {{"高", TagHandle('a'), 10}});
  }

  void LoadModel(const CWordFormation::Weights& weights) {
    std::string error;
    const std::string path = dir_.File("wordform.mdl");
    ASSERT_TRUE(CWordFormation::Write(weights, path, &error)) << error;
    ASSERT_TRUE(model_.Load(path, &error)) << error;
  }

  // The cells Propose adds for `text`, as "row-col text tag value".
  std::vector<Cell> Proposals(const std::string& text,
                              const FormationSettings& settings = {}) {
    CSegGraph graph;
    const std::string sentence = kBeginMarker + text + kEndMarker;
    graph.SplitAtoms(sentence.c_str());
    net_.Clear();
    WordFormationScratch scratch;
    model_.Propose(graph, core_, settings, kOtherClass, net_, &scratch);
    return net_.cells();
  }

  // The net of the last Proposals, which keeps its cells' texts.
  CDynamicArray net_{true};
  TaggingTempDir dir_;
  CDictionary core_;
  CWordFormation model_;
};

TEST_F(WordFormationTest, ProposesTheConfidentRunAsTheClassWord) {
  LoadModel(Memorize("铁栅栏很高", "BMESS"));
  const std::vector<Cell> cells = Proposals("铁栅栏很高");
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].row, 1u);
  EXPECT_EQ(cells[0].col, 4u);
  EXPECT_EQ(cells[0].text, kOtherClass);
  EXPECT_EQ(cells[0].tag, -kTagN);  // no suffix listed: a noun
  FormationSettings settings;
  EXPECT_NEAR(cells[0].value, settings.costBase, 0.01);
}

TEST_F(WordFormationTest, SuffixTableGivesThePartOfSpeech) {
  CWordFormation::Weights weights = Memorize("铁栅栏很高", "BMESS");
  const char* last = "栏";
  weights.suffixTags.emplace_back(
      static_cast<uint16_t>((static_cast<unsigned char>(last[0]) << 8) |
                            static_cast<unsigned char>(last[1])),
      kTagV);
  LoadModel(weights);
  const std::vector<Cell> cells = Proposals("铁栅栏很高");
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].tag, -kTagV);
  EXPECT_EQ(model_.SuffixTag("高"), kTagN);
}

TEST_F(WordFormationTest, LeavesDictionaryWordsExistingCellsAndDoubtfulRuns) {
  LoadModel(Memorize("很高很高", "BEBE"));
  // 很高 would be proposed twice, but 高 alone is a dictionary word only,
  // so both runs are new.
  EXPECT_EQ(Proposals("很高很高").size(), 2u);
  LoadDct(&core_, dir_, "core2", {{"很高", TagHandle('a'), 3}});
  EXPECT_TRUE(Proposals("很高很高").empty());

  LoadModel(Memorize("铁栅栏很高", "BMESS"));
  FormationSettings strict;
  strict.minProbability = 1.5;  // no run is that probable
  EXPECT_TRUE(Proposals("铁栅栏很高", strict).empty());
  FormationSettings shortRuns;
  shortRuns.maxAtoms = 2;
  EXPECT_TRUE(Proposals("铁栅栏很高", shortRuns).empty());

  // A cell already in the net stays as it is.
  CSegGraph graph;
  const std::string sentence =
      std::string(kBeginMarker) + "铁栅栏很高" + kEndMarker;
  graph.SplitAtoms(sentence.c_str());
  CDynamicArray net(true);
  net.SetCell(1, 4, 3.0, kTagN, "铁栅栏");
  WordFormationScratch scratch;
  model_.Propose(graph, core_, FormationSettings{}, kOtherClass, net,
                 &scratch);
  ASSERT_EQ(net.size(), 1u);
  EXPECT_EQ(net.cells()[0].value, 3.0);
  EXPECT_EQ(net.cells()[0].text, "铁栅栏");
}

TEST_F(WordFormationTest, SpanProbabilitiesAreMarginalsOfTheLattice) {
  // A sharp model (the memorized tags) and a soft one (the same weights
  // worth a fifth of a score unit each).
  CWordFormation::Weights sharp = Memorize("铁栅栏很高", "BMESS");
  CWordFormation::Weights soft = sharp;
  soft.scale = 500;
  for (const auto& weights : {sharp, soft}) {
    LoadModel(weights);
    CSegGraph graph;
    const std::string sentence =
        std::string(kBeginMarker) + "铁栅栏很高" + kEndMarker;
    graph.SplitAtoms(sentence.c_str());
    WordFormationScratch scratch;
    ASSERT_TRUE(model_.Analyze(graph, core_, &scratch));
    ASSERT_EQ(scratch.n, 5);
    auto p = [&](int row, int col) {
      return std::exp(CWordFormation::SpanLogProbability(scratch, row, col));
    };
    // The first atom starts exactly one word, and so does every atom after
    // an edge: the words starting at atom 1 share out all the probability,
    // and the words ending at the last atom too.
    double starting = 0, ending = 0;
    for (int col = 2; col <= 6; ++col) starting += p(1, col);
    for (int row = 1; row <= 5; ++row) ending += p(row, 6);
    EXPECT_NEAR(starting, 1.0, 1e-9);
    EXPECT_NEAR(ending, 1.0, 1e-9);
    // Spans with a marker, or beyond the sentence, cost nothing.
    EXPECT_EQ(CWordFormation::SpanLogProbability(scratch, 0, 2), 0.0);
    EXPECT_EQ(CWordFormation::SpanLogProbability(scratch, 5, 7), 0.0);
  }
  // The sharp model is sure of its words.
  LoadModel(sharp);
  CSegGraph graph;
  const std::string sentence =
      std::string(kBeginMarker) + "铁栅栏很高" + kEndMarker;
  graph.SplitAtoms(sentence.c_str());
  WordFormationScratch scratch;
  ASSERT_TRUE(model_.Analyze(graph, core_, &scratch));
  EXPECT_GT(CWordFormation::SpanLogProbability(scratch, 1, 4), -1e-6);
  EXPECT_GT(CWordFormation::SpanLogProbability(scratch, 4, 5), -1e-6);
  EXPECT_LT(CWordFormation::SpanLogProbability(scratch, 1, 3), -10);
  EXPECT_LT(CWordFormation::SpanLogProbability(scratch, 4, 6), -10);
}

TEST_F(WordFormationTest, AnEmptyModelProposesNothing) {
  EXPECT_TRUE(model_.empty());
  EXPECT_TRUE(Proposals("铁栅栏很高").empty());
}

TEST(WordFormationCodesTest, LongestWordStartingEndingAndCovering) {
  CSegGraph graph;
  // 甲乙丙丁 with the words 甲乙, 甲乙丙 and 丙丁; ａ is no Chinese
  // character and ends every run.
  const std::vector<uint32_t> symbols = SymbolsOf("甲乙丙丁ａ乙丙", &graph);
  ASSERT_EQ(symbols.size(), 7u);
  const std::vector<std::string> words = {"甲乙", "甲乙丙", "丙丁", "丁ａ",
                                          "乙丙"};
  std::vector<uint32_t> codes;
  CWordFormation::DictionaryCodes(
      symbols,
      [&](int first, int count) {
        char text[2 * kDictionaryAtoms + 1];
        CWordFormation::SymbolText(symbols, first, count, text);
        for (const std::string& w : words) {
          if (w == text) return true;
        }
        return false;
      },
      &codes);
  auto code = [](int start, int end, int inside) {
    return static_cast<uint32_t>(start | (end << 4) | (inside << 8));
  };
  const std::vector<uint32_t> expected = {
      code(3, 0, 0),  // 甲: 甲乙丙 starts
      code(2, 2, 3),  // 乙: 乙丙 starts, 甲乙 ends, inside 甲乙丙
      code(2, 3, 0),  // 丙: 丙丁 starts, 甲乙丙 ends
      code(0, 2, 0),  // 丁: 丙丁 ends; 丁ａ is not Chinese
      code(0, 0, 0),  // ａ
      code(2, 0, 0),  // 乙丙
      code(0, 2, 0)};
  EXPECT_EQ(codes, expected);
}

TEST(WordFormationFeaturesTest, SentenceFeaturesAreEachPositionsFeatures) {
  // Short and long sentences, markers of every kind around the characters.
  for (const char* text : {"甲", "甲乙", "甲乙丙", "甲ａ乙12丙，丁戊", "ab甲乙"}) {
    CSegGraph graph;
    const std::vector<uint32_t> symbols = SymbolsOf(text, &graph);
    std::vector<uint32_t> codes(symbols.size());
    for (std::size_t k = 0; k < codes.size(); ++k) codes[k] = 0x321 * k;
    std::vector<uint64_t> all(symbols.size() * kFormationFeatures);
    CWordFormation::SentenceFeatures(symbols, codes, all.data());
    for (int i = 0; i < static_cast<int>(symbols.size()); ++i) {
      uint64_t one[kFormationFeatures];
      CWordFormation::Features(symbols, codes, i, one);
      EXPECT_TRUE(std::equal(one, one + kFormationFeatures,
                             &all[i * kFormationFeatures]))
          << text << " position " << i;
    }
  }
}

TEST_F(WordFormationTest, TheWordNetGivesTheDictionaryCodesOfLookups) {
  // Words the net reads otherwise (年底 after a number, 月份 as 月), a word
  // of six characters, one of seven, and one with a letter in it.
  LoadDct(&core_, dir_, "net",
          {{"年底", kTagN, 5}, {"月份", kTagN, 5}, {"月底", kTagN, 5},
           {"份额", kTagN, 5}, {"甲乙", kTagN, 5}, {"甲乙丙丁戊己", kTagN, 5},
           {"乙丙丁戊己庚辛", kTagN, 5}, {"丙ａ", kTagN, 5}, {"丁戊", kTagN, 5}});
  LoadModel(Memorize("甲乙丙丁", "BMME"));
  for (const char* text : {"1998年底前", "三月份额月底", "甲乙丙丁戊己庚辛",
                           "甲乙丙ａ丁戊", "年底月份"}) {
    const std::string sentence = kBeginMarker + std::string(text) + kEndMarker;
    CSegGraph graph;
    graph.SplitAtoms(sentence.c_str());
    WordFormationScratch probed;
    ASSERT_TRUE(model_.Analyze(graph, core_, &probed));
    graph.BuildWordNet(sentence.c_str(), core_);
    WordFormationScratch fromNet;
    ASSERT_TRUE(model_.Analyze(graph, core_, &fromNet));
    EXPECT_EQ(fromNet.dictionary, probed.dictionary) << text;
    EXPECT_EQ(fromNet.wordLengths, probed.wordLengths) << text;
    EXPECT_EQ(fromNet.logZ, probed.logZ) << text;
  }
  // The codes are the words': 年底 starts at 年 after 1998.
  CSegGraph graph;
  const std::string sentence = kBeginMarker + std::string("1998年底前") +
                               kEndMarker;
  graph.BuildWordNet(sentence.c_str(), core_);
  WordFormationScratch scratch;
  ASSERT_TRUE(model_.Analyze(graph, core_, &scratch));
  ASSERT_EQ(scratch.dictionary.size(), 4u);
  EXPECT_EQ(scratch.dictionary[1], 2u);
  EXPECT_EQ(scratch.dictionary[2], 2u << 4);
}

TEST(WordFormationLoadTest, MissingFileIsEmptyMalformedOnesAreNamed) {
  TaggingTempDir dir;
  CWordFormation model;
  std::string error;
  EXPECT_TRUE(model.Load(dir.File("absent.mdl"), &error));
  EXPECT_TRUE(model.empty());

  CWordFormation::Weights weights;
  weights.keys = {5, 9};
  weights.weights.resize(2);
  weights.weights[0][kAtomB] = 7;
  const std::string good = dir.File("good.mdl");
  ASSERT_TRUE(CWordFormation::Write(weights, good, &error)) << error;
  ASSERT_TRUE(model.Load(good, &error)) << error;
  EXPECT_FALSE(model.empty());
  const std::string bytes = ReadAll(good);

  weights.keys = {9, 5};
  const std::string unsorted = dir.File("unsorted.mdl");
  ASSERT_TRUE(CWordFormation::Write(weights, unsorted, &error)) << error;

  const struct {
    std::string name;
    std::string content;
    const char* cause;
  } cases[] = {
      {"magic.mdl", "XXXXXXXX" + bytes.substr(8), "not a word-formation model"},
      {"header.mdl", bytes.substr(0, 20), "truncated header"},
      {"count.mdl", bytes.substr(0, bytes.size() - 30),
       "feature count larger than the file"},
      {"suffix.mdl", bytes.substr(0, bytes.size() - 2), "bad suffix table"},
      {"trailing.mdl", bytes + "x", "trailing bytes"},
      {"unsorted.mdl", ReadAll(unsorted), "feature keys out of order"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.File(c.name);
    WriteAll(path, c.content);
    error.clear();
    EXPECT_FALSE(model.Load(path, &error)) << c.name;
    EXPECT_TRUE(model.empty()) << c.name;
    EXPECT_EQ(error, path + ": " + c.cause) << c.name;
  }
}

// The model read back from its compiled tables into *model; false with the
// reader's error in *error.
bool FromTables(const std::string& bytes, CWordFormation* model,
                std::string* error) {
  auto keeper = std::make_shared<const std::string>(bytes);
  CTableReader in(*keeper, keeper);
  if (!model->LoadTables(&in) || !in.AtEnd()) {
    *error = in.failed() ? in.error() : "bytes left over";
    return false;
  }
  return true;
}

// The cells as "row-col tag value" lines.
std::string CellLines(const std::vector<Cell>& cells) {
  std::string lines;
  for (const Cell& cell : cells) {
    lines += std::to_string(cell.row) + "-" + std::to_string(cell.col) + " " +
             std::to_string(cell.tag) + " " + std::to_string(cell.value) +
             "\n";
  }
  return lines;
}

TEST_F(WordFormationTest, CompiledTablesProposeAsTheFile) {
  if (!CTableWriter::Supported()) GTEST_SKIP() << "no tables on this host";
  CWordFormation::Weights weights = Memorize("铁栅栏很高", "BMESS");
  const char* last = "栏";
  weights.suffixTags.emplace_back(
      static_cast<uint16_t>((static_cast<unsigned char>(last[0]) << 8) |
                            static_cast<unsigned char>(last[1])),
      kTagV);
  LoadModel(weights);
  const std::string fromFile = CellLines(Proposals("铁栅栏很高"));
  ASSERT_FALSE(fromFile.empty());
  CTableWriter out;
  model_.SaveTables(&out);
  std::string error;
  ASSERT_TRUE(FromTables(out.bytes(), &model_, &error)) << error;
  EXPECT_EQ(CellLines(Proposals("铁栅栏很高")), fromFile);
  EXPECT_EQ(model_.SuffixTag("栏"), kTagV);
  // Written again, the tables give the same bytes.
  CTableWriter again;
  model_.SaveTables(&again);
  EXPECT_TRUE(again.bytes() == out.bytes());
}

TEST(WordFormationLoadTest, MalformedTablesAreRefused) {
  if (!CTableWriter::Supported()) GTEST_SKIP() << "no tables on this host";
  // A slot as the table holds it: key (all ones: empty) and four weights.
  struct Slot {
    uint64_t key;
    std::array<int16_t, kFormationTags> weights;
  };
  constexpr uint64_t kEmpty = ~uint64_t{0};
  auto slots = [&](std::size_t size, std::size_t taken) {
    std::vector<Slot> table(size, Slot{kEmpty, {}});
    for (std::size_t i = 0; i < taken && i < size; ++i) {
      table[i] = Slot{i + 1, {1, 2, 3, 4}};
    }
    return table;
  };
  struct Case {
    const char* name;
    double scale;
    std::size_t transitions;
    std::vector<uint16_t> chars;
    std::vector<int32_t> tags;
    uint64_t features;
    std::vector<Slot> slots;
    const char* what;
  };
  const Case cases[] = {
      {"a scale of 0", 0, 5, {}, {}, 1, slots(8, 1), "scale or transitions"},
      {"a row of transitions short", 1, 4, {}, {}, 1, slots(8, 1),
       "scale or transitions"},
      {"suffixes out of order", 1, 5, {0xC0B8, 0xB0A1}, {1, 2}, 1,
       slots(8, 1), "suffix table"},
      {"a suffix without its tag", 1, 5, {0xB0A1}, {}, 1, slots(8, 1),
       "suffix table"},
      {"a table below its least size", 1, 5, {}, {}, 1, slots(4, 1),
       "no table of its features"},
      {"slots no power of two", 1, 5, {}, {}, 1, slots(12, 1),
       "no table of its features"},
      {"more features than half the slots", 1, 5, {}, {}, 5, slots(8, 1),
       "no table of its features"},
      {"no empty slot", 1, 5, {}, {}, 1, slots(8, 8),
       "no table of its features"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTableWriter out;
    uint64_t scaleBits = 0;
    std::memcpy(&scaleBits, &c.scale, sizeof scaleBits);
    out.PutUint64(scaleBits);
    out.PutUint64(c.features);
    out.PutArray(std::vector<std::array<int16_t, kFormationTags>>(
        c.transitions));
    out.PutArray(c.chars);
    out.PutArray(c.tags);
    out.PutArray(c.slots);
    CWordFormation model;
    std::string error;
    EXPECT_FALSE(FromTables(out.bytes(), &model, &error));
    EXPECT_TRUE(model.empty());
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace veldra
