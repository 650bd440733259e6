#include "engine/segment/segment.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/text/gbk.h"
#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/segment/test_dictionaries.h"

namespace veldra {
namespace {

const std::string kBegin = "始##始";
const std::string kEnd = "末##末";

std::vector<std::string> Words(const Result& result) {
  std::vector<std::string> words;
  for (const WordItem& item : result) {
    if (item.text[0] == 0) {
      EXPECT_EQ(item.tag, -1);
      break;
    }
    words.push_back(item.text);
  }
  return words;
}

// The edge weight, written out: P = x (F_A + 1) / D + (1 - x) (c1 F_AB /
// (F_A + 1) + c2), w = -ln P.
double EdgeWeight(double fa, double fab) {
  const double c2 = 1.0 / 2079997;
  const double c1 = 1.0 - c2;
  return -std::log(0.1 * (fa + 1) / 2159997 + 0.9 * (c1 * fab / (fa + 1) + c2));
}

TEST(BigramGraphTest, EdgeWeightsAreExact) {
  EXPECT_EQ(1.0 / 2079997, 4.807699241873907e-7);
  EXPECT_EQ(1.0 - 1.0 / 2079997, 0.9999995192300758);

  ScratchDir dir;
  CDictionary core;
  CDictionary bigram;
  LoadWords({{"未##串", 2, 50}}, dir.File("core.dct"), &core);
  LoadWords({{"中国@人", 3, 7}, {"中@国人", 3, -4}}, dir.File("bigram.dct"),
            &bigram);
  // A row-first net: 中 国人 / 中国 人 / a string before 中 and 中国.
  CDynamicArray net(true);
  net.SetCell(0, 1, 3.5, kTagStringClass, "未##串");  // 0
  net.SetCell(1, 2, 20, kTagN, "中");                 // 1
  net.SetCell(1, 3, 30, kTagNs, "中国");              // 2
  net.SetCell(2, 4, 4, kTagN, "国人");                // 3
  net.SetCell(3, 4, 5, kTagN, "人");                  // 4
  CSegment segment;
  CDynamicArray graph(false);
  graph.SetCell(9, 9, 0, 0, nullptr);  // the target is cleared first
  ASSERT_TRUE(segment.BuildBigramGraph(bigram, core, net, &graph, 0.1));
  EXPECT_EQ(segment.wordKeyCount(), 5);

  struct Edge {
    unsigned from;
    unsigned to;
    double weight;
    int tag;
  };
  const Edge expected[] = {
      // A class word: its prior frequency from the core dictionary (tag 2)
      // and its value added to the weight.
      {0, 1, 3.5 + EdgeWeight(50, 0), kTagStringClass},
      {0, 2, 3.5 + EdgeWeight(50, 0), kTagStringClass},
      // A negative pair count reads as none.
      {1, 3, EdgeWeight(20, 0), kTagN},
      {2, 4, EdgeWeight(30, 7), kTagNs},
  };
  ASSERT_EQ(graph.size(), std::size(expected));
  for (std::size_t i = 0; i < graph.size(); ++i) {
    const Cell& cell = graph.cells()[i];
    EXPECT_EQ(cell.row, expected[i].from);
    EXPECT_EQ(cell.col, expected[i].to);
    EXPECT_EQ(cell.value, expected[i].weight) << i;  // to the last bit
    EXPECT_EQ(cell.tag, expected[i].tag);
    EXPECT_EQ(cell.textLength(), 0);
  }
}

// The graph of random nets against a literal construction: for each word A
// in net order, scan from A past the words that start before A ends; the
// words that start where A ends are its successors. The pairs are looked
// up by key and through the bigram table, which must give the same graph:
// the net holds words with spaces at their ends (whose keys the lookup
// trims) and 中丂, whose second character's trail byte is '@'.
TEST(BigramGraphTest, AgreesWithALiteralConstructionOnRandomNets) {
  ScratchDir dir;
  CDictionary core;
  CDictionary bigram;
  const std::vector<std::string> pool = {
      "中", "国", "中国", "人", "民", "人民", "未##串", "未##数",
      "中丂", "中\x81", "@国", " 人", "人 ", "国人"};
  const std::size_t paired = 8;  // the words the generated pairs are made of
  LoadWords({{"未##串", 2, 40}, {"未##数", 2, 900}}, dir.File("core.dct"),
            &core);
  std::vector<WordRecord> pairs = {
      {"中丂@国", 3, 31}, {"人@民", 3, 37}, {"中@国人", 3, 41}};
  for (std::size_t a = 0; a < paired; a += 2) {
    for (std::size_t b = 1; b < paired; b += 3) {
      pairs.push_back({pool[a] + "@" + pool[b], 3, static_cast<int>(a * 7 + b)});
    }
  }
  LoadWords(pairs, dir.File("bigram.dct"), &bigram);
  CBigramTable table;
  table.Build(bigram, kBigramTag);

  std::mt19937 random(99);
  CSegment segment;
  for (int round = 0; round < 600; ++round) {
    // Every other round goes through the table.
    segment.set_bigramTable(round % 2 == 0 ? nullptr : &table);
    CDynamicArray net(true);
    const int atoms = 2 + static_cast<int>(random() % 11);
    for (int r = 0; r < atoms; ++r) {
      for (int c = r + 1; c <= atoms; ++c) {
        if (c > r + 1 && random() % 3 != 0) continue;
        const std::string& text = pool[random() % pool.size()];
        const int tag = text.starts_with("未") ? kTagNumberClass
                                               : static_cast<int>(random() % 3) * kTagN;
        net.SetCell(r, c, static_cast<double>(random() % 50) / 4, tag,
                    text.c_str());
      }
    }
    const std::vector<Cell>& cells = net.cells();
    std::vector<std::tuple<unsigned, unsigned, double, int>> expected;
    for (std::size_t a = 0; a < cells.size(); ++a) {
      const Cell& A = cells[a];
      std::string text(A.text);
      const double fa = A.tag >= 0 ? A.value : core.WordFrequency(text.data(), 2);
      if (A.col > net.maxRow()) continue;
      std::size_t j = a;
      while (j < cells.size() && cells[j].row < A.col) ++j;
      for (; j < cells.size() && cells[j].row == A.col; ++j) {
        std::string key = text + "@" + std::string(cells[j].text);
        const double fab = std::max(0, bigram.WordFrequency(key.data(), 3));
        double w = EdgeWeight(fa, fab);
        if (A.tag < 0) {
          const double c2 = 1.0 / 2079997;
          const double c1 = 1.0 - c2;
          w = A.value - std::log(0.1 * (fa + 1) / 2159997 +
                                 0.9 * (c1 * fab / (fa + 1) + c2));
        }
        expected.emplace_back(j, a, w, A.tag);  // column-first: (col, row)
      }
    }
    std::sort(expected.begin(), expected.end());
    CDynamicArray graph(false);
    segment.BuildBigramGraph(bigram, core, net, &graph, 0.1);
    ASSERT_EQ(graph.size(), expected.size()) << "round " << round;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const Cell& cell = graph.cells()[i];
      EXPECT_EQ(cell.col, std::get<0>(expected[i]));
      EXPECT_EQ(cell.row, std::get<1>(expected[i]));
      EXPECT_EQ(cell.value, std::get<2>(expected[i]));
      EXPECT_EQ(cell.tag, std::get<3>(expected[i]));
    }
  }
}

// A segmenter remembers the ids of one-character texts: over the sentences
// of one table, and afresh for another table that numbers its words apart.
TEST(BigramGraphTest, RememberedIdsFollowTheTable) {
  ScratchDir dir;
  CDictionary core;
  CDictionary first;
  CDictionary second;
  LoadWords({{"中@国", 3, 5}}, dir.File("first.dct"), &first);
  // 人 and 民 come first here, so 中 and 国 have other ids.
  LoadWords({{"人@民", 3, 2}, {"中@国", 3, 9}}, dir.File("second.dct"),
            &second);
  CBigramTable firstTable;
  CBigramTable secondTable;
  firstTable.Build(first, kBigramTag);
  secondTable.Build(second, kBigramTag);
  ASSERT_NE(firstTable.WordId("中"), secondTable.WordId("中"));

  CDynamicArray net(true);
  net.SetCell(0, 1, 20, kTagN, "中");
  net.SetCell(1, 2, 30, kTagN, "国");
  CSegment segment;
  CDynamicArray graph(false);
  const struct {
    const CBigramTable* table;
    const CDictionary* bigram;
    double pairCount;
  } rounds[] = {{&firstTable, &first, 5},
                {&firstTable, &first, 5},
                {&secondTable, &second, 9},
                {nullptr, &second, 9},
                {&firstTable, &first, 5}};
  for (const auto& round : rounds) {
    segment.set_bigramTable(round.table);
    segment.BuildBigramGraph(*round.bigram, core, net, &graph, 0.1);
    ASSERT_EQ(graph.size(), 1u);
    EXPECT_EQ(graph.cells()[0].value, EdgeWeight(20, round.pairCount));
  }
}

// The logarithms a segmenter remembers belong to one smoothing: a graph
// built with another weighs its edges with that one.
TEST(BigramGraphTest, RememberedLogarithmsFollowTheSmoothing) {
  ScratchDir dir;
  CDictionary core;
  CDictionary bigram;
  LoadWords({{"中@国", 3, 5}}, dir.File("bigram.dct"), &bigram);
  CDynamicArray net(true);
  net.SetCell(0, 1, 20, kTagN, "中");
  net.SetCell(1, 2, 30, kTagN, "国");
  CSegment segment;
  CDynamicArray graph(false);
  for (const double smoothing : {0.1, 0.1, 0.5, 0.0, -0.0, 0.1}) {
    segment.BuildBigramGraph(bigram, core, net, &graph, smoothing);
    ASSERT_EQ(graph.size(), 1u);
    const double c2 = 1.0 / 2079997;
    const double c1 = 1.0 - c2;
    EXPECT_EQ(graph.cells()[0].value,
              -std::log(smoothing * 21 / 2159997 +
                        (1 - smoothing) * (c1 * 5 / 21 + c2)))
        << smoothing;
  }
}

TEST(BigramGraphTest, OverlongPairKeysReadAsAbsent) {
  CDictionary core;
  CDictionary bigram;
  CDynamicArray net(true);
  const std::string a(60, 'a');
  const std::string b(45, 'b');
  net.SetCell(0, 1, 9, kTagN, a.c_str());
  net.SetCell(1, 2, 9, kTagN, b.c_str());
  CSegment segment;
  CDynamicArray graph(false);
  segment.BuildBigramGraph(bigram, core, net, &graph, 0.1);
  ASSERT_EQ(graph.size(), 1u);
  EXPECT_EQ(graph.cells()[0].value, EdgeWeight(9, 0));
}

TEST(BigramGraphTest, MapPathToAtoms) {
  CSegment segment;
  std::vector<int> path = {0, 1, -1};
  EXPECT_FALSE(segment.MapPathToAtoms(&path));  // no graph built yet
  EXPECT_EQ(path, (std::vector<int>{0, 1, -1}));

  CDictionary core;
  CDynamicArray net(true);
  net.SetCell(0, 1, 0, 0, "a");  // word 0
  net.SetCell(1, 3, 0, 0, "b");  // word 1
  net.SetCell(1, 2, 0, 0, "c");  // word 1 now; (1, 3) is word 2
  net.SetCell(3, 4, 0, 0, "d");  // word 3
  CDynamicArray graph(false);
  segment.BuildBigramGraph(core, core, net, &graph, 0.1);
  path = {0, 2, 3, -1};  // exactly the size of the path: the buffer grows
  EXPECT_TRUE(segment.MapPathToAtoms(&path));
  EXPECT_EQ(path, (std::vector<int>{0, 1, 3, 4, -1}));
  path = {-1, 7};
  EXPECT_TRUE(segment.MapPathToAtoms(&path));
  EXPECT_EQ(path[0], -1);
}

class SegmentTest : public testing::Test {
 protected:
  void Load(const std::vector<WordRecord>& core,
            const std::vector<WordRecord>& bigram) {
    LoadWords(core, dir_.File("core.dct"), &core_);
    LoadWords(bigram, dir_.File("bigram.dct"), &bigram_);
  }
  void Rough(const std::string& body) {
    sentence_ = kBegin + body + kEnd;
    ASSERT_TRUE(segment_.RoughSegment(sentence_.c_str(), core_, bigram_, 0.1));
  }

