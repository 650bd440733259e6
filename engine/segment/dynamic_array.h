// CDynamicArray: a sparse matrix of cells (row, col, value, tag, text) kept
// in one sorted sequence, row-first (by row, then col) or column-first (by
// col, then row). It carries the word net, the candidate net (row-first) and
// the bigram word graph (column-first). An absent cell reads as value 10000
// and tag 0.
//
// A cell's text is a view: of the array's own copy of it (kept in blocks
// that never move, reused after Clear), or of bytes the caller keeps
// (SetCellViewing: the atoms of a sentence, or a class word's literal).
//
// The cells live in a vector sorted in the array's order, so a lookup is a
// binary search and a cell that sorts after every stored cell is appended in
// constant time; callers that set cells in order build an array in linear
// time.
//
// Thread-safety: none; one owner at a time.
#ifndef VELDRA_ENGINE_SEGMENT_DYNAMIC_ARRAY_H_
#define VELDRA_ENGINE_SEGMENT_DYNAMIC_ARRAY_H_

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace veldra {

constexpr double kAbsentValue = 10000;
// The word id of a cell whose text was not looked up yet.
constexpr int kUnknownWordId = -3;

struct Cell {
  unsigned col = 0;
  unsigned row = 0;
  double value = 0;
  int tag = 0;
  // The id of `text` among the words of the bigram table the segmenter
  // that built the net reads (CSegment), kUnknownWordId until it is looked
  // up; it goes with the text wherever the cell is copied.
  int wordId = kUnknownWordId;
  // Empty when the cell has no text. It views the array's copy, or bytes
  // its setter keeps (SetCellViewing): valid while the cell is in its array
  // and the array is not cleared. A copy of the cell kept longer must copy
  // the text. Never null: an empty text views "".
  std::string_view text{""};
  int textLength() const { return static_cast<int>(text.size()); }
};

class CDynamicArray {
 public:
  explicit CDynamicArray(bool rowFirst = true);
  virtual ~CDynamicArray();
  CDynamicArray(const CDynamicArray&) = delete;
  CDynamicArray& operator=(const CDynamicArray&) = delete;
  CDynamicArray(CDynamicArray&&) = default;
  CDynamicArray& operator=(CDynamicArray&&) = default;

  // Sets (row, col) and returns 0; an existing cell keeps its text and word
  // id. A new cell keeps a copy of `text`, which may be null (or empty) for
  // a cell without text; `wordId` is the id of `text` when the caller knows
  // it. Negative coordinates are refused: nothing is stored and -1 is
  // returned.
  int SetCell(int row, int col, double value, int tag, const char* text,
              int wordId = kUnknownWordId) {
    return Set(row, col, value, tag,
               text == nullptr ? std::string_view()
                               : std::string_view(text, std::strlen(text)),
               wordId, true);
  }
  // The same with a text whose length the caller knows (an empty view is
  // an empty text).
  int SetCell(int row, int col, double value, int tag, std::string_view text,
              int wordId = kUnknownWordId) {
    return Set(row, col, value, tag, text, wordId, true);
  }
  // SetCell without the copy: a new cell views `text`, whose bytes the
  // caller keeps unchanged until the array is cleared (or copied into
  // another array, which copies the texts).
  int SetCellViewing(int row, int col, double value, int tag,
                     std::string_view text, int wordId = kUnknownWordId) {
    return Set(row, col, value, tag, text, wordId, false);
  }
  // Sets a cell without text that sorts after every stored cell, as the
  // edges of a graph built in its order do, by appending it; any other
  // cell is set as SetCell sets it.
  void AppendCell(int row, int col, double value, int tag) {
    const auto r = static_cast<unsigned>(row);
    const auto c = static_cast<unsigned>(col);
    if (row < 0 || col < 0 ||
        (!cells_.empty() && !Before(cells_.back().row, cells_.back().col, r, c))) {
      Set(row, col, value, tag, std::string_view(), kUnknownWordId, false);
      return;
    }
    if (r > maxRow_) maxRow_ = r;
    if (c > maxCol_) maxCol_ = c;
    Cell& cell = cells_.emplace_back();
    cell.row = r;
    cell.col = c;
    cell.value = value;
    cell.tag = tag;
  }
  // Sets the word id of cell `index` (< size()) of the list.
  void SetWordId(std::size_t index, int wordId) {
    cells_[index].wordId = wordId;
  }
  // Appends a copy of `cell` (a copy of its text included) when it sorts
  // after every stored cell, as the cells of a merge in this array's order
  // do; any other cell is set as SetCell sets it.
  void AppendCell(const Cell& cell);
  // Room for `cells` cells without reallocation.
  void Reserve(std::size_t cells) { cells_.reserve(cells); }
  // Value 10000 and tag 0 when absent; false when row > maxRow or
  // col > maxCol. -1 stands for any row or col: a query that leaves the
  // leading coordinate of the order open examines only the first cell, one
  // that leaves the other open finds the first cell of that row (col).
  bool GetCell(int row, int col, double* value, int* tag) const;
  void Clear();
  // Copies `source`'s cells (their texts copied) and extent. Arrays of the
  // other order are re-sorted into this array's order.
  void CopyFrom(const CDynamicArray& source);

  unsigned maxRow() const { return maxRow_; }
  unsigned maxCol() const { return maxCol_; }
  bool rowFirst() const { return rowFirst_; }
  // The cells in list order.
  const std::vector<Cell>& cells() const { return cells_; }
  std::size_t size() const { return cells_.size(); }
  bool empty() const { return cells_.empty(); }

 private:
  // SetCell; a new cell's text copied when `copy`, else viewed.
  int Set(int row, int col, double value, int tag, std::string_view text,
          int wordId, bool copy);
  // A copy of `text` in the array's blocks (an empty text as it is), valid
  // until Clear.
  std::string_view KeepText(std::string_view text);
  // True when (rowA, colA) sorts before (rowB, colB) in this array's order.
  bool Before(unsigned rowA, unsigned colA, unsigned rowB,
              unsigned colB) const {
    if (rowFirst_) return rowA < rowB || (rowA == rowB && colA < colB);
    return colA < colB || (colA == colB && rowA < rowB);
  }

  unsigned maxCol_ = 0;
  unsigned maxRow_ = 0;
  bool rowFirst_;
  std::vector<Cell> cells_;
  // The copied texts: blocks of at least kTextBlockBytes, filled one after
  // another; Clear starts again at the first.
  struct TextBlock {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
  };
  static constexpr std::size_t kTextBlockBytes = 4096;
  std::vector<TextBlock> textBlocks_;
  std::size_t textBlock_ = 0;  // the block being filled
  std::size_t textUsed_ = 0;   // its bytes in use
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_SEGMENT_DYNAMIC_ARRAY_H_
