/*
 * Checks how CStopWords parses a stop word file and answers membership queries. Each test passes
 * its text to ReadFrom, which puts it in a temporary file for ReadStopWords, and then looks at the
 * size and the members. Expected sizes include four fixed line-break entries that are present
 * after any successful read.
 */
#include "engine/facade/stop_words.h"

#include <cstdio>
#include <memory>
#include <string>

#include "gtest/gtest.h"

namespace veldra {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads `content` as stopwords.txt into `words`.
bool ReadFrom(const std::string& content, CStopWords* words) {
  std::unique_ptr<std::FILE, FileCloser> f(std::tmpfile());
  EXPECT_NE(f, nullptr);
  std::fwrite(content.data(), 1, content.size(), f.get());
  // The stream stands at its end after the write, and C requires repositioning before an update
  // stream switches from writing to reading.
  std::rewind(f.get());
  return words->ReadStopWords(f.get());
}

TEST(StopWordsTest, WordsSeparatedByAnyWhiteSpaceAndTheFixedEntries) {
  CStopWords words;
  ASSERT_TRUE(ReadFrom("的 了\r\n是\n", &words));
  // Three words from the text plus the four fixed entries.
  EXPECT_EQ(words.size(), 7u);
  for (const char* w : {"的", "了", "是", "\r\n", " \r\n", "\n", " \n"}) {
    EXPECT_TRUE(words.Contains(w)) << w;
  }
  for (const char* w : {"", " ", "\r", "的 ", "的了", "是\n"}) {
    EXPECT_FALSE(words.Contains(w)) << w;
  }
}

TEST(StopWordsTest, LayoutsOfTheFile) {
  const struct {
    const char* content;
    size_t size;  // the four fixed entries included
    const char* member;
  } kCases[] = {
      {"", 4, "\n"},
      {" \t\r\n\v\f", 4, " \n"},
      {"the", 5, "the"},                    // no line break after the last word
      {"\t\tthe\f\vthe \r\nthe", 5, "the"},  // duplicates are one member
      {"啊\n\n\n哎呀\n", 6, "哎呀"},
  };
  for (const auto& c : kCases) {
    CStopWords words;
    ASSERT_TRUE(ReadFrom(c.content, &words));
    EXPECT_EQ(words.size(), c.size) << c.content;
    EXPECT_TRUE(words.Contains(c.member)) << c.content;
  }
}

TEST(StopWordsTest, MembershipIsExactBytes) {
  CStopWords words;
  ASSERT_TRUE(ReadFrom("the\n", &words));
  EXPECT_TRUE(words.Contains("the"));
  EXPECT_FALSE(words.Contains("The"));
  EXPECT_FALSE(words.Contains("the "));
  EXPECT_FALSE(words.Contains("th"));
}

TEST(StopWordsTest, WordsLongerThanTheReadBufferAreSkippedNotCut) {
  const std::string longest(kMaxStopWordBytes, 'a');
  const std::string tooLong(kMaxStopWordBytes + 1, 'b');
  CStopWords words;
  // A word of exactly kMaxStopWordBytes is kept and one byte more drops the whole word. Reading
  // then resumes at the next word, so the size is 4 fixed entries + longest + "after" = 6.
  ASSERT_TRUE(ReadFrom(longest + "\n" + tooLong + " after\n", &words));
  EXPECT_TRUE(words.Contains(longest));
  EXPECT_FALSE(words.Contains(tooLong));
  EXPECT_FALSE(words.Contains(tooLong.substr(0, kMaxStopWordBytes)));
  EXPECT_FALSE(words.Contains("b"));
  EXPECT_TRUE(words.Contains("after"));
  EXPECT_EQ(words.size(), 6u);
}

TEST(StopWordsTest, ClearEmptiesTheSet) {
  CStopWords words;
  ASSERT_TRUE(ReadFrom("的\n", &words));
  words.Clear();
  EXPECT_EQ(words.size(), 0u);
  EXPECT_FALSE(words.Contains("的"));
  // The fixed entries go too; a cleared set differs from one read from an empty file, which has
  // four.
  EXPECT_FALSE(words.Contains("\n"));
}

}  // namespace
}  // namespace veldra
