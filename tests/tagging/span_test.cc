// The HMM tagger: segment loading and candidates, Viterbi, the
// part-of-speech write-back, capacities and split items.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/tagging/roles.h"
#include "engine/text/tag_handle.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tests/tagging/tagging_fixture.h"

namespace veldra {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<int> CandidateTags(const CSpan& span, int position) {
  std::vector<int> tags;
  for (int k = 0; k < span.candidateCount(position); ++k) {
    tags.push_back(span.candidateTag(position, k));
  }
  return tags;
}

class SpanTest : public ::testing::Test {
 protected:
  // Loads one segment of `words` from the first item.
  int Load(TaggerKind kind, const std::vector<std::string>& words) {
    items_ = MakeItems(words);
    span_.kind = kind;
    span_.ResetSentence();
    return span_.LoadSegment(items_.data(), 0, core_, roles_);
  }
  // Loads, searches and traces one segment.
  void Choose(TaggerKind kind, const std::vector<std::string>& words) {
    Load(kind, words);
    span_.RunViterbi();
    span_.TraceBestTags();
  }

  TaggingTempDir dir_;
  CDictionary core_;
  CDictionary roles_;
  CSpan span_;
  std::vector<WordItem> items_;
};

TEST_F(SpanTest, NewTaggerIsPosWithTheStartCandidate) {
  CSpan span;
  EXPECT_EQ(span.kind, Pos);
  EXPECT_EQ(span.length(), 1);
  EXPECT_THAT(CandidateTags(span, 0), ElementsAre(0));
  EXPECT_EQ(span.foundCount(), 0);
}

struct DefaultCase {
  TaggerKind kind;
  const char* word;
  std::vector<int> tags;
};

TEST_F(SpanTest, DefaultCandidatesByKindAndShape) {
  const std::vector<int> translitChar = {0,  1,  2,  3,  30, 11, 12,
                                         13, 21, 22, 23, 41, 42, 43};
  const std::vector<DefaultCase> cases = {
      {Person, "丁", {0, 1, 2, 3, 4, 11, 12, 13}},
      {Place, "丁", {0, 1, 2, 3, 4, 11, 12, 13}},
      {Person, "ぁ", {0, 1, 2, 3, 4, 11, 12, 13}},  // OtherChar
      {Person, "，", {0, 11, 12, 13}},
      {Place, "中国", {0, 11, 12, 13}},
      {Person, "中国人", {0, 11, 12, 13}},
      {Person, "a", {0}},
      {Place, "a中", {0}},
      {Person, "×", {6}},
      {Person, "××", {6}},
      {Place, "×", {0, 11, 12, 13}},
      {Transliteration, "丁", translitChar},
      {Transliteration, "中国", {0, 41, 42, 43}},
      {Transliteration, "ＡＢ", {0, 1, 11, 2, 3, 12, 13, 41, 42, 43}},
      {Transliteration, "ab", {0, 41, 42, 43}},
      {Transliteration, "，", {0, 41, 42, 43}},
  };
  for (const DefaultCase& c : cases) {
    SCOPED_TRACE(std::string("kind ") + std::to_string(c.kind) + " word " +
                 c.word);
    int next = Load(c.kind, {c.word, "末##末"});
    EXPECT_THAT(CandidateTags(span_, 1), ElementsAreArray(c.tags));
    // One candidate closes the segment after the word.
    // Otherwise the end marker closes it, the next item being the end.
    EXPECT_EQ(next, c.tags.size() == 1 ? 1 : 2);
    EXPECT_EQ(span_.length(), c.tags.size() == 1 ? 3 : 4);
  }
}

TEST_F(SpanTest, DefaultCandidateCostsAreReciprocals) {
  AssignStats(&span_.context, {{0, 9}, {1, 2}, {11, 1}, {21, 3}, {30, 1},
                               {42, 1}, {6, 4}});
  Load(Transliteration, {"丁", "末##末"});
  const std::vector<double> expected = {
      1.0 / 10,  // 0: a
      1.0 / 5,   // 1: b
      1.0,       // 2: b, F = 0
      1.0,       // 3: b
      1.0 / 9,   // 30: d
      1.0 / 5,   // 11: c
      1.0,       // 12: c
      1.0,       // 13: c
      1.0 / 7,   // 21: b
      1.0,       // 22: b
      1.0,       // 23: b
      kInf,      // 41: e, F = 0
      1.0 / 8,   // 42: e
      kInf,      // 43: e
  };
  ASSERT_EQ(span_.candidateCount(1), static_cast<int>(expected.size()));
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_DOUBLE_EQ(span_.candidateCost(1, k), expected[k]) << "slot " << k;
  }
  Load(Person, {"×", "末##末"});
  EXPECT_DOUBLE_EQ(span_.candidateCost(1, 0), 1.0 / 5);  // a(6)
}

