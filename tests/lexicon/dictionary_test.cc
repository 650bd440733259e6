/*
 * Checks dictionary loading, lookup and writing against a file image assembled by hand. The image
 * is a run of kBucketCount buckets, each an entry count followed by entries of frequency, text
 * length, tag and text; the text leaves out the first character, which the bucket implies, except
 * in the delimiter bucket. The fixture loads this image for the lookup tests, the writer must
 * produce the same bytes from unsorted words, and a randomized test compares the searches with a
 * plain scan. Malformed-file tests take their offsets from the same layout, so changes to
 * SampleImage must be carried into them.
 */
#include "engine/lexicon/dictionary.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/lexicon/dictionary_writer.h"
#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/lexicon/test_files.h"

namespace veldra {
namespace {

// A bucket number is (first byte - B0) * 94 + (second byte - A1). For D6D0 that is 38 * 94 + 47 =
// 3619; the last bucket, 齄 at F7FE, is 71 * 94 + 93 = 6767.
constexpr int kZhong = 3619;  // 中 D6D0
constexpr int kA = TagHandle('a');
constexpr int kF = TagHandle('f');

// The byte image of a .dct file: every bucket not named is empty (count 0
// unless another count is given).
std::string DctImage(const std::map<int, Bytes>& entries,
                     const std::map<int, int>& counts) {
  // Counts and entries are given separately so that a test can make them disagree. Entries without
  // a count are still written, behind a count of 0.
  Bytes out;
  for (int b = 0; b < kBucketCount; ++b) {
    auto c = counts.find(b);
    out.Int(c == counts.end() ? 0 : c->second);
    auto e = entries.find(b);
    if (e != entries.end()) out.Text(e->second.str());
  }
  return out.str();
}

// A small core dictionary written by hand, byte by byte.
std::string SampleImage(int emptyCount = 0) {
  // Entries must be added in ascending order of text bytes and then of tag, because lookups rely
  // on it. The 中 bucket shows the order: empty texts with a before n, then 国 (B9FA) with n before
  // ns, 国人, and 间 (BCE4). A nonzero emptyCount gives bucket 5 a count with no entries behind it.
  std::map<int, Bytes> entries;
  entries[0].Entry(10, "", TagHandle('e'));                  // 啊
  entries[kZhong]
      .Entry(7, "", kA)                                      // 中/a
      .Entry(30, "", kTagN)                                  // 中/n
      .Entry(20, "国", kTagN)                                // 中国/n
      .Entry(50, "国", kTagNs)                               // 中国/ns
      .Entry(5, "国人", kTagN)                               // 中国人/n
      .Entry(9, "间", kF);                                   // 中间/f
  // Delimiters share one bucket, which therefore implies no character; their texts are stored
  // whole and sort by their own bytes, 28, A1A3, A3AC.
  entries[kDelimiterBucket]
      .Entry(100, "(", kTagW)
      .Entry(200, "。", kTagW)
      .Entry(300, "，", kTagW);
  entries[6767].Entry(1, "", kTagN);                         // 齄
  return DctImage(entries, {{0, 1},
                            {5, emptyCount},
                            {kZhong, 6},
                            {kDelimiterBucket, 3},
                            {6767, 1}});
}

class DictionaryTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(dict_.Load(dir_.Write("core.dct", SampleImage()), &error))
        << error;
  }
  TempDir dir_;
  CDictionary dict_;
};

TEST(DictionaryBucketTest, BucketsFollowRowAndCell) {
  // Punctuation of either width goes to the shared bucket 3755, while letters and digits of either
  // width, circled numbers and kana have none. B0 40 and B0 FF begin like a Chinese character of
  // the first row, but their second byte lies outside A1 to FE.
  struct Case {
    const char* word;
    int bucket;
  } cases[] = {
      {"啊", 0},         {"中", 3619},       {"中国", 3619},
      {"齄", 6767},      {"，", 3755},       {"(", 3755},
      {"、", 3755},      {"a", -1},          {"1", -1},
      {"０", -1},        {"Ａ", -1},         {"①", -1},
      {"あ", -1},        {"\xB0\x40", -1},   {"\xB0\xFF", -1},
      {"", -1},          {" 中", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CDictionary::BucketOf(c.word), c.bucket) << c.word;
  }
  for (int b = 0; b < kBucketCount; ++b) {
    // 3755 is 39 * 94 + 89, the cell D7FA, to which GB2312 assigns no character. It has no prefix
    // that could be turned back into a bucket number.
    if (b == kDelimiterBucket) continue;
    EXPECT_EQ(CDictionary::BucketOf(CDictionary::BucketPrefix(b).c_str()), b);
  }
  EXPECT_EQ(CDictionary::BucketPrefix(kDelimiterBucket), "");
}

