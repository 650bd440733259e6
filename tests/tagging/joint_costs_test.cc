// The joint decision's pieces: the table of words the corpus writes split,
// the costs it puts on the candidate net's cells, and the merge of the
// rough word net into the candidate net.
#include "engine/tagging/joint_costs.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/text/class_words.h"
#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/common/file_contents.h"
#include "tests/tagging/tagging_fixture.h"

namespace veldra {
namespace {

using test::WriteAll;

TEST(SplitWordsTest, LoadsCountsAndNamesTheBadLine) {
  TaggingTempDir dir;
  CSplitWords table;
  std::string error;
  EXPECT_TRUE(table.Load(dir.File("absent.txt"), &error));
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.missingFile(), dir.File("absent.txt"));

  const std::string good = dir.File("good.txt");
  WriteAll(good, "新世纪 49 4\r\n\n就是 12 3\n");
  ASSERT_TRUE(table.Load(good, &error)) << error;
  ASSERT_NE(table.Find("新世纪"), nullptr);
  EXPECT_EQ(table.Find("新世纪")->split, 49);
  EXPECT_EQ(table.Find("新世纪")->whole, 4);
  EXPECT_EQ(table.Find("世纪"), nullptr);
  EXPECT_TRUE(table.missingFile().empty());

  const struct {
    const char* content;
    int line;
  } bad[] = {
      {"新世纪 49\n", 1},           // a count missing
      {"就是 1 2\n新世纪 4x 4\n", 2},  // not a number
      {"新世纪 -1 4\n", 1},         // negative
      {"新世纪 1 2 3\n", 1},        // a field too many
  };
  for (const auto& c : bad) {
    const std::string path = dir.File("bad.txt");
    WriteAll(path, c.content);
    error.clear();
    EXPECT_FALSE(table.Load(path, &error)) << c.content;
    EXPECT_EQ(error, path + ":" + std::to_string(c.line) +
                         ": not \"WORD SPLIT WHOLE\"")
        << c.content;
    EXPECT_EQ(table.size(), 0u) << c.content;
  }
}

TEST(SplitWordsTest, FindsEveryWordAndNoOtherWhateverItsLengthOrStart) {
  // Words of one, two and four characters and of one byte, so that texts
  // sharing a first character, or shorter or longer than every word, are
  // asked about; a second load must forget the first file's words.
  TaggingTempDir dir;
  CSplitWords table;
  std::string error;
  const std::string first = dir.File("first.txt");
  WriteAll(first, "大 1 0\n新世纪 2 1\nab 3 2\n看一看 4 3\n新的一年 5 4\n");
  ASSERT_TRUE(table.Load(first, &error)) << error;
  const struct {
    const char* text;
    int split;  // 0: not in the table
  } cases[] = {
      {"大", 1},       {"新世纪", 2}, {"ab", 3},  {"看一看", 4},
      {"新的一年", 5}, {"新世", 0},   {"新", 0},  {"a", 0},
      {"abc", 0},      {"看一", 0},   {"新的一年又", 0}, {"", 0},
      {"小", 0},       {"新的一天", 0},
  };
  for (const auto& c : cases) {
    const SplitCounts* counts = table.Find(c.text);
    if (c.split == 0) {
      EXPECT_EQ(counts, nullptr) << c.text;
    } else {
      ASSERT_NE(counts, nullptr) << c.text;
      EXPECT_EQ(counts->split, c.split) << c.text;
    }
  }
  const std::string second = dir.File("second.txt");
  WriteAll(second, "就是 12 3\n");
  ASSERT_TRUE(table.Load(second, &error)) << error;
  EXPECT_NE(table.Find("就是"), nullptr);
  for (const char* gone : {"大", "新世纪", "ab", "新的一年"}) {
    EXPECT_EQ(table.Find(gone), nullptr) << gone;
  }
}

TEST(JointCostsTest, SplitWordsCostMoreWhereTheCorpusSplitsThem) {
  TaggingTempDir dir;
  const std::string path = dir.File("split.txt");
  WriteAll(path, "新世纪 49 4\n就是 12 3\n大批 35 33\n");
  CSplitWords table;
  std::string error;
  ASSERT_TRUE(table.Load(path, &error)) << error;
  // Without a lattice only the split rule counts. Atoms: marker, 5
  // characters, marker.
  CDynamicArray net(true);
  net.SetCell(0, 1, 0, 1, kBeginMarker);
  net.SetCell(1, 4, 4, kTagNz, "新世纪");
  net.SetCell(1, 3, 12, TagHandle('d'), "就是");
  net.SetCell(2, 4, 33, kTagM, "大批");
  net.SetCell(4, 6, 0, -kTagN, kOtherClass);
  net.SetCell(6, 7, 0, 4, kEndMarker);
  WordFormationScratch noLattice;
  JointSettings settings;
  settings.splitCost = 3;
  settings.minSplit = 10;
  settings.splitRatio = 4;
  std::vector<double> costs;
  JointCellCosts(net, 7, noLattice, &table, settings, &costs);
  ASSERT_EQ(costs.size(), net.size());
  // Row-first order: 始, 就是, 新世纪, 大批, the class word, 末.
  EXPECT_EQ(costs, (std::vector<double>{0, 3, 3, 0, 0, 0}));
  settings.minSplit = 20;  // 就是 is split too rarely now
  JointCellCosts(net, 7, noLattice, &table, settings, &costs);
  EXPECT_EQ(costs, (std::vector<double>{0, 0, 3, 0, 0, 0}));
  JointCellCosts(net, 7, noLattice, nullptr, settings, &costs);
  EXPECT_EQ(costs, (std::vector<double>(6, 0.0)));
}

TEST(JointCostsTest, MergeKeepsTheCandidateCellsAndOrder) {
  CDynamicArray candidates(true);
  candidates.SetCell(0, 1, 0, 1, kBeginMarker);
  candidates.SetCell(1, 3, 7, -kTagN, kOtherClass);
  candidates.SetCell(3, 4, 0, 4, kEndMarker);
  CDynamicArray words(true);
  words.SetCell(0, 1, 5, 1, kBeginMarker);
  words.SetCell(1, 2, 9, kTagN, "甲");
  words.SetCell(1, 3, 2, kTagN, "甲乙");
  words.SetCell(2, 3, 9, kTagN, "乙");
  MergeWordNet(words, &candidates);
  const std::vector<Cell>& cells = candidates.cells();
  ASSERT_EQ(cells.size(), 5u);
  const unsigned expected[][2] = {{0, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 4}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(cells[k].row, expected[k][0]) << k;
    EXPECT_EQ(cells[k].col, expected[k][1]) << k;
  }
  EXPECT_EQ(cells[0].value, 0);  // the candidate's marker, not the net's
  EXPECT_EQ(cells[2].text, kOtherClass);
  EXPECT_EQ(cells[2].value, 7);
  EXPECT_EQ(cells[1].text, "甲");
}

}  // namespace
}  // namespace veldra
