/*
 * Checks the scoring of segmented output against a tagged gold line. Words are compared by the
 * characters they span, and ScoreLine adds its counts to a Scores object. An optional dictionary
 * decides which gold words are out of vocabulary, and ScoreFiles pairs two files line by line.
 */
#include "tools/trainer/evaluation.h"

#include <string>
#include <vector>

#include "engine/lexicon/dictionary_writer.h"
#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/tools/temp_dir.h"

namespace veldra {
namespace {

std::vector<CorpusToken> Gold(const char* line) {
  CorpusParagraph p;
  std::string error;
  // EXPECT is needed here because ASSERT returns without a value and so works only in void
  // functions.
  EXPECT_TRUE(ParseCorpusLine(line, 1, &p, &error)) << error;
  return p.tokens;
}

TEST(EvaluationTest, ScoresWordSpans) {
  Scores s;
  ScoreLine(Gold("郑州/ns  夜市/n  很/d  热闹/a"), {"郑州", "夜市", "很热", "闹"},
            nullptr, &s);
  EXPECT_EQ(s.goldWords, 4);
  EXPECT_EQ(s.outputWords, 4);
  // 很 and 热闹 were cut as 很热 and 闹, so only 郑州 and 夜市 match: 2 of 4.
  EXPECT_EQ(s.correct, 2);
  EXPECT_EQ(s.placeNames, 1);
  EXPECT_EQ(s.placeCorrect, 1);
  EXPECT_DOUBLE_EQ(s.Precision(), 0.5);
  EXPECT_DOUBLE_EQ(s.F1(), 0.5);
}

TEST(EvaluationTest, LeavesOutWhatTheOutputDropped) {
  Scores s;
  // A filter that drops digits and punctuation: those gold words do not count.
  ScoreLine(Gold("２３日/t  ，/w  我们/r  出发/v  。/w"), {"日", "我们", "出发"}, nullptr,
            &s);
  EXPECT_EQ(s.misaligned, 0);
  EXPECT_EQ(s.goldWords, 3);  // 日 is what is left of ２３日
  EXPECT_EQ(s.correct, 3);
}

TEST(EvaluationTest, CountsAMisalignedLineAsWrong) {
  Scores s;
  ScoreLine(Gold("我们/r  出发/v"), {"我们", "出门"}, nullptr, &s);
  EXPECT_EQ(s.misaligned, 1);
  // 我们 agrees, yet earns nothing, because the texts differ later in the line.
  EXPECT_EQ(s.correct, 0);
  EXPECT_EQ(s.goldWords, 2);
}

TEST(EvaluationTest, OutOfVocabularyWordsAndPersonNames) {
  TempDir dir;
  std::string error;
  std::string path = dir.path() + "/core.dct";
  ASSERT_TRUE(WriteDictionary({{"我们", TagHandle('r'), 3}, {"见到", kTagV, 1}}, path, &error));
  CDictionary vocabulary;
  ASSERT_TRUE(vocabulary.Load(path, &error)) << error;
  Scores s;
  ScoreLine(Gold("我们/r  见到/v  柯/nr  小兰/nr  ３/m  次/q"),
            {"我们", "见到", "柯", "小", "兰", "３", "次"}, &vocabulary, &s);
  EXPECT_EQ(s.oovWords, 3);  // 柯, 小兰, 次; the number is no OOV word
  // 柯 and 次 come out whole, but 小兰 is split, which also spoils the joined name 柯小兰.
  EXPECT_EQ(s.oovCorrect, 2);
  EXPECT_EQ(s.personNames, 1);  // surname and given name make one name
  EXPECT_EQ(s.personCorrect, 0);
}

TEST(EvaluationTest, ScoresFilesLineByLine) {
  TempDir dir;
  std::string gold = dir.Write("gold.txt", "我们/r  出发/v\n好/a\n");
  // The extra empty line at the end of the output is tolerated, while a missing line makes
  // ScoreFiles fail.
  std::string out = dir.Write("out.txt", "我们 出发\n好\n\n");
  Scores s;
  std::string error;
  ASSERT_TRUE(ScoreFiles(gold, out, nullptr, &s, &error)) << error;
  EXPECT_EQ(s.lines, 2);
  EXPECT_EQ(s.correct, 3);
  std::string shortOut = dir.Write("short.txt", "我们 出发\n");
  EXPECT_FALSE(ScoreFiles(gold, shortOut, nullptr, &s, &error));
  EXPECT_NE(error.find("short.txt"), std::string::npos) << error;
}

}  // namespace
}  // namespace veldra