TEST_F(DictionaryTest, ReadsBucketsAndEntriesInFileOrder) {
  EXPECT_TRUE(dict_.loaded());
  ASSERT_EQ(dict_.Bucket(kZhong).size(), 6u);
  // Index 3 is the second 国, the one with ns: a word with two tags is two entries, not one entry
  // with a list.
  EXPECT_EQ(dict_.Bucket(kZhong)[3].text, "国");
  EXPECT_EQ(dict_.Bucket(kZhong)[3].tag, kTagNs);
  EXPECT_EQ(dict_.Bucket(kZhong)[3].frequency, 50);
  EXPECT_TRUE(dict_.Bucket(5).empty());
  EXPECT_EQ(dict_.Bucket(0)[0].text, "");
  ASSERT_EQ(dict_.Bucket(6767).size(), 1u);
  // After Clear a bucket can still be asked for and is empty, so a caller need not test loaded()
  // first.
  dict_.Clear();
  EXPECT_FALSE(dict_.loaded());
  EXPECT_TRUE(dict_.Bucket(kZhong).empty());
  dict_.Clear();  // clearing twice is harmless
}

TEST_F(DictionaryTest, ContainsWordAndWordFrequency) {
  // With tag -1 the first entry of the word answers, the one with the smallest handle: 中国 gives 20
  // from n, not 50 from ns and not the sum 70.
  struct Case {
    const char* word;
    int tag;
    bool contains;
    int frequency;
  } cases[] = {
      {"中", -1, true, 7},          // one character: empty stored text
      {"中", kTagN, true, 30},
      {"中", kTagV, false, 0},      // stored, but not with this tag
      {"中国", -1, true, 20},       // the smaller tag handle
      {"中国", kTagNs, true, 50},
      {"中国", kTagNr, false, 0},
      {"中国人", -1, true, 5},
      {"中间", kF, true, 9},
      {"中国人民", -1, false, 0},
      {"中人", -1, false, 0},
      {"啊", -1, true, 10},
      {"齄", kTagN, true, 1},
      {"，", -1, true, 300},        // delimiter bucket, looked up whole
      {"(", kTagW, true, 100},
      {"。", -1, true, 200},
      {"；", -1, false, 0},
      {"中国 ", -1, true, 20},      // trailing space trimmed
      {" 中国", -1, false, 0},      // leading space: never located
      {"a", -1, false, 0},
      {"0", -1, false, 0},
      {"０", -1, false, 0},
      {"Ａ", -1, false, 0},
      {"①", -1, false, 0},
      {"", -1, false, 0},
      {"   ", -1, false, 0},
      {"\xD6\x40", -1, false, 0},   // GBK extension character
      {"\xD6", -1, false, 0},       // lead byte alone
  };
  for (const Case& c : cases) {
    char buffer[kMaxWordBytes];
    // The word is copied anew for each call because a lookup changes the buffer. With a leading
    // space 中国 is not found, yet the buffer is left as 中国, which a second lookup would find.
    std::strcpy(buffer, c.word);
    EXPECT_EQ(dict_.ContainsWord(buffer, c.tag), c.contains) << c.word;
    std::strcpy(buffer, c.word);
    EXPECT_EQ(dict_.WordFrequency(buffer, c.tag), c.frequency) << c.word;
  }
}

TEST_F(DictionaryTest, LookupsTrimTheCallersBuffer) {
  // Spaces go from both ends even when the lookup fails, while a space inside the text stays. The
  // buffer must therefore be writable, and a caller that needs the original text has to keep a
  // copy.
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"中国 ", "中国"},  {" 中国", "中国"}, {"  中国  ", "中国"},
      {"   ", ""},        {"中 国", "中 国"}, {"，", "，"},
  };
  for (const Case& c : cases) {
    char buffer[kMaxWordBytes];
    std::strcpy(buffer, c.before);
    dict_.ContainsWord(buffer, -1);
    EXPECT_STREQ(buffer, c.after) << "ContainsWord '" << c.before << "'";
    std::strcpy(buffer, c.before);
    char word[kMaxWordBytes];
    int tag = 0;
    dict_.FirstWordWithPrefix(buffer, word, &tag);
    EXPECT_STREQ(buffer, c.after) << "FirstWordWithPrefix '" << c.before << "'";
  }
}

