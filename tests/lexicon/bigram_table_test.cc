// The bigram table against the "A@B" lookup it stands in for: every pair of
// texts answers as CDictionary::WordFrequencyOf of the joined key, for keys
// split at a GBK trail byte '@', keys with several '@', buckets out of
// order, keys in the wrong bucket and the shipped data.
#include "engine/lexicon/bigram_table.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/dictionary_writer.h"
#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/lexicon/test_files.h"

namespace veldra {
namespace {

constexpr int kPairTag = 3;
constexpr int kZhong = 3619;  // bucket of 中

// Every pair of `texts` (and of the table's own words) that the table
// answers for: its answer is the string lookup's.
void ExpectSameAnswers(const CDictionary& dict, const CBigramTable& table,
                       std::vector<std::string> texts) {
  for (int id = 0; id < table.wordCount(); ++id) {
    texts.emplace_back(table.WordText(id));
  }
  int nonZero = 0;
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      if (a.size() + 1 + b.size() >= kMaxWordBytes) continue;  // caller's rule
      if (CBigramTable::TrimmedAsFirst(a) || CBigramTable::TrimmedAsSecond(b)) {
        continue;
      }
      const int expected = dict.WordFrequencyOf(a + "@" + b, kPairTag);
      nonZero += expected != 0;
      EXPECT_EQ(table.PairFrequency(table.WordId(a), table.WordId(b)),
                expected)
          << a << " @ " << b;
      // The filter never turns away a pair the table holds.
      if (expected != 0) {
        EXPECT_TRUE(table.MayHold(table.WordId(a), table.WordId(b)))
            << a << " @ " << b;
      }
    }
  }
  EXPECT_GT(nonZero, 0) << "the fixture should hold pairs";
}

TEST(BigramTableTest, KeysSplitAtEveryAtSign) {
  TempDir dir;
  std::string error;
  const std::string path = dir.File("bigram.dct");
  // 丂 is GBK 81 40: its trail byte is '@', so "中丂@国" reads as 中丂 and
  // 国 and as "中\x81" and "@国".
  ASSERT_TRUE(WriteDictionary({{"中国@人民", kPairTag, 5},
                               {"中丂@国", kPairTag, 7},
                               {"中@@国", kPairTag, 9},
                               {"中@国", kPairTag, -4},
                               {"中国@人", kTagN, 11},  // another tag only
                               {"中国@中国", kPairTag, 0},
                               {"，@中国", kPairTag, 13}},
                              path, &error))
      << error;
  CDictionary dict;
  ASSERT_TRUE(dict.Load(path, &error)) << error;
  CBigramTable table;
  table.Build(dict, kPairTag);

  struct Case {
    const char* first;
    const char* second;
    int frequency;
  };
  const Case cases[] = {
      {"中国", "人民", 5}, {"中丂", "国", 7},  {"中\x81", "@国", 7},
      {"中", "@国", 9},    {"中@", "国", 9},   {"中", "国", -4},
      {"中国", "人", 0},   {"中国", "中国", 0}, {"，", "中国", 13},
      {"外", "人民", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.PairFrequency(table.WordId(c.first),
                                  table.WordId(c.second)),
              c.frequency)
        << c.first << " @ " << c.second;
  }
  EXPECT_EQ(table.WordId("外"), CBigramTable::kNoWord);
  ExpectSameAnswers(dict, table, {"中", "国", "人民", "外", "x", "@", ""});
}

