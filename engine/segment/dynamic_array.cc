/*
 * Stores cells sorted by their leading coordinate, the row or the column as rowFirst_ chooses,
 * then by the other, so that lookups can search by halves. Set, AppendCell and CopyFrom all keep
 * this order, which GetCell relies on. Texts copied in lie in blocks owned by the array and reused
 * after Clear or CopyFrom, while Set can also store a view of bytes owned elsewhere.
 */
#include "engine/segment/dynamic_array.h"

#include <algorithm>
#include <utility>

namespace veldra {

CDynamicArray::CDynamicArray(bool rowFirst) : rowFirst_(rowFirst) {}

CDynamicArray::~CDynamicArray() = default;

std::string_view CDynamicArray::KeepText(std::string_view text) {
  if (text.empty()) return text;
  // A block too full for this text is passed over, and its remaining bytes stay unused until the
  // store is rewound. Blocks are never resized, so views handed out earlier keep pointing at their
  // bytes as more are added.
  while (textBlock_ < textBlocks_.size() &&
         textUsed_ + text.size() > textBlocks_[textBlock_].size) {
    ++textBlock_;
    textUsed_ = 0;
  }
  if (textBlock_ == textBlocks_.size()) {
    const std::size_t size = std::max(kTextBlockBytes, text.size());
    textBlocks_.push_back({std::make_unique_for_overwrite<char[]>(size), size});
  }
  char* at = textBlocks_[textBlock_].bytes.get() + textUsed_;
  std::memcpy(at, text.data(), text.size());
  textUsed_ += text.size();
  return std::string_view(at, text.size());
}

int CDynamicArray::Set(int row, int col, double value, int tag,
                       std::string_view text, int wordId, bool copy) {
  if (row < 0 || col < 0) return -1;
  const unsigned r = static_cast<unsigned>(row);
  const unsigned c = static_cast<unsigned>(col);
  maxRow_ = std::max(maxRow_, r);
  maxCol_ = std::max(maxCol_, c);

  auto fill = [&](Cell* cell) {
    cell->row = r;
    cell->col = c;
    cell->value = value;
    cell->tag = tag;
    cell->wordId = wordId;
    // Without a copy the cell only views the caller's bytes, which must then outlive it.
    if (!text.empty()) cell->text = copy ? KeepText(text) : text;
  };
  // Nets and graphs are mostly built in order: append in constant time,
  // filling the cell in place.
  if (cells_.empty() || Before(cells_.back().row, cells_.back().col, r, c)) {
    fill(&cells_.emplace_back());
    return 0;
  }
  // The last cell again (a word over one atom after the atom's own cell)
  // needs no search.
  auto at = cells_.back().row == r && cells_.back().col == c
                ? cells_.end() - 1
                : std::lower_bound(cells_.begin(), cells_.end(), 0,
                                   [&](const Cell& cell, int) {
                                     return Before(cell.row, cell.col, r, c);
                                   });
  // A position holds one cell: setting it again replaces value and tag, but the first text and
  // word id stay.
  if (at != cells_.end() && at->row == r && at->col == c) {
    at->value = value;
    at->tag = tag;
    return 0;
  }
  Cell cell;
  fill(&cell);
  cells_.insert(at, cell);
  return 0;
}

void CDynamicArray::AppendCell(const Cell& cell) {
  if (!cells_.empty() &&
      !Before(cells_.back().row, cells_.back().col, cell.row, cell.col)) {
    SetCell(static_cast<int>(cell.row), static_cast<int>(cell.col),
            cell.value, cell.tag, cell.text, cell.wordId);
    return;
  }
  maxRow_ = std::max(maxRow_, cell.row);
  maxCol_ = std::max(maxCol_, cell.col);
  const std::string_view text = KeepText(cell.text);
  cells_.push_back(cell);
  // The pushed cell still views the source's bytes, so it is pointed at this array's copy.
  cells_.back().text = text;
}

// False means out of range; a position in range without a cell gives true with kAbsentValue. A
// coordinate of -1 matches any.
bool CDynamicArray::GetCell(int row, int col, double* value, int* tag) const {
  *value = kAbsentValue;
  *tag = 0;
  // Coordinates below -1 can never be stored; they read as out of range.
  if (row < -1 || col < -1) return false;
  if (row >= 0 && static_cast<unsigned>(row) > maxRow_) return false;
  if (col >= 0 && static_cast<unsigned>(col) > maxCol_) return false;
  if (cells_.empty()) return true;

  const int lead = rowFirst_ ? row : col;
  const int other = rowFirst_ ? col : row;
  auto leadOf = [&](const Cell& cell) { return rowFirst_ ? cell.row : cell.col; };
  auto otherOf = [&](const Cell& cell) { return rowFirst_ ? cell.col : cell.row; };

  const Cell* found = nullptr;
  if (lead == -1) {
    // An open leading coordinate stops the scan at the first cell.
    found = &cells_.front();
  } else {
    const unsigned l = static_cast<unsigned>(lead);
    auto at = std::lower_bound(
        cells_.begin(), cells_.end(), 0, [&](const Cell& cell, int) {
          // With the other coordinate open, the search lands on the first cell of the lead. Row
          // first over (2,3), (2,5), (4,6): (2,-1) finds (2,3), while (2,4) lands on (2,5) and is
          // turned down below.
          if (leadOf(cell) != l) return leadOf(cell) < l;
          return other != -1 && otherOf(cell) < static_cast<unsigned>(other);
        });
    if (at == cells_.end() || leadOf(*at) != l) return true;
    found = &*at;
  }
  if (other != -1 && otherOf(*found) != static_cast<unsigned>(other)) {
    return true;
  }
  *value = found->value;
  *tag = found->tag;
  return true;
}

// Keeps the text blocks for reuse, so texts viewed from before are overwritten by later ones.
void CDynamicArray::Clear() {
  cells_.clear();
  textBlock_ = 0;
  textUsed_ = 0;
  maxCol_ = 0;
  maxRow_ = 0;
}

void CDynamicArray::CopyFrom(const CDynamicArray& source) {
  // Copying onto itself would rewind the text store and write over texts still to be read.
  if (&source == this) return;
  textBlock_ = 0;
  textUsed_ = 0;
  cells_ = source.cells_;
  for (Cell& cell : cells_) cell.text = KeepText(cell.text);
  maxCol_ = source.maxCol_;
  maxRow_ = source.maxRow_;
  if (source.rowFirst_ != rowFirst_) {
    // The cells keep their positions; only their order follows this array.
    std::sort(cells_.begin(), cells_.end(),
              [&](const Cell& a, const Cell& b) {
                return Before(a.row, a.col, b.row, b.col);
              });
  }
}

}  // namespace veldra