TEST_F(SpanTest, RoleCandidatesFromBothDictionaries) {
  LoadDct(&roles_, dir_, "roles", {{"张", 1, 40}, {"张", 4, 9}});
  LoadDct(&core_, dir_, "core", {{"张", kTagN, 3}, {"张", kTagV, 4}});
  AssignStats(&span_.context, {{0, 100}, {1, 20}, {4, 5}});
  Load(Person, {"张", "末##末"});
  ASSERT_THAT(CandidateTags(span_, 1), ElementsAre(1, 4, 0));
  EXPECT_DOUBLE_EQ(span_.candidateCost(1, 0), std::log(23.0) - std::log(41.0));
  EXPECT_DOUBLE_EQ(span_.candidateCost(1, 1), std::log(8.0) - std::log(10.0));
  // Role 0 for a word of the core dictionary: S is the sum of its pairs.
  EXPECT_DOUBLE_EQ(span_.candidateCost(1, 2), std::log(103.0) - std::log(8.0));
}

TEST_F(SpanTest, OtherRoleCostFollowsStatisticsChangedBetweenSentences) {
  // The tagger remembers ln(F(0) + 1 + n) per count n: new statistics with
  // another F(0) must give the new value, the same ones the same value.
  LoadDct(&roles_, dir_, "roles", {{"张", 1, 40}, {"张", 4, 9}});
  LoadDct(&core_, dir_, "core", {{"张", kTagN, 3}, {"张", kTagV, 4}});
  const struct {
    int otherFrequency;
    double cost;
  } cases[] = {
      {100, std::log(103.0) - std::log(8.0)},
      {50, std::log(53.0) - std::log(8.0)},
      {50, std::log(53.0) - std::log(8.0)},
      {0, std::log(3.0) - std::log(8.0)},
  };
  for (const auto& c : cases) {
    AssignStats(&span_.context, {{0, c.otherFrequency}, {1, 20}, {4, 5}});
    Load(Person, {"张", "末##末"});
    ASSERT_THAT(CandidateTags(span_, 1), ElementsAre(1, 4, 0));
    EXPECT_DOUBLE_EQ(span_.candidateCost(1, 2), c.cost)
        << "F(0) = " << c.otherFrequency;
  }
}

TEST_F(SpanTest, SentenceMarkersTakeTheStartAndClosingTags) {
  int next = Load(Place, {"始##始", "中", "末##末"});
  EXPECT_THAT(CandidateTags(span_, 1), ElementsAre(role::kStart));
  EXPECT_EQ(next, 1);
  EXPECT_EQ(span_.length(), 3);
  EXPECT_THAT(CandidateTags(span_, 2), ElementsAre(role::kClose));
  EXPECT_STREQ(span_.word(2), "");

  next = Load(Place, {"末##末"});
  EXPECT_THAT(CandidateTags(span_, 1), ElementsAre(role::kClose));
  EXPECT_EQ(next, 1);

  // Words that begin like a marker, or are a marker's start, are words.
  for (const char* word : {"始", "始##", "末##末末", "末日"}) {
    Load(Place, {word, "末##末"});
    EXPECT_THAT(CandidateTags(span_, 1),
                ::testing::Not(::testing::Contains(role::kStart)))
        << word;
    EXPECT_THAT(CandidateTags(span_, 1),
                ::testing::Not(::testing::Contains(role::kClose)))
        << word;
  }
}

