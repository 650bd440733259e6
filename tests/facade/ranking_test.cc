#include "engine/facade/result_ranking.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/facade/sample_data.h"

namespace veldra {
namespace {

// "一/m 个/q 个/q" -> a result of three words and the end item; a word may
// carry a weight as "书/n/12.5".
std::unique_ptr<Result> Words(const std::string& text) {
  auto result = std::make_unique<Result>();
  std::istringstream in(text);
  std::string token;
  int k = 0;
  while (in >> token) {
    const size_t slash = token.find('/');
    const size_t slash2 = token.find('/', slash + 1);
    WordItem& item = (*result)[k++];
    const std::string word = token.substr(0, slash);
    std::strncpy(item.text, word.c_str(), kWordTextBytes - 1);
    const std::string tag = token.substr(slash + 1, slash2 - slash - 1);
    EXPECT_TRUE(ParseTagName(tag, &item.tag)) << token;
    if (slash2 != std::string::npos) {
      item.weight = std::stod(token.substr(slash2 + 1));
    }
  }
  (*result)[k].tag = -1;
  return result;
}

// The words of a result as "text/tag ...".
std::string Show(const Result& result) {
  std::string out;
  for (int k = 0; k < kResultItems && result[k].text[0] != '\0'; ++k) {
    if (!out.empty()) out += ' ';
    out += std::string(result[k].text) + "/" + TagName(result[k].tag);
  }
  return out;
}

int WordCount(const Result& result) {
  int k = 0;
  while (k < kResultItems && result[k].text[0] != '\0') ++k;
  return k;
}

class RankingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    const std::string d = dir_.path() + "/";
    ASSERT_TRUE(sample::WriteWordList(sample::SamplePersonRoles(),
                                      d + "nr.dct", &error))
        << error;
    ASSERT_TRUE(person_.roleDictionary.Load(d + "nr.dct", &error)) << error;
    ASSERT_TRUE(
        sample::WriteWordList("市 4 100\n\n", d + "ns.dct", &error))
        << error;
    ASSERT_TRUE(placeRoles_.Load(d + "ns.dct", &error)) << error;
  }

  std::string Adjust(const std::string& words) {
    auto in = Words(words);
    auto out = std::make_unique<Result>();
    EXPECT_TRUE(AdjustResult(*in, model_, out.get()));
    return Show(*out);
  }

  // Adds "word role frequency" lines to the person role dictionary.
  void SetPersonRoles(const std::string& lines) {
    std::string error;
    const std::string path = dir_.path() + "/nr2.dct";
    ASSERT_TRUE(sample::WriteWordList(lines, path, &error)) << error;
    ASSERT_TRUE(person_.roleDictionary.Load(path, &error)) << error;
  }

  sample::TempDir dir_;
  CContextStat pos_;
  CUnknowWord person_;
  CDictionary placeRoles_;
  RankingModel model_{pos_, person_, placeRoles_};
};

TEST_F(RankingTest, AdjustmentRules) {
  const struct {
    const char* in;
    const char* out;
  } kCases[] = {
      // 1: person names split into surname (and second surname) and given name.
      {"张三丰/nr", "张/nr 三丰/nr"},
      {"欧阳明日/nr", "欧阳/nr 明日/nr"},
      {"张王小明/nr", "张/nr 王/nr 小明/nr"},
      {"叶利钦/nr", "叶利钦/nr"},
      {"张/nr", "张/nr"},
      {"张Ａ/nr", "张Ａ/nr"},
      {"张3丰/nr", "张3丰/nr"},
      {"三丰明/nr", "三丰明/nr"},  // no surname and longer than two characters
      {"王小明/ns", "王小明/ns"},  // only nr is split
      // 2: a numeral and a doubled measure word.
      {"一/m 个/q 个/q", "一个个/m"},
      {"一/m 个/q 条/q", "一/m 个/q 条/q"},
      // 3: doubled words, AAB.
      {"看/v 看/v", "看看/v"},
      {"看/v 看/v 书/n", "看看书/v"},
      {"看/n 看/v 书/n", "看看/n 书/n"},
      {"红/a 红/a 火/ad", "红红火/a"},
      {"红/a 红/a 花/n", "红红/a 花/n"},
      {"人/n 人/v", "人人/n"},
      {"常/d 常/d", "常常/a"},
      {"常/d 常/d 去/v", "常常/a 去/v"},
      // 4: AAB with the last two in one word.
      {"洗/v 洗澡/v", "洗洗澡/v"},
      {"洗/vn 洗澡/n", "洗洗澡/v"},
      {"红/a 红火/n", "红红火/a"},
      {"红/ad 红火/a", "红/ad 红火/a"},
      // 5: u-tags reduced to u; u itself kept (rule 10).
      {"的/uj 了/u 着/uz", "的/u 了/u 着/u"},
      // 6: AABB.
      {"高/d 高兴/a 兴/d", "高高兴兴/a"},
      {"高/d 高兴/a 趣/d", "高/d 高兴/a 趣/d"},
      {"高/a 高兴/a 兴/a", "高高兴/a 兴/a"},  // rule 4 comes first
      // 7: place names with a suffix word.
      {"北京/ns 市/n", "北京市/ns"},
      {"北京/ns 队/n", "北京队/nt"},
      {"英/ns 语/n", "英语/nz"},
      {"世界/ns 杯/n", "世界杯/nz"},
      {"华/ns 裔/n", "华裔/n"},
      {"北京/ns 人/n", "北京/ns 人/n"},
      {"北京/nz 队/n", "北京/nz 队/n"},
      {"北京/ns 队员/n", "北京/ns 队员/n"},
      // 8: 员 after a verb or a noun.
      {"研究/v 员/n", "研究员/n"},
      {"演/vn 员/n", "演/vn 员/n"},
      // 9: letter-string runs with dots and Arabic numbers inside.
      {"IBM/nx ./w 5/m 中/n", "IBM.5/nx 中/n"},
      {"Ａ/nx ．/w Ｂ/nx ９/m", "Ａ．Ｂ９/nx"},
      {"Ａ/nx 三/m", "Ａ/nx 三/m"},
      {"Ａ/nx", "Ａ/nx"},
      {"Ａ/nx 。/w", "Ａ/nx 。/w"},
      // 10: everything else as it is; negative handles have no letter.
      {"我/r 书/-28160", "我/r 书/-28160"},
      {"始##始/1 末##末/4", "始##始/1 末##末/4"},
      // The closing marker is never joined to a word (rule 6 would).
      {"末/n 末末/n 末##末/4", "末/n 末末/n 末##末/4"},
      {"末/n 末末/n 末/n", "末末末末/n"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Adjust(c.in), c.out) << c.in;
  }
}