// Buckets out of order are answered by the binary search, which can miss
// a key that is there; a key stored in the delimiter bucket but beginning
// with a Chinese character is looked for in that character's bucket. The
// table says what those lookups say.
TEST(BigramTableTest, AnswersAsTheLookupOnOddFiles) {
  Bytes image;
  for (int b = 0; b < kBucketCount; ++b) {
    if (b == kZhong) {
      image.Int(4)
          .Entry(1, "国@人", kPairTag)
          .Entry(2, "@人", kPairTag)  // out of order
          .Entry(3, "间@人", kPairTag)
          .Entry(4, "@国", kPairTag);
    } else if (b == kDelimiterBucket) {
      image.Int(2).Entry(5, "，@人", kPairTag).Entry(6, "中@外", kPairTag);
    } else {
      image.Int(0);
    }
  }
  TempDir dir;
  CDictionary dict;
  std::string error;
  ASSERT_TRUE(dict.Load(dir.Write("odd.dct", image.str()), &error)) << error;
  CBigramTable table;
  table.Build(dict, kPairTag);
  EXPECT_EQ(table.PairFrequency(table.WordId("中"), table.WordId("外")), 0);
  ExpectSameAnswers(dict, table, {"中", "中国", "中间", "人", "，", "外"});
}

TEST(BigramTableTest, EmptyTableKnowsNoWord) {
  CBigramTable table;
  EXPECT_EQ(table.WordId("中"), CBigramTable::kNoWord);
  EXPECT_EQ(table.PairFrequency(CBigramTable::kNoWord, 0), 0);
  CDictionary empty;
  table.Build(empty, kPairTag);
  EXPECT_EQ(table.wordCount(), 0);
  EXPECT_EQ(table.PairFrequency(0, 0), 0);
}

// The shipped bigram dictionary: every split of every key, and random pairs
// of its words (mostly absent), answer as the lookup.
TEST(BigramTableTest, ShippedDataAnswersAsTheLookup) {
  CDictionary dict;
  std::string error;
  ASSERT_TRUE(dict.Load(std::string(VELDRA_SOURCE_DIR) + "/data/BigramDict.dct",
                        &error))
      << error;
  CBigramTable table;
  table.Build(dict, kPairTag);
  ASSERT_GT(table.pairCount(), 0);
  int turnedAway = 0;  // pairs the filter answers without a probe
  auto check = [&](const std::string& a, const std::string& b) {
    if (a.empty() || b.empty() || a.size() + 1 + b.size() >= kMaxWordBytes ||
        CBigramTable::TrimmedAsFirst(a) || CBigramTable::TrimmedAsSecond(b)) {
      return;
    }
    const int expected = dict.WordFrequencyOf(a + "@" + b, kPairTag);
    ASSERT_EQ(table.PairFrequency(table.WordId(a), table.WordId(b)), expected)
        << a << " @ " << b;
    ASSERT_TRUE(expected == 0 || table.MayHold(table.WordId(a), table.WordId(b)))
        << a << " @ " << b;
    turnedAway += !table.MayHold(table.WordId(a), table.WordId(b));
  };
  for (int bucket = 0; bucket < kBucketCount; ++bucket) {
    const std::string prefix = CDictionary::BucketPrefix(bucket);
    for (const DictEntry& entry : dict.Bucket(bucket)) {
      const std::string key = prefix + std::string(entry.text);
      for (std::size_t at = key.find('@'); at != std::string::npos;
           at = key.find('@', at + 1)) {
        check(key.substr(0, at), key.substr(at + 1));
      }
    }
  }
  std::mt19937 random(5);
  const int n = table.wordCount();
  turnedAway = 0;
  for (int i = 0; i < 200000; ++i) {
    check(std::string(table.WordText(static_cast<int>(random() % n))),
          std::string(table.WordText(static_cast<int>(random() % n))));
  }
  // Random pairs are almost all absent; the filter must spare most probes.
  EXPECT_GT(turnedAway, 100000);

  // A table read back from its tables has the same filter.
  auto bytes = std::make_shared<std::string>();
  {
    CTableWriter out;
    table.SaveTables(&out);
    *bytes = out.bytes();
  }
  CTableReader in(*bytes, bytes);
  CBigramTable read;
  ASSERT_TRUE(read.LoadTables(&in)) << in.error();
  for (int id = -1; id < n; ++id) {
    ASSERT_EQ(read.SecondsOf(id), table.SecondsOf(id)) << id;
    ASSERT_EQ(read.FirstsOf(id), table.FirstsOf(id)) << id;
  }
}

}  // namespace
}  // namespace veldra