TEST_F(SpanTest, TransliterationLooksUpPointAndDashAfterChinese) {
  LoadDct(&roles_, dir_, "roles",
          {{"．", 2, 50}, {"．", 3, 5}, {"－", 2, 40}, {"－", 3, 4}});
  LoadDct(&core_, dir_, "core", {{".", kTagW, 7}});

  Load(Transliteration, {"阿", ".", "末##末"});
  EXPECT_STREQ(span_.word(2), ".");
  ASSERT_THAT(CandidateTags(span_, 2), ElementsAre(2, 3, 0));
  // The core lookup uses "." itself: S = 7, n = 2.
  EXPECT_DOUBLE_EQ(span_.candidateCost(2, 2), std::log(3.0) - std::log(8.0));
  EXPECT_EQ(span_.startOffset(3), 3);

  Load(Transliteration, {"阿", "-", "末##末"});
  EXPECT_THAT(CandidateTags(span_, 2), ElementsAre(2, 3));

  // After a word that is not Chinese, and in the other kinds, "." is
  // looked up as it stands.
  Load(Transliteration, {"ab", ".", "末##末"});
  EXPECT_THAT(CandidateTags(span_, 2), ElementsAre(0));
  Load(Person, {"阿", ".", "末##末"});
  EXPECT_THAT(CandidateTags(span_, 2), ElementsAre(0));
}

TEST_F(SpanTest, ViterbiTiesKeepTheEarlierSlot) {
  LoadDct(&roles_, dir_, "tie", {{"们", 7, 10}, {"们", 8, 10}, {"雪", 9, 10},
                                 {"雪", 10, 10}});
  Choose(Person, {"们", "雪", "末##末"});
  EXPECT_EQ(span_.bestTag(1), 7);
  EXPECT_EQ(span_.bestTag(2), 9);
  EXPECT_EQ(span_.bestTag(3), role::kClose);
  EXPECT_EQ(span_.bestTag(4), -1);

  // A strictly cheaper later slot does win.
  CDictionary uneven;
  LoadDct(&uneven, dir_, "uneven", {{"们", 7, 10}, {"们", 8, 11}});
  items_ = MakeItems({"们", "末##末"});
  span_.ResetSentence();
  span_.LoadSegment(items_.data(), 0, core_, uneven);
  span_.RunViterbi();
  span_.TraceBestTags();
  EXPECT_EQ(span_.bestTag(1), 8);
}

TEST_F(SpanTest, ViterbiFollowsTheTransitions) {
  // Emission alone prefers 7; the transitions from the carried tag make 8
  // cheaper.
  LoadDct(&roles_, dir_, "roles", {{"们", 7, 10}, {"们", 8, 5}});
  AssignStats(&span_.context, {{7, 10}, {8, 10}, {role::kStart, 10}},
              {{role::kStart, 8, 9}});
  Choose(Person, {"们", "末##末"});
  EXPECT_EQ(span_.bestTag(1), 8);
}

// Part-of-speech kind.

class PosTest : public SpanTest {
 protected:
  void SetUp() override {
    LoadDct(&core_, dir_, "core",
            {{"研究", kTagV, 50},
             {"研究", TagHandle('v', 'n'), 30},
             {"长", kTagA, 10},
             {"长", kTagN, 20},
             {"长", kTagV, 30},
             {"张", kTagN, 7}});
  }
};