TEST_F(RankingTest, SplitPersonNameParts) {
  const struct {
    const char* word;
    bool split;
    const char* parts[3];
  } kCases[] = {
      {"王小明", true, {"王", "", "小明"}},
      {"张华", true, {"张", "", "华"}},
      {"欧阳明日", true, {"欧阳", "", "明日"}},
      {"张王小明", true, {"张", "王", "小明"}},
      {"张王明", true, {"张", "", "王明"}},  // second surnames from 8 bytes on
      {"明日", true, {"", "", "明日"}},  // no surname, two characters
      {"张", false, {}},
      {"张三丰明月", false, {}},       // more than 8 bytes
      {"张ａ", false, {}},             // a full-width letter
      {"三丰明", false, {}},           // no surname, three characters
      {"王小明日", false, {}},  // a given name of three characters
      {"李安娜", true, {"李", "", "安娜"}},
  };
  for (const auto& c : kCases) {
    char parts[3][kNamePartBytes];
    EXPECT_EQ(SplitPersonName(c.word, person_, parts[0], parts[1], parts[2]),
              c.split)
        << c.word;
    if (c.split) {
      for (int p = 0; p < 3; ++p) EXPECT_STREQ(parts[p], c.parts[p]) << c.word;
    }
  }
}

TEST_F(RankingTest, TransliteratedNamesNeedACommonSurname) {
  // 马安娜 is made of transliteration characters only; with a surname rarer
  // than a fortieth of 张 it stays whole, with a more common one it splits.
  SetPersonRoles("张 1 2000\n华 2 400\n马 1 20\n罗 1 60\n赵 1 5\n");
  char s[kNamePartBytes], s2[kNamePartBytes], g[kNamePartBytes];
  EXPECT_FALSE(SplitPersonName("马安娜", person_, s, s2, g));
  EXPECT_TRUE(SplitPersonName("罗安娜", person_, s, s2, g));
  EXPECT_STREQ(s, "罗");
  EXPECT_STREQ(g, "安娜");
  // A surname seen fewer than ten times before a given name made only of
  // transliteration characters: no split.
  EXPECT_FALSE(SplitPersonName("赵安娜", person_, s, s2, g));
  EXPECT_TRUE(SplitPersonName("赵小明", person_, s, s2, g));
}

TEST_F(RankingTest, FourByteNamesThatReadAsGivenNamesStayWhole) {
  // With the given-name roles far likelier than surname + single given name,
  // 小明 reads as a given name and is not split; 王五 reads as surname + name.
  SetPersonRoles("小 2 500\n明 3 500\n王 1 500\n五 4 500\n");
  char s[kNamePartBytes], s2[kNamePartBytes], g[kNamePartBytes];
  EXPECT_FALSE(SplitPersonName("小明", person_, s, s2, g));
  EXPECT_TRUE(SplitPersonName("王五", person_, s, s2, g));
  EXPECT_STREQ(s, "王");
  EXPECT_STREQ(g, "五");
}