TEST_F(DictionaryTest, ListTagsInStoredOrderUpToCapacity) {
  int tags[20];
  int frequencies[20];
  int count = -1;
  char word[kMaxWordBytes] = "中国";
  ASSERT_TRUE(dict_.ListTags(word, tags, frequencies, 20, &count));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(tags[0], kTagN);
  EXPECT_EQ(frequencies[0], 20);
  EXPECT_EQ(tags[1], kTagNs);
  EXPECT_EQ(frequencies[1], 50);

  std::strcpy(word, "中国");
  // A capacity of 1 cuts the list without an error: the call still returns true, so a count equal
  // to the capacity may mean that further tags were left out.
  ASSERT_TRUE(dict_.ListTags(word, tags, frequencies, 1, &count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(tags[0], kTagN);

  std::strcpy(word, "中国人民");
  EXPECT_FALSE(dict_.ListTags(word, tags, frequencies, 20, &count));
  EXPECT_EQ(count, 0);
  std::strcpy(word, "abc");
  // Set to 7 so that the 0 checked below must come from the call, although abc belongs to no
  // bucket.
  count = 7;
  EXPECT_FALSE(dict_.ListTags(word, tags, frequencies, 20, &count));
  EXPECT_EQ(count, 0);
}

TEST_F(DictionaryTest, FirstWordWithPrefix) {
  // The smallest entry that begins with the query is returned. 中 gets its own entry with tag a,
  // since the empty stored text comes before any other. 中国人民 finds nothing although 中国人 is stored:
  // the entry must begin with the query, not the other way round.
  struct Case {
    const char* text;
    bool found;
    const char* word;
    int tag;
  } cases[] = {
      {"中", true, "中", kA},        // the bucket's smallest word
      {"中国", true, "中国", kTagN},
      {"中国人", true, "中国人", kTagN},
      {"中间", true, "中间", kF},
      {"中国人民", false, "", -1},   // located, no word begins with it
      {"中华", false, "", -1},
      {"齄", true, "齄", kTagN},
      {"，", true, "，", kTagW},     // delimiter bucket: nothing kept
      {"；", false, "", -1},
  };
  for (const Case& c : cases) {
    char text[kMaxWordBytes];
    std::strcpy(text, c.text);
    // Junk values show what the call writes. A text that has a bucket but no match empties the
    // word and sets the tag to -1.
    char word[kMaxWordBytes] = "junk";
    int tag = 99;
    EXPECT_EQ(dict_.FirstWordWithPrefix(text, word, &tag), c.found) << c.text;
    EXPECT_STREQ(word, c.word) << c.text;
    EXPECT_EQ(tag, c.tag) << c.text;
  }
  // A text that cannot be located leaves the word as it was.
  char text[kMaxWordBytes] = "abc";
  char word[kMaxWordBytes] = "keep";
  int tag = 99;
  EXPECT_FALSE(dict_.FirstWordWithPrefix(text, word, &tag));
  EXPECT_STREQ(word, "keep");
  // The tag is reset even here, so -1 alone does not tell whether the word buffer was written.
  EXPECT_EQ(tag, -1);
}

TEST_F(DictionaryTest, StoredTextOfHundredBytesIsNotLocated) {
  // 99 bytes fit a word buffer, a longer stored text is never searched.
  std::string text = "，" + std::string(97, 'a');
  char buffer[200];
  std::strcpy(buffer, text.c_str());
  char word[kMaxWordBytes];
  int tag;
  EXPECT_FALSE(dict_.FirstWordWithPrefix(buffer, word, &tag));
  // The emptied word is the visible sign that the search ran; both calls return false, so the
  // return value cannot tell the two cases apart.
  EXPECT_STREQ(word, "");  // located: the word is emptied
  text += "a";
  std::strcpy(buffer, text.c_str());
  std::strcpy(word, "keep");
  EXPECT_FALSE(dict_.FirstWordWithPrefix(buffer, word, &tag));
  EXPECT_STREQ(word, "keep");  // not located
}

// FirstWordWithPrefix and the tag searches against a plain scan, on buckets
// of every size from 0 to 40 built from a few characters, so that the binary
// search ends at every kind of position.
TEST(DictionarySearchTest, AgreesWithALinearScan) {
  TempDir dir;
  // '!' takes one byte and the others two, so texts with the same number of characters can differ
  // in length and the comparison has to work on bytes.
  const std::vector<std::string> alphabet = {"国", "人", "民", "!"};
  // A fixed seed with plain remainders, not a library distribution whose results may vary, gives
  // the same buckets on each platform, so a failure can be repeated.
  std::mt19937 random(7);
  for (int size = 0; size <= 40; ++size) {
    std::vector<WordRecord> words;
    std::vector<std::pair<std::string, int>> stored;
    while (static_cast<int>(words.size()) < size) {
      std::string text;
      // Lengths 0 to 3 over four characters make 1 + 4 + 16 + 64 = 85 texts, and with five tags
      // 425 possible entries. That leaves enough for 40 distinct ones, so the retry on duplicates
      // comes to an end.
      int length = random() % 4;
      for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
      int tag = static_cast<int>(random() % 5) - 1;  // -1 is a tag here too
      auto entry = std::make_pair(text, tag);
      // Duplicates are skipped because WriteDictionary rejects a word repeated with the same tag.
      if (std::find(stored.begin(), stored.end(), entry) != stored.end()) continue;
      stored.push_back(entry);
      // The frequency numbers the entries from 1, so an equal frequency below identifies one
      // entry, and 0 is left to mean not found.
      words.push_back({"中" + text, tag, static_cast<int>(words.size()) + 1});
    }
    std::string path = dir.File("d" + std::to_string(size) + ".dct");
    std::string error;
    ASSERT_TRUE(WriteDictionary(words, path, &error)) << error;
    CDictionary dict;
    ASSERT_TRUE(dict.Load(path, &error)) << error;
    const DictBucket bucket = dict.Bucket(kZhong);
    ASSERT_EQ(bucket.size(), static_cast<std::size_t>(size));
    // Strict order by text and then tag is what makes the first match of the scans below the
    // smallest one. Starting at 1 also covers the empty bucket.
    for (std::size_t i = 1; i < bucket.size(); ++i) {
      ASSERT_TRUE(bucket[i - 1].text < bucket[i].text ||
                  (bucket[i - 1].text == bucket[i].text &&
                   bucket[i - 1].tag < bucket[i].tag));
    }
    // Every query of up to three characters of the alphabet plus one other.
    std::vector<std::string> queries = {""};
    for (int round = 0; round < 3; ++round) {
      // n is taken before the vector grows, so a round extends only the queries present at its
      // start. The count goes from 1 to 6, 36 and 216, with some queries repeated. 间 occurs in no
      // stored text, which adds queries that must miss.
      std::size_t n = queries.size();
      for (std::size_t q = 0; q < n; ++q) {
        for (const std::string& c : alphabet) queries.push_back(queries[q] + c);
        queries.push_back(queries[q] + "间");
      }
    }
    for (const std::string& query : queries) {
      std::optional<DictEntry> first;
      for (const DictEntry& e : bucket) {
        // compare looks at no more bytes than the entry has, so an entry shorter than the query is
        // simply unequal.
        if (e.text.compare(0, query.size(), query) == 0) {
          first = e;
          break;
        }
      }
      char text[kMaxWordBytes];
      std::strcpy(text, ("中" + query).c_str());
      char word[kMaxWordBytes];
      int tag;
      bool found = dict.FirstWordWithPrefix(text, word, &tag);
      ASSERT_EQ(found, first.has_value()) << size << " " << query;
      // Word and tag are compared only on a hit; what a miss leaves in them is covered by the
      // FirstWordWithPrefix tests.
      if (first.has_value()) {
        EXPECT_EQ(std::string(word), "中" + std::string(first->text));
        EXPECT_EQ(tag, first->tag);
      }
      // As a query -1 means any tag, but here it is also stored as a tag. The two readings agree,
      // because -1 sorts first among entries with the same text and is thus the first match
      // anyway.
      for (int t = -1; t <= 3; ++t) {
        int frequency = 0;
        for (const DictEntry& e : bucket) {
          if (e.text == query && (t == -1 || e.tag == t)) {
            frequency = e.frequency;
            break;
          }
        }
        std::strcpy(text, ("中" + query).c_str());
        ASSERT_EQ(dict.WordFrequency(text, t), frequency)
            << size << " " << query << " " << t;
      }
    }
  }
}

TEST(DictionaryWriterTest, WritesTheSameBytesAsTheHandMadeFile) {
  TempDir dir;
  // Given in no particular order; the writer sorts them.
  std::vector<WordRecord> words = {
      {"，", kTagW, 300},   {"中国人", kTagN, 5}, {"齄", kTagN, 1},
      {"中国", kTagNs, 50}, {"(", kTagW, 100},    {"中", kTagN, 30},
      {"啊", TagHandle('e'), 10}, {"中间", kF, 9}, {"中国", kTagN, 20},
      {"。", kTagW, 200},   {"中", kA, 7},
  };
  std::string error;
  std::string path = dir.File("out.dct");
  ASSERT_TRUE(WriteDictionary(words, path, &error)) << error;
  // Comparing whole files covers the order of the buckets, the sorting inside them, the dropped
  // first character and the zero counts of the empty buckets at once.
  EXPECT_EQ(ReadFile(path), SampleImage(0));
}

TEST(DictionaryWriterTest, RejectsWordsItCannotStore) {
  TempDir dir;
  struct Case {
    std::vector<WordRecord> words;
    const char* message;
  } cases[] = {
      {{{"中", 1, 1}, {"abc", 1, 1}}, "line 20: the word 'abc' does not begin"},
      {{{"中", 1, 1}, {"", 1, 1}}, "line 20: the word '' does not begin"},
      {{{"中", 1, 1}, {"０", 1, 1}}, "line 20"},
      {{{"中", 1, 1}, {"中" + std::string(98, 'a'), 1, 1}}, "100 bytes, more than 99"},
      {{{"中", 1, 1}, {"中", 1, 2}}, "line 20: the word '中' with tag 1 repeats line 10"},
      {{{"中", 1, 1}, {std::string("中\0a", 4), 1, 1}}, "line 20"},
  };
  std::vector<int> lines = {10, 20};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(WriteDictionary(c.words, dir.File("x.dct"), &error, &lines))
        << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_NE(error.find("x.dct"), std::string::npos) << error;
  }
  // 99 bytes is the longest word.
  std::string error;
  EXPECT_TRUE(WriteDictionary({{"中" + std::string(97, 'a'), 1, 1}},
                              dir.File("y.dct"), &error))
      << error;
  // Without line numbers the word is counted from 1.
  EXPECT_FALSE(WriteDictionary({{"中", 1, 1}, {"x", 1, 1}}, dir.File("z.dct"),
                               &error));
  EXPECT_NE(error.find("word 2:"), std::string::npos) << error;
  // With no words there is nothing to reject, so this failure comes from creating the file.
  EXPECT_FALSE(WriteDictionary({}, dir.path() + "/no/such/dir/a.dct", &error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

TEST(DictionaryFileTest, ReadFromClosesTheStream) {
  TempDir dir;
  std::string path = dir.Write("a.dct", SampleImage());
  CDictionary dict;
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  // There is no fclose here: ReadFrom takes the stream over, and closing it a second time would be
  // undefined behaviour.
  EXPECT_TRUE(dict.ReadFrom(stream));
  char word[kMaxWordBytes] = "中国";
  EXPECT_EQ(dict.WordFrequency(word, kTagNs), 50);
  std::string error;
  // A null stream counts as a failed read, and the dictionary loaded just before is dropped, not
  // kept.
  EXPECT_FALSE(dict.ReadFrom(nullptr, &error));
  EXPECT_FALSE(dict.loaded());
}

std::string Truncated(std::size_t size) { return SampleImage().substr(0, size); }

// Byte offsets in SampleImage(): bucket 0's count at 0, its entry at 4..15.
TEST(DictionaryFileTest, RejectsMalformedFiles) {
  TempDir dir;
  const std::string full = SampleImage();
  // 98 stored letters become 100 bytes with the bucket's two-byte character in front: the limit of
  // 99 applies to the whole word, not to the stored text.
  std::map<int, Bytes> longWord;
  longWord[0].Entry(1, std::string(98, 'a'), 1);
  // In 'cut in an entry' a count of 2 needs at least 2 * 12 bytes and 29 follow, so the count
  // passes; the first entry takes 12 + 12 bytes and the second breaks off at 33. Cutting at 10
  // leaves 6 bytes for an entry of at least 12, so the count itself is refused. Bucket 5 lies at
  // 32, after 16 bytes for bucket 0 and four empty counts. Of 40000 zeros, 6768 empty buckets use
  // 27072, which leaves 12928.
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty", "", "ends at byte offset 0 while reading the entry count of "
                    "bucket 0"},
      {"short count", std::string("\x01\x00", 2), "ends at byte offset 2"},
      {"cut in a count's entries", Truncated(10),
       "bucket 0 at byte offset 0 claims 1 entries, more than the file can "
       "hold: it ends at byte offset 10"},
      {"cut in an entry", Bytes().Int(2).Entry(1, "国国国国国国", 1).Text("12345").str(),
       "ends at byte offset 33 inside entry 1 of bucket 0"},
      {"cut in a later count", Truncated(20), "ends at byte offset 20 while "
                                              "reading the entry count of bucket 2"},
      {"cut before the end", full.substr(0, full.size() - 16),
       "entry count of bucket 6767"},
      {"huge count", Bytes().Int(1 << 30).Int(0).str(),
       "bucket 0 at byte offset 0 claims 1073741824 entries"},
      {"negative length", Bytes().Int(1).Int(5).Int(-2).Int(1).Empty(6767).str(),
       "negative text length -2 at byte offset 8"},
      {"text past the end", Bytes().Int(1).Int(5).Int(2000000000).Int(1).Text("ab").str(),
       "text of 2000000000 bytes at byte offset 16"},
      {"word too long", DctImage(longWord, {{0, 1}}), "longer than 99 bytes"},
      // What the format cannot hold: a negative count, bytes after the last
      // bucket (a file of all 0xFF bytes, or of all zeros longer than an
      // empty dictionary, is one of these).
      {"negative count", SampleImage(-3),
       "negative entry count -3 for bucket 5 at byte offset 32"},
      {"bytes after the last bucket", full + "trailing",
       "8 bytes after the last bucket"},
      {"all 0xFF", std::string(40000, '\xFF'),
       "negative entry count -1 for bucket 0 at byte offset 0"},
      {"all zeros", std::string(40000, '\0'),
       "12928 bytes after the last bucket"},
  };
  for (const Case& c : cases) {
    CDictionary dict;
    // Loading a good file first makes the checks for an empty dictionary below meaningful.
    ASSERT_TRUE(dict.Load(dir.Write("good.dct", full)));
    std::string path = dir.Write(std::string(c.name) + ".dct", c.bytes);
    std::string error;
    EXPECT_FALSE(dict.Load(path, &error)) << c.name;
    // rfind with position 0 can match only at the start, so the path must be the prefix of the
    // message.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    // The dictionary is left empty.
    EXPECT_FALSE(dict.loaded());
    char word[kMaxWordBytes] = "中国";
    EXPECT_FALSE(dict.ContainsWord(word, -1)) << c.name;
  }
}

TEST(DictionaryFileTest, MissingFileAndDirectory) {
  TempDir dir;
  CDictionary dict;
  std::string error;
  EXPECT_FALSE(dict.Load(dir.File("missing.dct"), &error));
  EXPECT_NE(error.find("missing.dct: cannot open"), std::string::npos) << error;
  EXPECT_FALSE(dict.Load(dir.path(), &error));
  EXPECT_EQ(error, dir.path() + ": is a directory");
  // A directory stream handed to ReadFrom directly.
  std::FILE* stream = std::fopen(dir.path().c_str(), "rb");
  // Whether fopen accepts a directory depends on the platform; on Linux it opens for reading and
  // the reads fail. Where it returns null there is nothing to check. The message carries no path,
  // as ReadFrom is given only the stream.
  if (stream != nullptr) {
    EXPECT_FALSE(dict.ReadFrom(stream, &error));
    EXPECT_EQ(error, "is a directory");
  }
}

}  // namespace
}  // namespace veldra
