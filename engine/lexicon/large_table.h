// Memory for a model's large tables: hash tables and weight arrays of a few
// megabytes, filled once at load and then probed at random for every
// character. A block of at least kLargeTableBytes is mapped on its own,
// aligned to 2 MB and advised to the system as huge pages, so that filling
// it takes one page fault per 2 MB instead of one per 4 kB (a fault costs
// some 10 µs on a virtual machine: a load's faults were half its time) and
// its probes miss the address cache less. A block that is just short of a
// whole number of huge pages is mapped up to it (at most a quarter of a
// huge page more); smaller blocks come from operator new, as do all blocks
// in a build with the address sanitizer, which checks only those.
//
// LargeVector<T> is a std::vector in that memory.
//
// Thread-safety: stateless; the functions may run concurrently.
#ifndef VELDRA_ENGINE_LEXICON_LARGE_TABLE_H_
#define VELDRA_ENGINE_LEXICON_LARGE_TABLE_H_

#include <cstddef>
#include <vector>

namespace veldra {

constexpr std::size_t kLargeTableBytes = std::size_t{1} << 20;

// A block of `bytes` (> 0), aligned for any element; throws std::bad_alloc
// when there is no memory, as operator new does.
void* AllocateLargeTable(std::size_t bytes);
// Gives back a block of AllocateLargeTable(bytes).
void FreeLargeTable(void* block, std::size_t bytes);
// Whether blocks of `bytes` are mapped on their own (as huge pages where the
// system has them).
bool IsMappedLargeTable(std::size_t bytes);

template <typename T>
class LargeTableAllocator {
 public:
  using value_type = T;

  LargeTableAllocator() = default;
  template <typename U>
  LargeTableAllocator(const LargeTableAllocator<U>&) {}  // NOLINT: rebinding

  T* allocate(std::size_t n) {
    return static_cast<T*>(AllocateLargeTable(n * sizeof(T)));
  }
  void deallocate(T* block, std::size_t n) {
    FreeLargeTable(block, n * sizeof(T));
  }
  template <typename U>
  bool operator==(const LargeTableAllocator<U>&) const {
    return true;
  }
};

template <typename T>
using LargeVector = std::vector<T, LargeTableAllocator<T>>;

}  // namespace veldra

#endif  // VELDRA_ENGINE_LEXICON_LARGE_TABLE_H_
