// The hash index behind the dictionary lookups: ProbeWord against a linear
// scan, buckets the index must leave to the binary search, and words added
// after loading.
#include <algorithm>
#include <cstring>
#include <map>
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

constexpr int kZhong = 3619;  // 中

// What a linear scan over a sorted bucket says about `stored`.
WordRun ScanRun(const std::vector<DictEntry>& bucket, const std::string& stored) {
  WordRun run;
  for (std::size_t i = 0; i < bucket.size(); ++i) {
    if (bucket[i].text == stored) {
      if (run.count == 0) run.first = static_cast<int>(i);
      ++run.count;
    } else if (bucket[i].text.size() > stored.size() &&
               bucket[i].text.compare(0, stored.size(), stored) == 0) {
      run.extends = true;
    }
  }
  return run;
}

TEST(WordIndexTest, ProbeAgreesWithALinearScan) {
  TempDir dir;
  const std::vector<std::string> alphabet = {"国", "人", "!", "a"};
  std::mt19937 random(11);
  for (int size : {0, 1, 2, 5, 17, 60}) {
    std::vector<WordRecord> words;
    std::vector<std::pair<std::string, int>> stored;
    while (static_cast<int>(words.size()) < size) {
      std::string text;
      const int length = random() % 4;
      for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
      const int tag = static_cast<int>(random() % 3);
      if (std::find(stored.begin(), stored.end(), std::make_pair(text, tag)) !=
          stored.end()) {
        continue;
      }
      stored.emplace_back(text, tag);
      words.push_back({"中" + text, tag, static_cast<int>(words.size()) + 1});
    }
    const std::string path = dir.File("d" + std::to_string(size) + ".dct");
    std::string error;
    ASSERT_TRUE(WriteDictionary(words, path, &error)) << error;
    CDictionary dict;
    ASSERT_TRUE(dict.Load(path, &error)) << error;
    int bucket = -1;
    WordRun run;
    EXPECT_FALSE(dict.ProbeWord("中", 2, &bucket, &run))
        << "no prefix index yet";
    dict.IndexPrefixes();

    std::vector<std::string> queries = {""};
    for (int round = 0; round < 4; ++round) {
      const std::size_t n = queries.size();
      for (std::size_t q = 0; q < n; ++q) {
        for (const std::string& c : alphabet) queries.push_back(queries[q] + c);
      }
    }
    for (const std::string& query : queries) {
      const std::string word = "中" + query;
      ASSERT_TRUE(dict.ProbeWord(word.c_str(), word.size(), &bucket, &run));
      EXPECT_EQ(bucket, kZhong);
      const WordRun expected = ScanRun(dict.Bucket(kZhong), query);
      EXPECT_EQ(run.count, expected.count) << size << " " << query;
      if (expected.count > 0) {
        EXPECT_EQ(run.first, expected.first) << query;
      }
      EXPECT_EQ(run.extends, expected.extends) << size << " " << query;
    }
  }
}

TEST(WordIndexTest, ProbeNeedsABucketAndTakesTheWordAsItIs) {
  TempDir dir;
  std::string error;
  const std::string path = dir.File("d.dct");
  ASSERT_TRUE(WriteDictionary({{"中国", kTagNs, 5}, {"，", kTagW, 9}}, path,
                              &error))
      << error;
  CDictionary dict;
  dict.IndexPrefixes();  // before loading: kept for the load
  ASSERT_TRUE(dict.Load(path, &error)) << error;
  int bucket = -1;
  WordRun run;
  EXPECT_FALSE(dict.ProbeWord("ab", 2, &bucket, &run));  // no bucket
  ASSERT_TRUE(dict.ProbeWord("，", 2, &bucket, &run));
  EXPECT_EQ(bucket, kDelimiterBucket);
  EXPECT_EQ(run.count, 1);
  ASSERT_TRUE(dict.ProbeWord("中国 ", 5, &bucket, &run));  // no trimming
  EXPECT_EQ(run.count, 0);
  EXPECT_FALSE(run.extends);
  const std::string longWord = "中" + std::string(120, 'x');
  ASSERT_TRUE(dict.ProbeWord(longWord.c_str(), longWord.size(), &bucket, &run));
  EXPECT_EQ(run.count, 0);
  EXPECT_FALSE(run.extends);
}

