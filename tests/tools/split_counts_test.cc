// How the trainer counts the words the corpus writes split, and the table
// it writes for the joint decision.
#include "tools/trainer/split_counts.h"

#include <string>
#include <vector>

#include "engine/lexicon/split_words.h"
#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"

namespace veldra {
namespace {

CorpusParagraph Paragraph(std::initializer_list<const char*> words) {
  CorpusParagraph p;
  for (const char* w : words) {
    CorpusToken token;
    token.word = w;
    token.tag = TagHandle('n');
    p.tokens.push_back(token);
  }
  return p;
}

Sentence Whole(const CorpusParagraph& p) {
  Sentence s;
  s.paragraph = &p;
  s.count = static_cast<int>(p.tokens.size());
  return s;
}

TEST(SplitCountsTest, CountsRunsThatSpellAWordAndWritesTheSplitOnes) {
  const std::vector<CorpusParagraph> paragraphs = {
      Paragraph({"迈向", "新", "世纪", "。"}),
      Paragraph({"新", "世纪", "新", "世纪"}),
      Paragraph({"新世纪", "的", "世纪"}),
      // A run never crosses a non-Chinese word nor a sentence.
      Paragraph({"新", "，", "世纪"}),
      Paragraph({"百年", "大", "庆"}),
      Paragraph({"百", "年"}),
      Paragraph({"大庆"}),
  };
  std::vector<Sentence> sentences;
  for (const CorpusParagraph& p : paragraphs) sentences.push_back(Whole(p));
  SplitCounter counter;
  counter.Count(sentences);
  const struct {
    const char* word;
    int split, whole;
  } cases[] = {
      {"新世纪", 3, 1}, {"百年", 1, 1}, {"大庆", 1, 1},
      {"世纪", 0, 5},   {"迈向", 0, 1}, {"新", 0, 0},  // one character
      {"世纪新", 0, 0},                              // never one word
  };
  for (const auto& c : cases) {
    EXPECT_EQ(counter.Of(c.word).split, c.split) << c.word;
    EXPECT_EQ(counter.Of(c.word).whole, c.whole) << c.word;
  }

  const std::string path = ::testing::TempDir() + "/splitwords.txt";
  std::string error;
  ASSERT_TRUE(counter.Write(path, 2, &error)) << error;
  CSplitWords table;
  ASSERT_TRUE(table.Load(path, &error)) << error;
  EXPECT_EQ(table.size(), 1u);  // 新世纪 alone is split twice or more
  ASSERT_NE(table.Find("新世纪"), nullptr);
  EXPECT_EQ(table.Find("新世纪")->split, 3);
  EXPECT_EQ(table.Find("新世纪")->whole, 1);
}

}  // namespace
}  // namespace veldra
