// CTableArray: a read-only array of plain elements that is either its own
// (built at load, or changed later) or a view of the bytes of a table file
// that a shared owner keeps mapped (engine/lexicon/table_file.h). A model
// reads its compiled tables in place that way: no copy, no zero-filled
// buffer, and the pages shared by every process that maps the same file.
// Own() turns a view into a copy of its own before the first change, so
// code that builds or extends a table works the same on both. `Alloc` is
// the allocator of the array's own elements (LargeTableAllocator for the
// large ones, engine/lexicon/large_table.h).
//
// Thread-safety: the const members may run concurrently; Own() needs
// exclusive access.
#ifndef VELDRA_ENGINE_LEXICON_TABLE_ARRAY_H_
#define VELDRA_ENGINE_LEXICON_TABLE_ARRAY_H_

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace veldra {

template <typename T, typename Alloc = std::allocator<T>>
class CTableArray {
 public:
  CTableArray() = default;
  // A view of `count` elements at `data`, valid while `keeper` lives.
  CTableArray(const T* data, std::size_t count,
              std::shared_ptr<const void> keeper)
      : view_(data), viewSize_(count), keeper_(std::move(keeper)) {}
  explicit CTableArray(std::vector<T, Alloc> own) : own_(std::move(own)) {}

  const T* data() const { return view_ != nullptr ? view_ : own_.data(); }
  std::size_t size() const {
    return view_ != nullptr ? viewSize_ : own_.size();
  }
  bool empty() const { return size() == 0; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  // Whether the elements are a view of a table file.
  bool IsView() const { return view_ != nullptr; }

  // The elements as a vector to change; a view is copied into it first.
  std::vector<T, Alloc>& Own() {
    if (view_ != nullptr) {
      own_.assign(view_, view_ + viewSize_);
      view_ = nullptr;
      viewSize_ = 0;
      keeper_.reset();
    }
    return own_;
  }

 private:
  std::vector<T, Alloc> own_;
  const T* view_ = nullptr;  // when a view: viewSize_ elements
  std::size_t viewSize_ = 0;
  std::shared_ptr<const void> keeper_;  // what keeps view_ valid
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_LEXICON_TABLE_ARRAY_H_