// A bucket out of order is searched as before, by bisection, and the probe
// declines it.
TEST(WordIndexTest, UnsortedBucketIsLeftToTheBinarySearch) {
  Bytes image;
  for (int b = 0; b < kBucketCount; ++b) {
    if (b == kZhong) {
      image.Int(3)
          .Entry(1, "国", kTagN)
          .Entry(2, "", kTagN)  // out of order
          .Entry(3, "间", kTagN);
    } else {
      image.Int(0);
    }
  }
  TempDir dir;
  CDictionary dict;
  dict.IndexPrefixes();
  std::string error;
  ASSERT_TRUE(dict.Load(dir.Write("u.dct", image.str()), &error)) << error;
  int bucket = -1;
  WordRun run;
  EXPECT_FALSE(dict.ProbeWord("中国", 4, &bucket, &run));
  char word[kMaxWordBytes] = "中国";
  // Bisection passes the middle entry and goes right, past 国: a hash
  // lookup would find it, the binary search that gives this file its
  // meaning does not.
  EXPECT_EQ(dict.WordFrequency(word, -1), 0);
  char middle[kMaxWordBytes] = "中";
  EXPECT_EQ(dict.WordFrequency(middle, -1), 2);
}

TEST(WordIndexTest, AddedWordsAreIndexed) {
  TempDir dir;
  std::string error;
  const std::string path = dir.File("d.dct");
  ASSERT_TRUE(WriteDictionary({{"中国", kTagNs, 5}, {"中国人", kTagN, 7}},
                              path, &error))
      << error;
  CDictionary dict;
  dict.IndexPrefixes();
  ASSERT_TRUE(dict.Load(path, &error)) << error;
  dict.AddWords({{"中国", kTagN, 3},      // a new tag
                 {"中", kTagN, 11},       // a prefix
                 {"中国人民", kTagN, 13}, // a longer word
                 {"中国人", kTagN, 17},   // a new frequency
                 {"……", kTagW, 19}});

  struct Case {
    const char* word;
    int tag;
    int frequency;
  } cases[] = {
      {"中", -1, 11},          {"中国", -1, 3},         {"中国", kTagNs, 5},
      {"中国人", -1, 17},      {"中国人民", kTagN, 13}, {"……", -1, 19},
      {"中国人民银行", -1, 0},
  };
  for (const Case& c : cases) {
    char word[kMaxWordBytes];
    std::strcpy(word, c.word);
    EXPECT_EQ(dict.WordFrequency(word, c.tag), c.frequency) << c.word;
  }
  const std::vector<DictEntry>& bucket = dict.Bucket(kZhong);
  int bucketOf = -1;
  WordRun run;
  ASSERT_TRUE(dict.ProbeWord("中国人", 6, &bucketOf, &run));
  EXPECT_EQ(run.count, 1);
  EXPECT_TRUE(run.extends);
  ASSERT_TRUE(dict.ProbeWord("中国", 4, &bucketOf, &run));
  EXPECT_EQ(run.count, 2);
  EXPECT_EQ(bucket[run.first].tag, std::min(kTagN, kTagNs));
  ASSERT_TRUE(dict.ProbeWord("中国人民", 8, &bucketOf, &run));
  EXPECT_EQ(run.count, 1);
  EXPECT_EQ(bucket[run.first].frequency, 13);
}

// A dictionary without the hash index (SkipIndex, before or after its
// load) answers by binary search what the indexed one answers, words added
// after the load included: a bucket must never keep an index of entries
// that changed since.
TEST(WordIndexTest, WithoutTheIndexTheAnswersStayTheSame) {
  TempDir dir;
  std::string error;
  const std::string path = dir.File("d.dct");
  ASSERT_TRUE(WriteDictionary({{"中国", kTagNs, 5},
                               {"中国人", kTagN, 7},
                               {"中间", kTagN, 9},
                               {"，", kTagW, 2}},
                              path, &error))
      << error;
  enum class Mode { kIndexed, kSkippedBeforeLoad, kSkippedAfterLoad };
  for (Mode mode :
       {Mode::kIndexed, Mode::kSkippedBeforeLoad, Mode::kSkippedAfterLoad}) {
    CDictionary dict;
    if (mode == Mode::kSkippedBeforeLoad) dict.SkipIndex();
    ASSERT_TRUE(dict.Load(path, &error)) << error;
    if (mode == Mode::kSkippedAfterLoad) dict.SkipIndex();
    dict.AddWords({{"中国", kTagN, 3}, {"中国人", kTagN, 17}, {"中", kTagN, 11}});
    int bucket = -1;
    WordRun run;
    EXPECT_FALSE(dict.ProbeWord("中国", 4, &bucket, &run));
    const struct {
      const char* word;
      int tag;
      int frequency;
    } cases[] = {
        {"中", -1, 11},    {"中国", -1, 3},   {"中国", kTagNs, 5},
        {"中国人", -1, 17}, {"中间", kTagN, 9}, {"，", -1, 2},
        {"中国人民", -1, 0}, {"中间 ", -1, 9},   {" 中间", -1, 0},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(dict.WordFrequencyOf(c.word, c.tag), c.frequency)
          << c.word << " mode " << static_cast<int>(mode);
    }
    int tags[4];
    int frequencies[4];
    int count = 0;
    ASSERT_TRUE(dict.ListTagsOf("中国", tags, frequencies, 4, &count));
    EXPECT_EQ(count, 2);
  }
}

}  // namespace
}  // namespace veldra
