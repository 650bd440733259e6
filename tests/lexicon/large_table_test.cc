// Memory of the large tables: every block, of whatever size, is writable to
// its last byte and given back whole; mapped blocks start on a huge-page
// boundary; a LargeVector grows and copies as a std::vector does.
#include "engine/lexicon/large_table.h"

#include <cstdint>
#include <cstring>
#include <numeric>

#include "gtest/gtest.h"

namespace veldra {
namespace {

TEST(LargeTableTest, BlocksOfEverySizeAreWholeAndAligned) {
  constexpr std::size_t kMB = std::size_t{1} << 20;
  for (const std::size_t bytes :
       {std::size_t{1}, kLargeTableBytes - 1, kLargeTableBytes,
        kMB + 4095, 2 * kMB - 1, 2 * kMB, 2 * kMB + 1, 3 * kMB + 77,
        4 * kMB - 4096}) {
    SCOPED_TRACE(bytes);
    void* block = AllocateLargeTable(bytes);
    ASSERT_NE(block, nullptr);
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    EXPECT_EQ(address % alignof(std::max_align_t), 0u);
    if (IsMappedLargeTable(bytes)) {
      EXPECT_EQ(address % (2 * kMB), 0u);
    }
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(static_cast<unsigned char*>(block)[bytes - 1], 0xA5);
    FreeLargeTable(block, bytes);
  }
}

TEST(LargeTableTest, VectorGrowsAndCopiesAcrossTheThreshold) {
  LargeVector<std::uint64_t> values;
  for (std::uint64_t k = 0; k < 400000; ++k) values.push_back(k);  // 3.2 MB
  const LargeVector<std::uint64_t> copy = values;
  values.resize(10);  // shrinks within its block
  values.shrink_to_fit();
  EXPECT_EQ(std::accumulate(copy.begin(), copy.end(), std::uint64_t{0}),
            std::uint64_t{400000} * 399999 / 2);
  EXPECT_EQ(values.back(), 9u);
}

}  // namespace
}  // namespace veldra