  ScratchDir dir_;
  CDictionary core_;
  CDictionary bigram_;
  CSegment segment_;
  std::string sentence_;
};

TEST_F(SegmentTest, OneCharacterSentence) {
  Load({{"中", kTagN, 5}}, {});
  Rough("中");
  ASSERT_EQ(segment_.resultCount, 1);
  EXPECT_EQ(Words(segment_.results[0]),
            (std::vector<std::string>{kBegin, "中", kEnd}));
  const Result& r = segment_.results[0];
  EXPECT_EQ(r[0].tag, SentenceBegin);
  EXPECT_EQ(r[0].weight, 2079997);
  EXPECT_EQ(r[1].tag, kTagN);
  EXPECT_EQ(r[1].weight, 5);
  EXPECT_EQ(r[3].text[0], 0);
  EXPECT_EQ(r[3].tag, -1);
  // The candidate net holds the words of the result.
  EXPECT_EQ(segment_.candidateNet.size(), 3u);
}

// 甲乙 丙 and 甲 乙丙 weigh exactly the same; 甲 乙 丙 is heavier.
TEST_F(SegmentTest, ExactTiesGiveSeveralResults) {
  Load({{"甲", kTagN, 10}, {"甲乙", kTagN, 10}, {"乙", kTagN, 10},
        {"乙丙", kTagN, 10}, {"丙", kTagN, 10}},
       {});
  Rough("甲乙丙");
  ASSERT_EQ(segment_.resultCount, 2);
  // The smaller predecessor of the end marker (乙丙 before 丙) comes first.
  EXPECT_EQ(Words(segment_.results[0]),
            (std::vector<std::string>{kBegin, "甲", "乙丙", kEnd}));
  EXPECT_EQ(Words(segment_.results[1]),
            (std::vector<std::string>{kBegin, "甲乙", "丙", kEnd}));

  // One count more for 甲乙 breaks the tie.
  CSegment other;
  CDictionary core;
  LoadWords({{"甲", kTagN, 10}, {"甲乙", kTagN, 11}, {"乙", kTagN, 10},
             {"乙丙", kTagN, 10}, {"丙", kTagN, 10}},
            dir_.File("core2.dct"), &core);
  other.RoughSegment(sentence_.c_str(), core, bigram_, 0.1);
  EXPECT_EQ(other.resultCount, 1);
}

TEST_F(SegmentTest, BigramsDecideBetweenSegmentations) {
  Load({{"中", kTagN, 100}, {"中国", kTagNs, 100}, {"国", kTagN, 100},
        {"国人", kTagN, 100}, {"人", kTagN, 100}},
       {{"中@国人", 3, 90}});
  Rough("中国人");
  ASSERT_EQ(segment_.resultCount, 1);
  EXPECT_EQ(Words(segment_.results[0]),
            (std::vector<std::string>{kBegin, "中", "国人", kEnd}));
}

TEST_F(SegmentTest, RefineSegmentUsesTheCandidateNet) {
  Load({{"张", kTagNr, 10}, {"三", kTagM, 10}, {"来", kTagV, 10},
        {"未##人", 2, 1000}},
       {});
  Rough("张三来");
  ASSERT_EQ(segment_.resultCount, 1);
  EXPECT_EQ(Words(segment_.results[0]),
            (std::vector<std::string>{kBegin, "张", "三", "来", kEnd}));
  // A recognizer adds 张三 as a person name.
  segment_.candidateNet.SetCell(1, 3, 0.5, kTagPersonClass, "未##人");
  ASSERT_TRUE(segment_.RefineSegment(bigram_, core_, 0.1));
  ASSERT_EQ(segment_.resultCount, 1);
  EXPECT_EQ(Words(segment_.results[0]),
            (std::vector<std::string>{kBegin, "张三", "来", kEnd}));
  EXPECT_EQ(segment_.results[0][1].tag, kTagPersonClass);
  EXPECT_EQ(segment_.results[0][1].weight, 0.5);
  // The word net is now the candidate net of the rough pass.
  double value = 0;
  int tag = 0;
  segment_.segGraph.wordNet().GetCell(1, 3, &value, &tag);
  EXPECT_EQ(value, 0.5);
  EXPECT_EQ(tag, kTagPersonClass);
  // The candidate net holds the refined words; the atoms are unchanged.
  EXPECT_EQ(segment_.candidateNet.size(), 4u);
  EXPECT_EQ(segment_.segGraph.atomCount(), 5u);
}

TEST_F(SegmentTest, RefineWithoutARoughPassGivesNoResult) {
  Load({}, {});
  ASSERT_TRUE(segment_.RefineSegment(bigram_, core_, 0.1));
  EXPECT_EQ(segment_.resultCount, 0);
  ASSERT_TRUE(segment_.RoughSegment("", core_, bigram_, 0.1));
  EXPECT_EQ(segment_.resultCount, 0);
}

// 700 unknown characters: more words than a result holds, and a total
// weight above 10000.
TEST_F(SegmentTest, LongSentencesKeepTheirEndMarker) {
  Load({}, {});
  std::string body;
  for (int i = 0; i < 700; ++i) body += "中";
  Rough(body);
  ASSERT_EQ(segment_.resultCount, 1);
  const Result& result = segment_.results[0];
  std::vector<std::string> words = Words(result);
  ASSERT_EQ(words.size(), static_cast<std::size_t>(kMaxResultWords));
  EXPECT_EQ(words.front(), kBegin);
  EXPECT_EQ(words[kMaxResultWords - 2], "中");
  EXPECT_EQ(words.back(), kEnd);
  // Every word still reaches the candidate net, so the refining pass sees
  // the whole sentence.
  EXPECT_EQ(segment_.candidateNet.size(), 702u);
  segment_.RefineSegment(bigram_, core_, 0.1);
  EXPECT_EQ(segment_.resultCount, 1);
  EXPECT_EQ(Words(segment_.results[0]).back(), kEnd);

  // A sentence of kMaxResultWords - 2 characters fits whole.
  body.resize(2 * (kMaxResultWords - 2));
  Rough(body);
  EXPECT_EQ(Words(segment_.results[0]).size(),
            static_cast<std::size_t>(kMaxResultWords));
}

TEST_F(SegmentTest, TooManyAtomsAreCutBeforeTheEndMarker) {
  Load({}, {});
  std::string body;
  for (int i = 0; i < 2500; ++i) body += (i % 2 == 0) ? "," : "中";
  Rough(body);
  EXPECT_TRUE(segment_.segGraph.truncated());
  EXPECT_EQ(segment_.segGraph.atomCount(), static_cast<unsigned>(kMaxAtoms));
  ASSERT_EQ(segment_.resultCount, 1);
  EXPECT_EQ(Words(segment_.results[0]).back(), kEnd);
}

}  // namespace
}  // namespace veldra
