// The hash index and the prefix trie behind the dictionary lookups:
// ProbeWord, single and growing, against a linear scan, buckets the index
// must leave to the binary search, words added after loading, and the
// entries, index and trie as tables read in place.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/dictionary_writer.h"
#include "engine/lexicon/table_file.h"
#include "engine/lexicon/word_index.h"
#include "engine/lexicon/word_trie.h"
#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/lexicon/test_files.h"

namespace veldra {
namespace {

constexpr int kZhong = 3619;  // 中

// What a linear scan over a sorted bucket says about `stored`.
WordRun ScanRun(const DictBucket& bucket, const std::string& stored) {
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

// What a growing probe says of `word` once fed all of it, `step` bytes at
// a time from its first character on (the last piece may be shorter).
bool GrowingRun(const CDictionary& dict, const std::string& word,
                std::size_t step, WordRun* run) {
  CDictionary::WordProbe probe;
  int bucket = -1;
  bool answered = false;
  for (std::size_t length = std::min<std::size_t>(2, word.size());;
       length = std::min(length + step, word.size())) {
    answered = dict.ProbeWord(word.c_str(), length, &probe, &bucket, run);
    if (length == word.size()) return answered;
  }
}

bool SameRun(const WordRun& a, const WordRun& b) {
  return a.count == b.count && a.extends == b.extends &&
         (a.count == 0 || a.first == b.first);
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
      // The same, walking the trie a byte or a character at a time.
      for (std::size_t step : {1, 2, 3}) {
        WordRun grown;
        ASSERT_TRUE(GrowingRun(dict, word, step, &grown));
        EXPECT_TRUE(SameRun(grown, expected))
            << size << " " << query << " step " << step;
      }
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
  const DictBucket bucket = dict.Bucket(kZhong);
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

// Every lookup of `word` the engine makes, as one line.
std::string Answers(const CDictionary& dict, const std::string& word) {
  std::string line = word + ":";
  char text[kMaxWordBytes];
  char found[kMaxWordBytes];
  int bucket = -1;
  WordRun run;
  if (dict.ProbeWord(word.c_str(), word.size(), &bucket, &run)) {
    line += " probe " + std::to_string(run.first) + "+" +
            std::to_string(run.count) + (run.extends ? " extends" : "");
    WordRun grown;
    if (!GrowingRun(dict, word, 1, &grown) || !SameRun(grown, run)) {
      ADD_FAILURE() << "the growing probe of " << word
                    << " differs from the single one";
    }
  }
  std::strcpy(text, word.c_str());
  int tag = -1;
  if (dict.FirstWordWithPrefix(text, found, &tag)) {
    line += " first " + std::string(found) + "/" + std::to_string(tag);
  }
  int tags[8], frequencies[8], count = 0;
  dict.ListTagsOf(word, tags, frequencies, 8, &count);
  for (int k = 0; k < count; ++k) {
    line += " " + std::to_string(tags[k]) + "=" + std::to_string(frequencies[k]);
  }
  line += " n:" + std::to_string(dict.WordFrequencyOf(word, kTagN));
  return line;
}

// A dictionary read from its tables in place (the entries and the prefix
// index as views of the bytes) answers every lookup as the one loaded from
// the file, and so do both after the same user words: words added copy
// the viewed entries first.
TEST(WordIndexTest, TablesAnswerAsTheFile) {
  TempDir dir;
  std::string error;
  const std::string path = dir.File("d.dct");
  ASSERT_TRUE(WriteDictionary({{"中国", kTagNs, 5},
                               {"中国", kTagN, 2},
                               {"中国人", kTagN, 4},
                               {"中间", TagHandle('f'), 3},
                               {"人民", kTagN, 8},
                               {"，", kTagW, 9},
                               {"……", kTagW, 1}},
                              path, &error))
      << error;
  CDictionary built;
  built.IndexPrefixes();
  ASSERT_TRUE(built.Load(path, &error)) << error;
  CTableWriter out;
  built.SaveTables(&out);
  // The reader's keeper makes the arrays views of these bytes.
  auto bytes = std::make_shared<std::string>(out.bytes());
  CTableReader in(*bytes, bytes);
  CDictionary read;
  read.IndexPrefixes();
  ASSERT_TRUE(read.LoadTables(&in, "the dictionary")) << in.error();
  EXPECT_TRUE(in.AtEnd());
  EXPECT_TRUE(read.loaded());
  const std::vector<std::string> words = {
      "中", "中国", "中国人", "中国人民", "中间", "中华", "人", "人民",
      "，", "，。", "……", "研究员", "研究", " 中国", "中国 "};
  auto expectSame = [&](const CDictionary& a, const CDictionary& b) {
    for (const std::string& word : words) {
      EXPECT_EQ(Answers(a, word), Answers(b, word));
    }
  };
  expectSame(read, built);
  const std::vector<DictWord> added = {{"中国", kTagN, 7},
                                       {"研究员", kTagN, 3},
                                       {"中华", TagHandle('j'), 2}};
  EXPECT_EQ(read.AddWords(added), built.AddWords(added));
  expectSame(read, built);
  EXPECT_EQ(Answers(read, "研究员"), "研究员: probe 0+1 first 研究员/" +
                                      std::to_string(kTagN) + " " +
                                      std::to_string(kTagN) + "=3 n:3");

  // Without the index (a dictionary that skips it) the tables hold none.
  CDictionary plain;
  plain.SkipIndex();
  ASSERT_TRUE(plain.Load(path, &error)) << error;
  CTableWriter plainOut;
  plain.SaveTables(&plainOut);
  CTableReader plainIn(plainOut.bytes());
  CDictionary plainRead;
  plainRead.SkipIndex();
  ASSERT_TRUE(plainRead.LoadTables(&plainIn, "the dictionary"))
      << plainIn.error();
  EXPECT_TRUE(plainIn.AtEnd());
  for (const std::string& word : words) {
    EXPECT_EQ(Answers(plainRead, word), Answers(plain, word));
  }
}

// Entry tables whose buckets, offsets or lengths lie outside the arrays
// are refused before anything reads them.
TEST(WordIndexTest, RefusesEntryTablesOutOfRange) {
  struct Tables {
    std::vector<std::uint32_t> starts = std::vector<std::uint32_t>(kBucketCount + 1, 0);
    std::vector<DictRecord> records;
    std::vector<char> text = {'a', 'b', 'c'};
  };
  Tables good;
  good.records = {{0, 1, kTagN, 5}, {1, 2, kTagN, 3}};
  for (int b = kZhong + 1; b <= kBucketCount; ++b) good.starts[b] = 2;
  auto load = [](const Tables& t, std::string* error) {
    CTableWriter out;
    out.PutArray(t.starts);
    out.PutArray(t.records);
    out.PutArray(t.text);
    CTableReader in(out.bytes());
    CDictEntries entries;
    const bool ok = entries.LoadTables(&in, "the entries");
    *error = in.error();
    return ok;
  };
  std::string error;
  EXPECT_TRUE(load(good, &error)) << error;
  struct Case {
    const char* what;
    void (*change)(Tables*);
    const char* error;
  };
  const Case cases[] = {
      {"a text past the blob", [](Tables* t) { t->records[1].text = 2; },
       "outside the texts"},
      {"a length past the blob", [](Tables* t) { t->records[0].length = ~0u; },
       "outside the texts"},
      {"a word too long for a lookup",
       [](Tables* t) {
         t->text.assign(200, 'x');
         t->records[1].length = kMaxWordBytes - 2;
       },
       "too long"},
      {"buckets out of order", [](Tables* t) { t->starts[kZhong + 2] = 1; },
       "ends before it starts"},
      {"a bucket past the entries",
       [](Tables* t) { t->starts[1] = 9; }, "ends before it starts"},
      {"buckets of other entries", [](Tables* t) { t->starts.back() = 1; },
       "do not cover"},
      {"too few buckets", [](Tables* t) { t->starts.pop_back(); },
       "do not cover"},
  };
  for (const Case& c : cases) {
    Tables tables = good;
    c.change(&tables);
    EXPECT_FALSE(load(tables, &error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

// Index tables that do not fit the entries they index (a slot past its
// bucket or longer than its text, a probe that would not end) are refused.
TEST(WordIndexTest, RefusesIndexTablesThatDoNotFitTheEntries) {
  std::vector<bool> replaced(kBucketCount, false);
  std::vector<std::vector<DictEntry>> buckets(kBucketCount);
  replaced[kZhong] = true;
  buckets[kZhong] = {{"国", kTagN, 5}, {"间", TagHandle('f'), 3}};
  const CDictEntries entries = CDictEntries().WithBuckets(replaced, buckets);
  // CWordIndex's slot: hash, first entry, run, key bytes (0xFF: empty),
  // whether longer texts begin with the key.
  struct Slot {
    std::uint32_t hash, first;
    std::uint16_t count;
    std::uint8_t length, extends;
  };
  const Slot empty = {0, 0, 0, 0xFF, 0};
  struct Tables {
    std::uint64_t prefixes = 0;
    std::vector<std::uint32_t> starts = std::vector<std::uint32_t>(kBucketCount + 1);
    std::vector<Slot> slots;
    std::vector<std::uint8_t> unindexed = std::vector<std::uint8_t>(kBucketCount);
  };
  Tables good;
  for (int b = kZhong + 1; b <= kBucketCount; ++b) good.starts[b] = 4;
  good.slots = {{1, 0, 1, 2, 0}, {2, 1, 1, 2, 0}, empty, empty};
  auto load = [&](const Tables& t, std::string* error) {
    CTableWriter out;
    out.PutUint64(t.prefixes);
    out.PutArray(t.starts);
    out.PutArray(t.slots);
    out.PutArray(t.unindexed);
    CTableReader in(out.bytes());
    CWordIndex index;
    const bool ok = index.LoadTables(&in, entries, false);
    *error = in.error();
    return ok;
  };
  std::string error;
  EXPECT_TRUE(load(good, &error)) << error;
  struct Case {
    const char* what;
    void (*change)(Tables*);
    const char* error;
  };
  const Case cases[] = {
      {"an entry past the bucket", [](Tables* t) { t->slots[0].first = 2; },
       "does not fit"},
      {"a key longer than its text", [](Tables* t) { t->slots[1].length = 9; },
       "does not fit"},
      {"a run past the bucket", [](Tables* t) { t->slots[1].count = 2; },
       "does not fit"},
      {"a mark that is no truth value",
       [](Tables* t) { t->slots[0].extends = 2; }, "does not fit"},
      {"no empty slot",
       [](Tables* t) { t->slots[2] = t->slots[3] = t->slots[0]; },
       "does not fit"},
      {"a table of no power of two",
       [](Tables* t) {
         t->slots.pop_back();
         for (int b = kZhong + 1; b <= kBucketCount; ++b) t->starts[b] = 3;
       },
       "does not fit"},
      {"a table past the slots", [](Tables* t) { t->starts[kZhong + 1] = 8; },
       "does not fit"},
      {"an unindexed bucket with a table",
       [](Tables* t) { t->unindexed[kZhong] = 1; }, "does not fit"},
      {"slots of no bucket", [](Tables* t) { t->slots.push_back(t->slots[3]); },
       "do not cover"},
      {"other lookups", [](Tables* t) { t->prefixes = 1; }, "other lookups"},
      {"too few buckets", [](Tables* t) { t->unindexed.pop_back(); },
       "do not cover"},
  };
  for (const Case& c : cases) {
    Tables tables = good;
    c.change(&tables);
    EXPECT_FALSE(load(tables, &error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

// Trie tables that would lead a walk outside its units or a word outside
// its bucket (a node's children past the end, parents that go round, a
// run past the bucket, a covered mark that is no truth value) are refused.
TEST(WordIndexTest, RefusesTrieTablesThatDoNotFitTheEntries) {
  std::vector<bool> replaced(kBucketCount, false);
  std::vector<std::vector<DictEntry>> buckets(kBucketCount);
  replaced[kZhong] = true;
  buckets[kZhong] = {{"国", kTagN, 5}, {"间", TagHandle('f'), 3}};
  const CDictEntries entries = CDictEntries().WithBuckets(replaced, buckets);
  CWordIndex index;
  index.Build(entries, true);
  CWordTrie built;
  built.Build(entries, index);
  // CWordTrie's unit: base (flags and offset, or a word's run), check.
  struct Unit {
    std::uint32_t base, check;
  };
  struct Tables {
    std::vector<Unit> units;
    std::vector<std::uint8_t> covered;
  };
  Tables good;
  {
    CTableWriter out;
    built.SaveTables(&out);
    CTableReader in(out.bytes());
    ASSERT_TRUE(in.GetArray(&good.units, "units"));
    ASSERT_TRUE(in.GetArray(&good.covered, "covered"));
  }
  // The unit of the word 中国: the first child of the root's first child.
  const std::uint32_t offsetMask = (1u << 30) - 1;
  std::uint32_t word = 0;
  for (std::uint32_t i = kBucketCount; i < good.units.size(); ++i) {
    const std::uint32_t parent = good.units[i].check;
    if (parent != 0xFFFFFFFFu && (good.units[parent].base >> 31) != 0 &&
        (good.units[parent].base & offsetMask) == i && parent != kZhong) {
      word = i;
    }
  }
  ASSERT_NE(word, 0u);
  const std::uint32_t spare = static_cast<std::uint32_t>(good.units.size()) - 1;
  auto load = [&](const Tables& t, std::string* error) {
    CTableWriter out;
    out.PutArray(t.units);
    out.PutArray(t.covered);
    CTableReader in(out.bytes());
    CWordTrie trie;
    const bool ok = trie.LoadTables(&in, entries, index);
    *error = in.error();
    return ok;
  };
  std::string error;
  EXPECT_TRUE(load(good, &error)) << error;
  struct Case {
    const char* what;
    std::function<void(Tables*)> change;
    const char* error;
  };
  const Case cases[] = {
      {"children past the units",
       [](Tables* t) { t->units[kZhong].base |= offsetMask; }, "beyond"},
      {"a parent past the units",
       [&](Tables* t) { t->units[spare].check = spare + 9; }, "without a root"},
      {"parents that go round",
       [&](Tables* t) {
         t->units[spare].check = spare - 1;
         t->units[spare - 1].check = spare;
       },
       "without a root"},
      {"a run past the bucket",
       [&](Tables* t) { t->units[word].base = (1u << 20) | 2; },
       "outside bucket"},
      {"an empty run", [&](Tables* t) { t->units[word].base = 0; },
       "outside bucket"},
      {"a covered mark of 2", [](Tables* t) { t->covered[0] = 2; },
       "not indexed"},
      {"too few units", [](Tables* t) { t->units.resize(kBucketCount); },
       "does not cover"},
  };
  for (const Case& c : cases) {
    Tables tables = good;
    c.change(&tables);
    EXPECT_FALSE(load(tables, &error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
}  // namespace veldra
