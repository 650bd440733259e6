// The flat table of the path scorer's lexical weights.
#include "engine/tagging/lexical_weights.h"

#include <cstdint>
#include <map>

#include "gtest/gtest.h"

namespace veldra {
namespace {

TEST(LexicalWeightsTest, FindsWhatWasAddedThroughGrowthAndCollisions) {
  // Keys that differ only in their high bits, key 0, and more keys than
  // the table was made for, against a map.
  CLexicalWeights table(2);
  std::map<uint64_t, double> expected;
  for (uint64_t i = 0; i < 3000; ++i) {
    const uint64_t key = i % 3 == 0 ? i << 52 : i * 0x10001;
    const double weight = static_cast<double>(i % 17) - 8.5;
    table.Add(key, weight);
    expected[key] = weight;
  }
  table.Add(0, 4.25);  // added again: the later weight
  expected[0] = 4.25;
  EXPECT_EQ(table.size(), expected.size());
  for (const auto& [key, weight] : expected) {
    EXPECT_EQ(table.Find(key), weight) << key;
  }
  EXPECT_EQ(table.Find(1), 0.0);
  EXPECT_EQ(table.Find(uint64_t{7} << 60), 0.0);
  EXPECT_EQ(CLexicalWeights().Find(0), 0.0);
}

}  // namespace
}  // namespace veldra
