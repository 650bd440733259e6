/*
 * Checks how a parsed corpus line is cut into sentences, by comparing the text of the pieces in
 * each split mode. A very long line must be cut even in the mode that otherwise keeps it whole.
 */
#include "tools/trainer/sentences.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace veldra {
namespace {

CorpusParagraph Paragraph(const char* line) {
  CorpusParagraph p;
  std::string error;
  EXPECT_TRUE(ParseCorpusLine(line, 1, &p, &error)) << error;
  return p;
}

// A Sentence refers to its paragraph, so the texts are copied out as strings for comparison.
std::vector<std::string> Texts(const CorpusParagraph& p, SentenceSplit split) {
  std::vector<Sentence> sentences;
  SplitSentences(p, split, &sentences);
  std::vector<std::string> out;
  for (const Sentence& s : sentences) out.push_back(s.Text());
  return out;
}

TEST(SentencesTest, SplitModes) {
  CorpusParagraph p = Paragraph(
      "01/m  他/r  说/v  ：/w  “/w  走/v  吧/y  。/w  ”/w  我们/r  走/v  ，/w  "
      "好/a  ！/w  ！/w  又/d");
  EXPECT_EQ(Texts(p, SentenceSplit::kLine),
            (std::vector<std::string>{"他说：“走吧。”我们走，好！！又"}));
  // The closing quote stays with the stop before it, and ！！ ends one sentence, not two.
  EXPECT_EQ(Texts(p, SentenceSplit::kStops),
            (std::vector<std::string>{"他说：“走吧。”", "我们走，好！！", "又"}));
  // Here the marks are dropped, and neighbours such as ：“ leave no empty sentence between them.
  EXPECT_EQ(Texts(p, SentenceSplit::kPunctuation),
            (std::vector<std::string>{"他说", "走吧", "我们走", "好", "又"}));
  SentenceSplit split;
  EXPECT_TRUE(ParseSentenceSplit("punctuation", &split));
  EXPECT_EQ(split, SentenceSplit::kPunctuation);
  EXPECT_FALSE(ParseSentenceSplit("comma", &split));
}

TEST(SentencesTest, LongParagraphsAreCutToFitTheSegmenter) {
  std::string line = "01/m";
  for (int i = 0; i < 500; ++i) line += "  北京/ns  ，/w";
  CorpusParagraph p = Paragraph(line.c_str());
  std::vector<Sentence> sentences;
  SplitSentences(p, SentenceSplit::kLine, &sentences);
  ASSERT_GT(sentences.size(), 1u);
  int total = 0;
  for (const Sentence& s : sentences) {
    EXPECT_LE(s.Text().size(), 2587u);
    EXPECT_LE(s.Text().size() / 2, 640u);  // characters
    EXPECT_EQ(s.token(s.count - 1).word, "，");  // cut after punctuation
    total += s.count;
  }
  // 500 pairs of a word and a comma make 1000 tokens, so no cut loses or repeats one.
  EXPECT_EQ(total, 1000);
}

}  // namespace
}  // namespace veldra