TEST_F(PosTest, CandidatesFromTheItemTag) {
  AssignStats(&span_.context, {{kTagA, 4}, {kTagN, 9}, {kTagV, 99}});

  // A positive tag is the only candidate; the dictionary is not consulted.
  items_ = MakeItems({"长", "研究"}, kTagV, 10);
  span_.kind = Pos;
  span_.ResetSentence();
  EXPECT_EQ(span_.LoadSegment(items_.data(), 0, core_, core_), 1);
  EXPECT_THAT(CandidateTags(span_, 1), ElementsAre(kTagV));
  EXPECT_DOUBLE_EQ(span_.candidateCost(1, 0), std::log(100.0) - std::log(10.0));
  EXPECT_EQ(span_.length(), 3);
  EXPECT_THAT(CandidateTags(span_, 2), ElementsAre(kPosClosingTag));
  // A large weight gives cost 0, weight 0 an infinite cost.
  items_[0].weight = 1000;
  span_.LoadSegment(items_.data(), 0, core_, core_);
  EXPECT_EQ(span_.candidateCost(1, 0), 0);
  items_[0].weight = 0;
  span_.LoadSegment(items_.data(), 0, core_, core_);
  EXPECT_EQ(span_.candidateCost(1, 0), kInf);

  // A negative tag takes the place of the dictionary's first pair.
  items_ = MakeItems({"长", "研究"}, kTagPersonClass, 3.5);
  span_.LoadSegment(items_.data(), 0, core_, core_);
  ASSERT_THAT(CandidateTags(span_, 1), ElementsAre(kTagNr, kTagN, kTagV));
  EXPECT_DOUBLE_EQ(span_.candidateCost(1, 0), 3.5);
  EXPECT_DOUBLE_EQ(span_.candidateCost(1, 1), std::log(12.0) - std::log(21.0));
  EXPECT_DOUBLE_EQ(span_.candidateCost(1, 2), std::log(102.0) - std::log(31.0));

  // Tag 0: every pair.
  items_ = MakeItems({"长", "研究"});
  span_.LoadSegment(items_.data(), 0, core_, core_);
  ASSERT_THAT(CandidateTags(span_, 1), ElementsAre(kTagA, kTagN, kTagV));
  EXPECT_DOUBLE_EQ(span_.candidateCost(1, 0), std::log(7.0) - std::log(11.0));
}

TEST_F(PosTest, UntaggedWordOutsideTheDictionaryIsANoun) {
  AssignStats(&span_.context, {{kTagN, 19}});
  items_ = MakeItems({"蛐", "长"});
  span_.kind = Pos;
  span_.ResetSentence();
  EXPECT_EQ(span_.LoadSegment(items_.data(), 0, core_, core_), 1);
  EXPECT_THAT(CandidateTags(span_, 1), ElementsAre(kTagN));
  EXPECT_DOUBLE_EQ(span_.candidateCost(1, 0), std::log(20.0));

  // Also when it is the last word: every position is tagged.
  items_ = MakeItems({"长", "蛐"});
  span_.TagSentence(items_.data(), core_, core_);
  EXPECT_EQ(items_[1].tag, kTagN);
  EXPECT_NE(items_[0].tag, 0);
}

TEST_F(PosTest, WriteBackSetsTagsAndDictionaryFrequencies) {
  const int kVn = TagHandle('v', 'n');
  // After the begin marker's tag 1, vn is far more likely than v.
  AssignStats(&span_.context,
              {{1, 10}, {4, 10}, {kTagA, 10}, {kTagN, 10}, {kTagV, 10}, {kVn, 10}},
              {{1, kVn, 9}});
  std::vector<WordItem> items =
      MakeItems({"始##始", "研究", "长", "蛐", "张", "末##末"});
  items[0] = {"始##始", 1, 2079997};
  items[1].weight = 80;
  items[2].weight = 60;
  items[3].weight = 7;
  items[4].tag = kTagPersonClass;
  items[4].weight = 2;
  items[5] = {"末##末", 4, 2079997};
  span_.kind = Pos;
  EXPECT_TRUE(span_.TagSentence(items.data(), core_, core_));

  EXPECT_EQ(items[0].tag, 1);
  EXPECT_EQ(items[0].weight, 2079997);  // not in the dictionary: kept
  EXPECT_EQ(items[1].tag, kVn);
  EXPECT_EQ(items[1].weight, 30);  // f(研究, vn)
  EXPECT_EQ(items[2].tag, kTagV);
  EXPECT_EQ(items[2].weight, 30);  // f(长, v)
  EXPECT_EQ(items[3].tag, kTagN);
  EXPECT_EQ(items[3].weight, 7);
  EXPECT_EQ(items[4].tag, kTagNr);
  EXPECT_EQ(items[4].weight, 0);  // 张 is stored, but not as nr
  EXPECT_EQ(items[5].tag, 4);
  EXPECT_STREQ(items[6].text, "");
  EXPECT_EQ(items[6].tag, -1);
}

