/*
 * Checks the path of a user's own words from file text to searchable entries. The parsing tests
 * hand bytes to ParseUserDictionary, nearly always through Parse, and look at the words and
 * line-numbered problems that come back; the AddWords tests feed DictWord lists straight into a
 * CDictionary and look them up again. Encoding runs through all of it: U8 literals are UTF-8 input
 * or message text, while plain Chinese literals have to be GBK bytes at run time, since they serve
 * as GBK files, as the expected parsed words and as dictionary words.
 */
#include "engine/lexicon/user_dict.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/lexicon/dictionary.h"
#include "gtest/gtest.h"
#include "tests/common/utf8_literal.h"

namespace veldra {
namespace {

using test::U8;

// The tags Parse allows. The bad-tag cases depend on this list: "zz" is refused because it is
// absent here, not because of its form.
const std::vector<int> kTags = {kTagN, kTagV, kTagNz};

struct Parsed {
  bool ok = false;
  std::vector<DictWord> words;
  std::vector<UserDictProblem> problems;
};

// Passes kTags on each call, so a test that needs another tag list has to call ParseUserDictionary
// itself.
Parsed Parse(const std::string& bytes,
             TextEncoding encoding = TextEncoding::Utf8) {
  Parsed p;
  p.ok = ParseUserDictionary(bytes, encoding, kTags, &p.words, &p.problems);
  return p;
}

TEST(UserDictTest, GoodLines) {
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    // Expected words are plain literals even where the input is UTF-8, so these cases also check
    // the conversion to GBK.
    std::vector<DictWord> words;
  };
  // What a line with no frequency field gets. A written 0 is a value of its own and must not turn
  // into this default.
  const int d = kDefaultUserWordFrequency;
  const std::vector<Case> cases = {
      {"word only", U8(u8"云芯\n"), TextEncoding::Utf8, {{"云芯", kTagN, d}}},
      {"frequency", U8(u8"云芯 300"), TextEncoding::Utf8,
       {{"云芯", kTagN, 300}}},
      {"frequency and tag", U8(u8"云芯\t0\tv\r\n"), TextEncoding::Utf8,
       {{"云芯", kTagV, 0}}},
      {"largest frequency", U8(u8"云芯 1000000 nz"), TextEncoding::Utf8,
       {{"云芯", kTagNz, 1000000}}},
      {"comments and blank lines",
       U8(u8"# words of the lab\n\n   \n  云芯  7  # a comment\n#星链\n"),
       TextEncoding::Utf8,
       {{"云芯", kTagN, 7}}},
      {"byte order mark", U8(u8"\uFEFF云芯 5\n星链\n"), TextEncoding::Utf8,
       {{"云芯", kTagN, 5}, {"星链", kTagN, d}}},
      {"digits and Latin letters", U8(u8"云芯X1 9\n"), TextEncoding::Utf8,
       {{"云芯X1", kTagN, 9}}},
      {"full-width letters", U8(u8"卡拉ＯＫ\n"), TextEncoding::Utf8,
       {{"卡拉ＯＫ", kTagN, d}}},
      {"GBK file", "云芯 12 v\n星链\n", TextEncoding::Gbk,
       {{"云芯", kTagV, 12}, {"星链", kTagN, d}}},
      {"repeated words are all passed on in order",
       U8(u8"云芯 1\n云芯 2\n"), TextEncoding::Utf8,
       {{"云芯", kTagN, 1}, {"云芯", kTagN, 2}}},
      {"empty file", "", TextEncoding::Utf8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed p = Parse(c.bytes, c.encoding);
    EXPECT_TRUE(p.ok);
    // Problems are printed before the word count is asserted, so a case that fails shows the
    // parser's own reason and not just a wrong size.
    for (const UserDictProblem& problem : p.problems) {
      ADD_FAILURE() << problem.line << ": " << problem.message;
    }
    // Has to stop the test on a mismatch, because the loop below indexes p.words by the expected
    // size.
    ASSERT_EQ(p.words.size(), c.words.size());
    for (size_t i = 0; i < c.words.size(); ++i) {
      EXPECT_EQ(p.words[i].word, c.words[i].word);
      EXPECT_EQ(p.words[i].tag, c.words[i].tag);
      EXPECT_EQ(p.words[i].frequency, c.words[i].frequency);
    }
  }
}

TEST(UserDictTest, BadLinesAreNamedByLine) {
  struct Case {
    const char* name;
    // Given without a newline; the loop below puts it between good lines. Lines with a zero byte
    // are built with an explicit length, as a string made from a bare literal would end at that
    // byte.
    std::string line;
    TextEncoding encoding;
    std::string says;  // part of the message, UTF-8
  };
  // Limits are probed one step past the edge where possible: 云芯 is 4 bytes in GBK, and 96 more
  // make 100 against the 99 in the message; 1000001 is one above the largest frequency, which
  // GoodLines accepts.
  const std::vector<Case> cases = {
      {"word too long", U8(u8"云芯") + std::string(96, 'x'),
       TextEncoding::Utf8, "at most 99"},
      {"frequency not a number", U8(u8"云芯 many"), TextEncoding::Utf8,
       "not a whole number"},
      {"frequency with a fraction", U8(u8"云芯 1.5"), TextEncoding::Utf8,
       "not a whole number"},
      {"negative frequency", U8(u8"云芯 -3"), TextEncoding::Utf8,
       "negative"},
      {"frequency too large", U8(u8"云芯 1000001"), TextEncoding::Utf8,
       "from 0 to 1000000"},
      {"unknown tag", U8(u8"云芯 5 zz"), TextEncoding::Utf8, "unknown tag 'zz'"},
      // Fields are quoted in UTF-8 whatever the file's encoding.
      {"Chinese frequency", U8(u8"云芯 很多"), TextEncoding::Utf8,
       U8(u8"frequency '很多'")},
      {"Chinese tag", U8(u8"云芯 5 名词"), TextEncoding::Utf8,
       U8(u8"unknown tag '名词'")},
      {"Chinese frequency in GBK", "云芯 很多", TextEncoding::Gbk,
       U8(u8"frequency '很多'")},
      {"tag that is a number", U8(u8"云芯 5 110"), TextEncoding::Utf8,
       "unknown tag"},
      {"character GBK cannot hold", U8(u8"云\U0001F600芯"),
       TextEncoding::Utf8, "U+1F600"},
      {"not UTF-8", "\xD4\xC6\xD0\xBE 5", TextEncoding::Utf8,
       "not valid UTF-8"},
      {"not GBK", "\xD4\xC6\xFF 5", TextEncoding::Gbk, "not valid GBK"},
      {"Latin first", "iPhone", TextEncoding::Utf8,
       "does not begin with a Chinese character"},
      {"punctuation first", U8(u8"《云芯》"), TextEncoding::Utf8,
       "does not begin with a Chinese character"},
      {"class word", U8(u8"未##数"), TextEncoding::Utf8, "##"},
      {"zero byte", U8(u8"云芯") + std::string(1, '\0') + "x 5",
       TextEncoding::Utf8, "zero byte"},
      {"zero byte in GBK", std::string("\xD4\xC6\0\xD0\xBE", 5),
       TextEncoding::Gbk, "zero byte"},
      {"four fields", U8(u8"云芯 5 n extra"), TextEncoding::Utf8,
       "4 fields"},
      // Punctuation and spaces inside a word: it could never be found.
      {"full-width comma", U8(u8"云芯，智算"), TextEncoding::Utf8,
       U8(u8"holds '，'")},
      {"ideographic space", U8(u8"云芯\u3000智算 5"), TextEncoding::Utf8,
       U8(u8"holds '\u3000'")},
      {"ASCII punctuation", U8(u8"云芯;X"), TextEncoding::Utf8, "holds ';'"},
      {"control character", U8(u8"云芯\x01X"), TextEncoding::Utf8,
       "a control character"},
      {"punctuation in GBK", "云芯、智算", TextEncoding::Gbk,
       U8(u8"holds '、'")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must be in the case's own encoding, or the good lines could add problems and break the count
    // of one.
    const std::string good =
        c.encoding == TextEncoding::Utf8 ? U8(u8"星链 4\n") : "星链 4\n";
    const Parsed p = Parse("# header\n" + good + c.line + "\n" + good,
                           c.encoding);
    EXPECT_FALSE(p.ok);
    ASSERT_EQ(p.problems.size(), 1u);
    EXPECT_EQ(p.problems[0].line, 3);
    EXPECT_NE(p.problems[0].message.find(c.says), std::string::npos)
        << p.problems[0].message;
    // The good lines around it are still read, so every bad line of a file
    // is found in one pass.
    EXPECT_EQ(p.words.size(), 2u);
  }
}

// The text is 60 云 followed by 10 芯, tried as an overlong word and as a frequency that is no
// number. A quote cut after character 61 or later would let a 芯 through, and 云 right before the
// dots shows that the cut falls between whole characters.
TEST(UserDictTest, MessagesQuoteAtMostSixtyCharacters) {
  std::string word;
  for (int i = 0; i < 70; ++i) word += i < 60 ? U8(u8"云") : U8(u8"芯");
  for (const std::string& line : {word, U8(u8"星链 ") + word}) {
    SCOPED_TRACE(line.size());
    const Parsed p = Parse(line);
    ASSERT_EQ(p.problems.size(), 1u);
    const std::string& message = p.problems[0].message;
    EXPECT_NE(message.find(U8(u8"云") + "..."), std::string::npos) << message;
    EXPECT_EQ(message.find(U8(u8"芯")), std::string::npos) << message;
  }
}

TEST(UserDictTest, AUtf8FileReadAsGbkIsRefusedWhole) {
  for (const std::string& bytes :
       {U8(u8"云芯 5 n\n星链\n"), U8(u8"\uFEFF云芯\n")}) {
    const Parsed p = Parse(bytes, TextEncoding::Gbk);
    EXPECT_FALSE(p.ok);
    EXPECT_TRUE(p.words.empty());
    ASSERT_EQ(p.problems.size(), 1u);
    EXPECT_EQ(p.problems[0].line, 0);
    EXPECT_NE(p.problems[0].message.find("is UTF-8 text"), std::string::npos);
  }
  // ASCII and GBK text read as GBK are not taken for UTF-8.
  const Parsed ascii = Parse("abc\n", TextEncoding::Gbk);
  // Pure ASCII is valid UTF-8 as well, so validity alone must not trigger the refusal; the line
  // gets its ordinary problem instead.
  ASSERT_EQ(ascii.problems.size(), 1u);
  EXPECT_NE(ascii.problems[0].message.find("does not begin"),
            std::string::npos);
  EXPECT_TRUE(Parse("云芯 5 n\n星链\n", TextEncoding::Gbk).ok);
}

TEST(UserDictTest, EveryBadLineIsReported) {
  const Parsed p = Parse(U8(u8"云芯 x\n星链\niPhone\n智算 -1 n\n"));
  ASSERT_EQ(p.problems.size(), 3u);
  EXPECT_EQ(p.problems[0].line, 1);
  EXPECT_EQ(p.problems[1].line, 3);
  EXPECT_EQ(p.problems[2].line, 4);
}

// An empty tag list means no restriction to known tags: "qq", which is not in kTags, is accepted
// and becomes the handle of its two letters.
TEST(UserDictTest, AnyLetterTagWithoutATagList) {
  std::vector<DictWord> words;
  std::vector<UserDictProblem> problems;
  EXPECT_TRUE(ParseUserDictionary("云芯 5 qq\n", TextEncoding::Gbk, {},
                                  &words, &problems));
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].tag, TagHandle('q', 'q'));
}

TEST(DictionaryAddWordsTest, AddsUpdatesAndKeepsTheBucketsSearchable) {
  CDictionary dict;
  dict.AddWords({{"中国", kTagNs, 10}, {"中", TagHandle('f'), 5}});
  dict.AddWords({
      {"中文", kTagN, 7},
      {"中国", kTagNs, 20},   // updates the stored entry
      {"中国人", kTagN, 1},
      {"中文", kTagN, 9},     // the last of a word and tag counts
      {"中国", kTagN, 3},     // another tag is another entry
      {"abc", kTagN, 1},      // no bucket: skipped
  });
  // Filled again before each lookup, so no check relies on WordFrequency leaving its buffer
  // unchanged.
  char word[kMaxWordBytes];
  std::strcpy(word, "中国");
  EXPECT_EQ(dict.WordFrequency(word, kTagNs), 20);
  std::strcpy(word, "中国");
  EXPECT_EQ(dict.WordFrequency(word, kTagN), 3);
  std::strcpy(word, "中文");
  EXPECT_EQ(dict.WordFrequency(word, kTagN), 9);
  std::strcpy(word, "中");
  EXPECT_EQ(dict.WordFrequency(word, TagHandle('f')), 5);
  const DictBucket bucket = dict.Bucket(CDictionary::BucketOf("中"));
  // Five entries remain: 中/f, 中国/n, 中国/ns, 中国人/n and 中文/n. The updates of 中国/ns and 中文/n replaced
  // a frequency without adding an entry.
  ASSERT_EQ(bucket.size(), 5u);
  for (size_t i = 1; i < bucket.size(); ++i) {
    // Order is by text, then by tag. The comparison is strict, so a second entry with the same
    // word and tag would fail here too.
    const bool ordered =
        bucket[i - 1].text < bucket[i].text ||
        (bucket[i - 1].text == bucket[i].text &&
         bucket[i - 1].tag < bucket[i].tag);
    EXPECT_TRUE(ordered) << i;
  }
  char text[kMaxWordBytes];
  char found[kMaxWordBytes];
  int tag = 0;
  std::strcpy(text, "中国");
  // 中国人 shares the prefix, but the shorter word sorts before it and must be the one found.
  ASSERT_TRUE(dict.FirstWordWithPrefix(text, found, &tag));
  EXPECT_STREQ(found, "中国");
}

// The words arrive in numeric order, which is not text order (中10 sorts before 中2), so AddWords
// has to sort a large batch itself for the lookups to work.
TEST(DictionaryAddWordsTest, ManyWordsInOneBucket) {
  CDictionary dict;
  std::vector<DictWord> words;
  for (int i = 0; i < 20000; ++i) {
    // The frequency repeats the number in the word, so a lookup that lands on a neighbouring entry
    // shows up as a wrong value.
    words.push_back({"中" + std::to_string(i), kTagN, i});
  }
  EXPECT_EQ(dict.AddWords(words), 20000);
  char word[kMaxWordBytes];
  for (int i : {0, 1, 9999, 19999}) {
    std::snprintf(word, sizeof(word), "中%d", i);
    EXPECT_EQ(dict.WordFrequency(word, kTagN), i) << i;
  }
}

}  // namespace
}  // namespace veldra
