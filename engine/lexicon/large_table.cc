#include "engine/lexicon/large_table.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace veldra {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kSmallPage = std::size_t{4} << 10;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapLargeTables = false;
#else
constexpr bool kMapLargeTables = true;
#endif

// The bytes mapped for a block of `bytes`: whole small pages, or whole huge
// pages when that adds at most a quarter of one.
std::size_t MappedBytes(std::size_t bytes) {
  const std::size_t rest = bytes % kHugePage;
  if (rest >= kHugePage - kHugePage / 4) return bytes - rest + kHugePage;
  return (bytes + kSmallPage - 1) / kSmallPage * kSmallPage;
}

}  // namespace

bool IsMappedLargeTable(std::size_t bytes) {
  return kMapLargeTables && bytes >= kLargeTableBytes;
}

void* AllocateLargeTable(std::size_t bytes) {
  if (!IsMappedLargeTable(bytes)) return ::operator new(bytes);
  const std::size_t size = MappedBytes(bytes);
  // Map a huge page more than needed, then give back what lies before the
  // first 2 MB boundary and after the block.
  const std::size_t span = size + kHugePage;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  const std::uintptr_t end = aligned + size;
  if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
  void* block = reinterpret_cast<void*>(aligned);
  // Where the system has no huge pages the advice fails, and the block is
  // used as it is.
  madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void FreeLargeTable(void* block, std::size_t bytes) {
  if (!IsMappedLargeTable(bytes)) {
    ::operator delete(block);
    return;
  }
  munmap(block, MappedBytes(bytes));
}

}  // namespace veldra