TEST_F(PosTest, WeightZeroOrBelowIsKept) {
  std::vector<WordItem> items = MakeItems({"长", "张"});
  items[0].weight = 0;
  items[1].weight = -3;
  span_.kind = Pos;
  span_.TagSentence(items.data(), core_, core_);
  EXPECT_EQ(items[0].weight, 0);
  EXPECT_EQ(items[1].weight, -3);
  EXPECT_EQ(items[1].tag, kTagN);
}

TEST_F(PosTest, InfiniteCostDoesNotDecideLaterSegments) {
  // 看 has a positive tag and weight 0: an infinite cost that closes its
  // segment. 长 must still get its cheapest tag (v), not its first (a).
  std::vector<WordItem> items = MakeItems({"看", "长", "末##末"});
  items[0].tag = kTagV;
  items[1].weight = 60;
  items[2] = {"末##末", 4, 1};
  span_.kind = Pos;
  span_.TagSentence(items.data(), core_, core_);
  EXPECT_EQ(items[0].tag, kTagV);
  EXPECT_EQ(items[1].tag, kTagV);
}

TEST_F(PosTest, EmptyResultChangesNothing) {
  std::vector<WordItem> items = MakeItems({});
  span_.kind = Pos;
  EXPECT_TRUE(span_.TagSentence(items.data(), core_, core_));
  EXPECT_EQ(items[0].tag, -1);
  EXPECT_EQ(span_.foundCount(), 0);
}

// Capacities.

TEST_F(SpanTest, LongRunClosesTheSegmentAtTheTableEnd) {
  LoadDct(&roles_, dir_, "roles", RoleEntries({{"们", 0}}));
  std::vector<std::string> words(130, "们");
  EXPECT_EQ(Load(Person, words), kLastWordPosition);  // first item not loaded
  EXPECT_EQ(span_.length(), kMaxPositions);
  EXPECT_THAT(CandidateTags(span_, kMaxPositions - 1),
              ElementsAre(role::kClose));
  EXPECT_EQ(span_.startOffset(kMaxPositions - 1), 2 * kLastWordPosition);
}

TEST_F(SpanTest, HundredThirtyWordsWithoutSingleCandidate) {
  // Every word reads as the one-position pattern Y, so every word gives a
  // span: none may be skipped and the offsets must run on.
  LoadDct(&roles_, dir_, "roles", RoleEntries({{"们", 24}}));
  std::vector<WordItem> items =
      MakeItems(Sentence(std::vector<RoleWord>(130, {"们", 24})));
  span_.kind = Person;
  span_.TagSentence(items.data(), core_, roles_);
  ASSERT_EQ(span_.foundCount(), 130);
  for (int k = 0; k < 130; ++k) {
    EXPECT_EQ(span_.foundSpan(k).start, 6 + 2 * k);
    EXPECT_EQ(span_.foundSpan(k).end, 8 + 2 * k);
    EXPECT_NEAR(span_.foundSpan(k).weight, ChosenCost() - std::log(0.034324),
                1e-9);
  }
}

TEST_F(PosTest, HundredThirtyWordsAreAllTagged) {
  std::vector<WordItem> items = MakeItems(std::vector<std::string>(130, "长"));
  span_.kind = Pos;
  span_.TagSentence(items.data(), core_, core_);
  for (int k = 0; k < 130; ++k) EXPECT_EQ(items[k].tag, kTagV) << k;
  EXPECT_EQ(items[130].tag, -1);
}

TEST_F(SpanTest, SurplusSpansAreIgnored) {
  LoadDct(&roles_, dir_, "roles", RoleEntries({{"们", 24}}));
  std::vector<WordItem> items =
      MakeItems(Sentence(std::vector<RoleWord>(300, {"们", 24})));
  span_.kind = Person;
  span_.TagSentence(items.data(), core_, roles_);
  ASSERT_EQ(span_.foundCount(), kMaxFoundSpans);
  EXPECT_EQ(span_.foundSpan(kMaxFoundSpans - 1).start,
            6 + 2 * (kMaxFoundSpans - 1));
}

