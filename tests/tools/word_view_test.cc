/*
 * Checks three rules of the trainer's word view: which class a bare text gets, which words can be
 * stored, and how tagged tokens are folded into view words. The first two tests pass literals to
 * ClassifyText and IsStorable. The last builds its tokens with the local Tokens helper and runs
 * them through BuildView, so its expected indexes depend on the order of that token list.
 */
#include "tools/trainer/word_view.h"

#include <string>
#include <vector>

#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"

namespace veldra {
namespace {

TEST(WordViewTest, ClassifiesTextsAsWordGenerationBuildsThem) {
  struct Case {
    const char* word;
    WordClass expected;
  } cases[] = {
      {"４５", WordClass::kNumber},     {"3.5", WordClass::kNumber},
      {"一百二十", WordClass::kNumber}, {"第三", WordClass::kNumber},
      {"几", WordClass::kNumber},       {"三分之一", WordClass::kNumber},
      {"第", WordClass::kPlain},        {"上", WordClass::kPlain},
      {"成", WordClass::kPlain},        {"—", WordClass::kPlain},
      {"１１月", WordClass::kTime},     {"２８日", WordClass::kTime},
      {"六月份", WordClass::kTime},     {"二○○一年", WordClass::kTime},
      {"十点", WordClass::kTime},       {"点", WordClass::kTime},
      {"ＡＰＥＣ", WordClass::kString}, {"ＭＰ３", WordClass::kString},
      {"abc", WordClass::kString},      {"电脑", WordClass::kPlain},
      {"一些", WordClass::kPlain},      {"年", WordClass::kPlain},
      // 年 joins a year number only; 百年 stays a word of its own.
      {"１９９８年", WordClass::kTime}, {"九七年", WordClass::kTime},
      {"百年", WordClass::kPlain},      {"上一年", WordClass::kPlain},
      {"１２年", WordClass::kPlain},
  };
  // The rows share one EXPECT line, so the streamed word is what tells which row failed.
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyText(c.word), c.expected) << c.word;
  }
}

TEST(WordViewTest, StorableWordsHaveABucketAndFitABuffer) {
  EXPECT_TRUE(IsStorable("电脑"));
  EXPECT_TRUE(IsStorable("，"));
  EXPECT_FALSE(IsStorable(""));
  EXPECT_FALSE(IsStorable("abc"));
  EXPECT_FALSE(IsStorable("１２"));
  EXPECT_FALSE(IsStorable(std::string(100, 'a')));
  // Fifty two-byte characters make 100 bytes in GBK, one more than the 99 that ParseDictionaryText
  // accepts, so here the length is at fault.
  std::string longWord;
  for (int i = 0; i < 50; ++i) longWord += "长";
  EXPECT_FALSE(IsStorable(longWord));
}

std::vector<CorpusToken> Tokens(
    std::initializer_list<std::pair<const char*, int>> list) {
  std::vector<CorpusToken> out;
  for (const auto& [w, t] : list) {
    CorpusToken token;
    token.word = w;
    token.tag = t;
    out.push_back(token);
  }
  return out;
}

TEST(WordViewTest, GroupsNamesAndGivesClassesTheirTags) {
  auto tokens = Tokens({{"孙", kTagNr}, {"立平", kTagNr}, {"和", TagHandle('c')},
                        {"欧", kTagNr}, {"阳", kTagNr}, {"明光", kTagNr},
                        {"会见", kTagV}, {"施密特", kTagNr}, {"于", TagHandle('p')},
                        {"南宁", kTagNs}, {"１２日", kTagT}, {"二十", kTagM},
                        {"ＩＢＭ", kTagNx}});
  // Thirteen tokens give ten view words: 孙+立平 saves one and 欧+阳+明光 saves two.
  std::vector<ViewWord> view = BuildView(tokens);
  // ASSERT stops the test here on a wrong size, since the lines below index up to view[9].
  ASSERT_EQ(view.size(), 10u);
  EXPECT_EQ(view[0].text, "孙立平");
  EXPECT_EQ(view[0].wordClass, WordClass::kPerson);
  EXPECT_EQ(view[0].tokenCount, 2);
  EXPECT_EQ(view[2].text, "欧阳明光");
  EXPECT_EQ(view[2].tokenCount, 3);
  // firstToken counts tokens, not view words: 孙, 立平 and 和 are tokens 0 to 2, so 欧 is 3.
  EXPECT_EQ(view[2].firstToken, 3);
  EXPECT_EQ(view[4].text, "施密特");
  EXPECT_EQ(view[4].wordClass, WordClass::kPerson);
  EXPECT_EQ(view[4].tokenCount, 1);
  EXPECT_EQ(view[6].wordClass, WordClass::kPlace);
  EXPECT_EQ(view[7].wordClass, WordClass::kTime);
  // Time, number and string words are expected to show their token's own tag, while ClassTag of
  // the place class is the negated one.
  EXPECT_EQ(view[7].tag, kTagT);
  EXPECT_EQ(view[8].wordClass, WordClass::kNumber);
  EXPECT_EQ(view[8].tag, kTagM);
  EXPECT_EQ(view[9].wordClass, WordClass::kString);
  EXPECT_EQ(view[9].tag, kTagNx);
  EXPECT_EQ(view[1].wordClass, WordClass::kPlain);
  EXPECT_STREQ(ClassText(WordClass::kPerson), "未##人");
  EXPECT_EQ(ClassTag(WordClass::kPlace), -kTagNs);
}

}  // namespace
}  // namespace veldra