TEST_F(RankingTest, AdjustedResultStopsAt649Words) {
  // 400 names that split in two would make 800 words.
  auto in = std::make_unique<Result>();
  for (int k = 0; k < 400; ++k) {
    std::strcpy((*in)[k].text, "王小明");
    (*in)[k].tag = kTagNr;
  }
  (*in)[400].tag = -1;
  auto out = std::make_unique<Result>();
  ASSERT_TRUE(AdjustResult(*in, model_, out.get()));
  EXPECT_EQ(WordCount(*out), kMaxResultWords);
  EXPECT_STREQ((*out)[kMaxResultWords - 1].text, "王");
  EXPECT_EQ((*out)[kMaxResultWords].text[0], '\0');

  // A full input of 649 words with the end item in the last slot: the rules
  // that look two words ahead must not read past the array.
  for (int k = 0; k < kMaxResultWords; ++k) {
    std::strcpy((*in)[k].text, "看");
    (*in)[k].tag = kTagV;
  }
  (*in)[kMaxResultWords].text[0] = '\0';
  ASSERT_TRUE(AdjustResult(*in, model_, out.get()));
  EXPECT_EQ(WordCount(*out), 325);  // 324 doubled words and one single
}

TEST_F(RankingTest, JoinsThatWouldNotFitAWordAreNotMade) {
  std::string place;
  for (int k = 0; k < 49; ++k) place += "京";  // 98 bytes
  EXPECT_EQ(Adjust(place + "/ns 队/n"), place + "/ns 队/n");
  EXPECT_EQ(Adjust(place.substr(0, 96) + "/ns 队/n"),
            place.substr(0, 96) + "队/nt");
  const std::string letters(60, 'A');
  EXPECT_EQ(Adjust(letters + "/nx " + letters + "/nx ./w"),
            letters + "/nx " + letters + "./nx");
}

TEST_F(RankingTest, ScoreSumsWeightsAndTagTransitions) {
  std::string error;
  ASSERT_TRUE(sample::MakeStat({"n 10 v 90", "n v 5", 0}, &pos_, &error))
      << error;
  // P(n, v) = 0.1 * 10 / 100 + 0.9 * 5 / 10 = 0.46; F(n) = 10.
  EXPECT_DOUBLE_EQ(ScoreResult(*Words("我/n/3 爱/v/4"), pos_),
                   7 + std::log(1.46) - std::log(11.0));
  // An unseen pair scores 0.000001; the last word adds only its weight.
  EXPECT_DOUBLE_EQ(ScoreResult(*Words("爱/v/1 我/n/2 书/q/0.5"), pos_),
                   3.5 + std::log(1.000001) - std::log(91.0) +
                       std::log(1.000001) - std::log(11.0));
  EXPECT_EQ(ScoreResult(*Words(""), pos_), 0);
}

TEST_F(RankingTest, RankingOrdersByScoreWithTheExchangeSort) {
  // With empty statistics every result of one word scores its weight. The
  // scores 2, 1, 2, 3 end up as 3 (r3), 2 (r2), 2 (r0), 1 (r1): the two
  // equal scores change places.
  std::vector<Result> results(kMaxResults);
  const double weights[] = {2, 1, 2, 3};
  const char* texts[] = {"甲", "乙", "丙", "丁"};
  for (int r = 0; r < 4; ++r) {
    results[r] = *Words(std::string(texts[r]) + "/n/" +
                        std::to_string(weights[r]));
  }
  std::vector<Result> ranked(kMaxResults);
  std::strcpy(ranked[4][0].text, "旧");
  double scores[kMaxResults] = {};
  ASSERT_TRUE(RankResults(results, 4, model_, &ranked, scores));
  const char* expected[] = {"丁/n", "丙/n", "甲/n", "乙/n"};
  const double expectedScores[] = {3, 2, 2, 1};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Show(ranked[k]), expected[k]) << k;
    EXPECT_EQ(scores[k], expectedScores[k]) << k;
  }
  EXPECT_STREQ(ranked[4][0].text, "旧");  // beyond resultCount: untouched

  // 1, 2, 2: the first 2 is swapped to the front and stays there.
  const double weights2[] = {1, 2, 2};
  for (int r = 0; r < 3; ++r) {
    results[r] = *Words(std::string(texts[r]) + "/n/" +
                        std::to_string(weights2[r]));
  }
  ASSERT_TRUE(RankResults(results, 3, model_, &ranked, scores));
  EXPECT_EQ(Show(ranked[0]), "乙/n");
  EXPECT_EQ(Show(ranked[1]), "丙/n");
  EXPECT_EQ(Show(ranked[2]), "甲/n");

  std::strcpy(ranked[0][0].text, "旧");
  ASSERT_TRUE(RankResults(results, 0, model_, &ranked, scores));
  EXPECT_STREQ(ranked[0][0].text, "旧");
}

}  // namespace
}  // namespace veldra