TEST_F(SpanTest, NewResultResetsTheFoundSpans) {
  LoadDct(&roles_, dir_, "roles", RoleEntries({{"们", 24}}));
  std::vector<WordItem> items = MakeItems(Sentence({{"们", 24}}));
  span_.kind = Person;
  span_.TagSentence(items.data(), core_, roles_);
  ASSERT_EQ(span_.foundCount(), 1);
  std::vector<WordItem> empty = MakeItems({});
  span_.TagSentence(empty.data(), core_, roles_);
  EXPECT_EQ(span_.foundCount(), 0);
}

// Split items (role 44).

class SplitTest : public SpanTest {
 protected:
  std::vector<FoundSpan> TagPerson(const std::vector<WordRecord>& roles,
                                   const std::vector<std::string>& words) {
    LoadDct(&roles_, dir_, "roles", roles);
    std::vector<WordItem> items = MakeItems(words);
    span_.kind = Person;
    span_.TagSentence(items.data(), core_, roles_);
    return Spans(span_);
  }
  static double BeWeight() { return 2 * ChosenCost() - std::log(0.146116); }
};

TEST_F(SplitTest, SplitItemTakesTwoPositions) {
  std::vector<WordRecord> roles = RoleEntries({{"张", 1}, {"三", 4}});
  roles.push_back({"张三", role::kSplit, 1});
  LoadDct(&roles_, dir_, "roles", roles);
  Load(Person, {"张三", "末##末"});
  EXPECT_STREQ(span_.word(1), "张");
  EXPECT_STREQ(span_.word(2), "三");
  EXPECT_STREQ(span_.word(3), "末##末");
  EXPECT_EQ(span_.startOffset(2), 2);
  EXPECT_EQ(span_.startOffset(3), 4);

  std::vector<FoundSpan> spans = TagPerson(roles, {"始##始", "张三", "末##末"});
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].start, 6);
  EXPECT_EQ(spans[0].end, 10);
  EXPECT_NEAR(spans[0].weight, BeWeight(), 1e-9);
}

TEST_F(SplitTest, SingleCandidateFirstPartDoesNotLoseTheRest) {
  // 张 has one role only: its segment may close only after 三.
  std::vector<WordRecord> roles =
      RoleEntries({{"三", 4}, {"我", 0}, {"李", 1}, {"四", 4}});
  roles.push_back({"张", 1, 1000});
  roles.push_back({"张三", role::kSplit, 1});
  std::vector<FoundSpan> spans =
      TagPerson(roles, {"始##始", "张三", "我", "李", "四", "末##末"});
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].start, 6);
  EXPECT_EQ(spans[0].end, 10);
  EXPECT_EQ(spans[1].start, 12);
  EXPECT_EQ(spans[1].end, 16);
}

TEST_F(SplitTest, OneCharacterItemWithSplitRoleIsLoadedWhole) {
  std::vector<WordRecord> roles = RoleEntries({{"王", 1}, {"五", 4}});
  roles.push_back({"王", role::kSplit, 1});
  std::vector<FoundSpan> spans = TagPerson(roles, {"始##始", "王", "五", "末##末"});
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].start, 6);
  EXPECT_EQ(spans[0].end, 10);
  EXPECT_NEAR(spans[0].weight, BeWeight(), 1e-9);
}

TEST_F(SplitTest, SplitItemIsNotCutByTheTableEnd) {
  // 117 words fill positions 1 to 117; the split item needs two positions,
  // so the segment closes before it and it starts the next one whole.
  std::vector<WordRecord> roles = RoleEntries({{"们", 0}, {"张", 1}, {"三", 4}});
  roles.push_back({"张三", role::kSplit, 1});
  std::vector<std::string> words = {"始##始"};
  words.insert(words.end(), kLastWordPosition - 1, "们");
  words.push_back("张三");
  words.push_back("末##末");
  std::vector<FoundSpan> spans = TagPerson(roles, words);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].start, 6 + 2 * (kLastWordPosition - 1));
  EXPECT_EQ(spans[0].end, spans[0].start + 4);
  EXPECT_NEAR(spans[0].weight, BeWeight(), 1e-9);
}

}  // namespace
}  // namespace veldra
