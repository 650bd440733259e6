#include "engine/segment/dynamic_array.h"

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace veldra {
namespace {

using Position = std::pair<unsigned, unsigned>;  // (row, col)

std::vector<Position> Positions(const CDynamicArray& array) {
  std::vector<Position> out;
  for (const Cell& cell : array.cells()) out.emplace_back(cell.row, cell.col);
  return out;
}

TEST(DynamicArrayTest, SettingACellAgainReplacesValueAndTagButKeepsText) {
  CDynamicArray array;
  array.SetCell(3, 5, 1.5, 7, "first");
  array.SetCell(3, 5, 2.5, 9, "second");
  ASSERT_EQ(array.size(), 1u);
  const Cell& cell = array.cells()[0];
  EXPECT_EQ(cell.value, 2.5);
  EXPECT_EQ(cell.tag, 9);
  EXPECT_EQ(cell.text, "first");
  EXPECT_EQ(cell.textLength(), 5);
}

TEST(DynamicArrayTest, CellsAreListedInTheArraysOrder) {
  CDynamicArray rowFirst(true);
  CDynamicArray colFirst(false);
  for (CDynamicArray* array : {&rowFirst, &colFirst}) {
    array->SetCell(0, 3, 0, 0, nullptr);
    array->SetCell(1, 2, 0, 0, nullptr);
    array->SetCell(0, 1, 0, 0, nullptr);
  }
  EXPECT_EQ(Positions(rowFirst),
            (std::vector<Position>{{0, 1}, {0, 3}, {1, 2}}));
  EXPECT_EQ(Positions(colFirst),
            (std::vector<Position>{{0, 1}, {1, 2}, {0, 3}}));
  EXPECT_EQ(rowFirst.maxRow(), 1u);
  EXPECT_EQ(rowFirst.maxCol(), 3u);
}

// Cells set in random order end up sorted and unique, whatever the order of
// insertion (appends, inserts in the middle, updates).
TEST(DynamicArrayTest, RandomInsertionsKeepTheOrderAndOneCellPerPosition) {
  std::mt19937 random(7);
  for (bool rowFirst : {true, false}) {
    CDynamicArray array(rowFirst);
    std::vector<std::tuple<unsigned, unsigned, double>> expected;
    for (int n = 0; n < 400; ++n) {
      unsigned row = random() % 20;
      unsigned col = random() % 20;
      double value = n;
      array.SetCell(row, col, value, n, nullptr);
      auto it = std::find_if(expected.begin(), expected.end(), [&](auto& e) {
        return std::get<0>(e) == row && std::get<1>(e) == col;
      });
      if (it == expected.end()) {
        expected.emplace_back(row, col, value);
      } else {
        std::get<2>(*it) = value;
      }
    }
    std::sort(expected.begin(), expected.end(), [&](auto& a, auto& b) {
      auto ka = rowFirst ? std::make_pair(std::get<0>(a), std::get<1>(a))
                         : std::make_pair(std::get<1>(a), std::get<0>(a));
      auto kb = rowFirst ? std::make_pair(std::get<0>(b), std::get<1>(b))
                         : std::make_pair(std::get<1>(b), std::get<0>(b));
      return ka < kb;
    });
    ASSERT_EQ(array.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(array.cells()[i].row, std::get<0>(expected[i]));
      EXPECT_EQ(array.cells()[i].col, std::get<1>(expected[i]));
      EXPECT_EQ(array.cells()[i].value, std::get<2>(expected[i]));
      double value = 0;
      int tag = 0;
      EXPECT_TRUE(array.GetCell(array.cells()[i].row, array.cells()[i].col,
                                &value, &tag));
      EXPECT_EQ(value, std::get<2>(expected[i]));
    }
  }
}

struct GetCase {
  bool rowFirst;
  int row;
  int col;
  bool result;
  double value;
  int tag;
};

// Cells (1, 2) = 12, (1, 4) = 14, (3, 4) = 34 with tags equal to the values.
TEST(DynamicArrayTest, GetCellFindsCellsAndReadsAbsentOnesAs10000) {
  const GetCase cases[] = {
      {true, 1, 4, true, 14, 14},
      {true, 1, 3, true, 10000, 0},      // empty position within the extent
      {true, 4, 1, false, 10000, 0},     // row beyond maxRow
      {true, 1, 5, false, 10000, 0},     // col beyond maxCol
      {true, 3, -1, true, 34, 34},       // first cell of row 3
      {true, 2, -1, true, 10000, 0},     // row 2 holds nothing
      {true, -1, 2, true, 12, 12},       // open row: the first cell only
      {true, -1, 4, true, 10000, 0},     // ... which is not at col 4
      {true, -2, 2, false, 10000, 0},    // never a stored position
      {false, 3, 4, true, 34, 34},
      {false, -1, 4, true, 14, 14},      // first cell of col 4
      {false, 1, -1, true, 12, 12},      // open col: the first cell only
      {false, 3, -1, true, 10000, 0},
      {false, -1, -1, true, 12, 12},
  };
  for (const GetCase& c : cases) {
    CDynamicArray array(c.rowFirst);
    array.SetCell(3, 4, 34, 34, nullptr);
    array.SetCell(1, 4, 14, 14, nullptr);
    array.SetCell(1, 2, 12, 12, nullptr);
    double value = -1;
    int tag = -1;
    SCOPED_TRACE(testing::Message() << "rowFirst " << c.rowFirst << " ("
                                    << c.row << ", " << c.col << ")");
    EXPECT_EQ(array.GetCell(c.row, c.col, &value, &tag), c.result);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(tag, c.tag);
  }
}

TEST(DynamicArrayTest, ClearEmptiesTheArrayAndKeepsItsOrder) {
  CDynamicArray array(false);
  array.SetCell(4, 6, 1, 1, "x");
  array.Clear();
  EXPECT_TRUE(array.empty());
  EXPECT_EQ(array.maxRow(), 0u);
  EXPECT_EQ(array.maxCol(), 0u);
  EXPECT_FALSE(array.rowFirst());
  double value = 0;
  int tag = 0;
  EXPECT_TRUE(array.GetCell(0, 0, &value, &tag));
  EXPECT_EQ(value, 10000);
}

TEST(DynamicArrayTest, NegativePositionsAreNotStored) {
  CDynamicArray array;
  EXPECT_EQ(array.SetCell(-1, 2, 1, 1, "x"), -1);
  EXPECT_EQ(array.SetCell(2, -1, 1, 1, "x"), -1);
  EXPECT_TRUE(array.empty());
  EXPECT_EQ(array.maxCol(), 0u);
}

// A cell keeps a copy of its text unless set viewing it; a copy of a cell
// in another array (CopyFrom, AppendCell) copies its text, so it outlives
// the source and whatever the source's texts viewed.
TEST(DynamicArrayTest, TextsAreCopiedUnlessViewed) {
  std::string text = "abc";
  CDynamicArray array;
  array.SetCell(0, 1, 0, 0, text.c_str());
  array.SetCellViewing(0, 2, 0, 0, text);
  text[0] = 'x';
  EXPECT_EQ(array.cells()[0].text, "abc");
  EXPECT_EQ(array.cells()[1].text, "xbc");

  CDynamicArray copy;
  copy.CopyFrom(array);
  CDynamicArray appended;
  appended.AppendCell(array.cells()[0]);
  appended.AppendCell(array.cells()[1]);
  text = "yyy";
  array.Clear();  // its copies' bytes are reused
  array.SetCell(0, 1, 0, 0, "zzz");
  for (const CDynamicArray* other : {&copy, &appended}) {
    ASSERT_EQ(other->size(), 2u);
    EXPECT_EQ(other->cells()[0].text, "abc");
    EXPECT_EQ(other->cells()[1].text, "xbc");
  }
}

// Many texts, some longer than a block of copies, before and after a Clear.
TEST(DynamicArrayTest, ManyCopiedTextsStayIntact) {
  CDynamicArray array;
  auto textOf = [](int n) {
    return std::string(static_cast<std::size_t>(n % 37 == 0 ? 5000 : n % 50),
                       static_cast<char>('a' + n % 26));
  };
  for (int round = 0; round < 2; ++round) {
    array.Clear();
    for (int n = 0; n < 2000; ++n) array.SetCell(n, n + 1, 0, 0, textOf(n));
    ASSERT_EQ(array.size(), 2000u);
    for (int n = 0; n < 2000; ++n) {
      ASSERT_EQ(array.cells()[n].text, textOf(n)) << n;
    }
  }
}

TEST(DynamicArrayTest, CopyFromCopiesCellsTextsAndExtent) {
  CDynamicArray source;
  source.SetCell(0, 1, 5, 6, "ab");
  source.SetCell(2, 9, 1, 2, nullptr);
  CDynamicArray copy;
  copy.SetCell(7, 7, 0, 0, "old");
  copy.CopyFrom(source);
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy.cells()[0].text, "ab");
  EXPECT_EQ(copy.cells()[1].textLength(), 0);
  EXPECT_EQ(copy.maxRow(), 2u);
  EXPECT_EQ(copy.maxCol(), 9u);

  // An empty source leaves an empty array with the source's extent.
  CDynamicArray empty;
  CDynamicArray none;
  none.SetCell(1, 1, 0, 0, nullptr);
  none.CopyFrom(empty);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.maxCol(), 0u);

  // Across orders the cells are re-sorted into the destination's order.
  CDynamicArray colFirst(false);
  colFirst.CopyFrom(source);
  colFirst.SetCell(1, 3, 0, 0, nullptr);
  EXPECT_EQ(Positions(colFirst),
            (std::vector<Position>{{0, 1}, {1, 3}, {2, 9}}));
  colFirst.CopyFrom(colFirst);  // copying onto itself changes nothing
  EXPECT_EQ(colFirst.size(), 3u);
}

}  // namespace
}  // namespace veldra
