// CDynamicArray: a sparse matrix of cells (row, col, value, tag, text) kept
// in one sorted sequence, row-first (by row, then col) or column-first (by
// col, then row). It carries the word net, the candidate net (row-first) and
// the bigram word graph (column-first). An absent cell reads as value 10000
// and tag 0.
//
// Thread-safety: none; one owner at a time.
#ifndef VELDRA_ENGINE_SEGMENT_DYNAMIC_ARRAY_H_
#define VELDRA_ENGINE_SEGMENT_DYNAMIC_ARRAY_H_

#include <string>
#include <vector>

namespace veldra {

constexpr double kAbsentValue = 10000;

struct Cell {
  unsigned col = 0;
  unsigned row = 0;
  double value = 0;
  int tag = 0;
  std::string text;  // empty when the cell has no text
  int textLength() const { return static_cast<int>(text.size()); }
};

class CDynamicArray {
 public:
  explicit CDynamicArray(bool rowFirst = true);
  virtual ~CDynamicArray();
  CDynamicArray(const CDynamicArray&) = delete;
  CDynamicArray& operator=(const CDynamicArray&) = delete;

  // Sets (row, col); an existing cell keeps its text. `text` may be null.
  int SetCell(int row, int col, double value, int tag, const char* text);
  // Value 10000 and tag 0 when absent; false when row > maxRow or
  // col > maxCol. -1 stands for any row or col.
  bool GetCell(int row, int col, double* value, int* tag) const;
  void Clear();
  // Copies `source`'s cells and extent; both must use the same order.
  void CopyFrom(const CDynamicArray& source);

  unsigned maxRow() const { return maxRow_; }
  unsigned maxCol() const { return maxCol_; }
  bool rowFirst() const { return rowFirst_; }
  // The cells in list order.
  const std::vector<Cell>& cells() const { return cells_; }

 private:
  unsigned maxCol_ = 0;
  unsigned maxRow_ = 0;
  bool rowFirst_;
  std::vector<Cell> cells_;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_SEGMENT_DYNAMIC_ARRAY_H_
