// Person patterns and place/transliteration role runs, driven through
// TagSentence with role dictionaries that make every word take a chosen role.
#include <cmath>
#include <string>
#include <vector>

#include "engine/text/gbk.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tests/tagging/tagging_fixture.h"

namespace veldra {
namespace {

// Characters in none of the transliteration sets; one per position, so that
// each word has exactly one chosen role.
const char* const kPool[] = {"们", "雪", "冬", "草", "书", "笔", "纸",
                             "灯", "火", "桌", "椅", "窗", "碗", "杯"};

int RoleOfLetter(char letter) { return letter - 'A'; }

// Words for a string of role letters; `overrides` replace the pool
// character at some positions.
std::vector<RoleWord> WordsFor(const std::string& letters,
                               const std::vector<std::pair<int, std::string>>&
                                   overrides = {}) {
  std::vector<RoleWord> words;
  for (std::size_t k = 0; k < letters.size(); ++k) {
    words.push_back({kPool[k], RoleOfLetter(letters[k])});
  }
  for (const auto& [k, word] : overrides) words[k].word = word;
  return words;
}

// Byte offsets of words in a sentence of two-byte words after the 6-byte
// begin marker.
int StartOf(int word) { return 6 + 2 * word; }

struct ExpectedSpan {
  int firstWord;
  int lastWord;
  double weight;
};

class PatternTest : public ::testing::Test {
 protected:
  std::vector<FoundSpan> Tag(TaggerKind kind,
                             const std::vector<RoleWord>& words) {
    LoadDct(&roles_, dir_, "roles", RoleEntries(words));
    span_.kind = kind;
    std::vector<WordItem> items = MakeItems(Sentence(words));
    EXPECT_TRUE(span_.TagSentence(items.data(), core_, roles_));
    return Spans(span_);
  }

  static void ExpectSpans(const std::vector<FoundSpan>& actual,
                          const std::vector<ExpectedSpan>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      SCOPED_TRACE("span " + std::to_string(k));
      EXPECT_EQ(actual[k].start, StartOf(expected[k].firstWord));
      EXPECT_EQ(actual[k].end, StartOf(expected[k].lastWord + 1));
      EXPECT_NEAR(actual[k].weight, expected[k].weight, 1e-9);
    }
  }

  TaggingTempDir dir_;
  CDictionary core_;
  CDictionary roles_;
  CSpan span_;
};

TEST_F(PatternTest, PoolHoldsNoTransliterationCharacter) {
  std::string joined;
  for (const char* c : kPool) joined += c;
  EXPECT_EQ(MaxTransliterationCount(joined.c_str()), 0);
  EXPECT_GT(MaxTransliterationCount("阿"), 0);
}

// Weight of a person span of `n` chosen words with prior `factor`.
double PersonWeight(int n, double factor) {
  return n * ChosenCost() - std::log(factor);
}

struct PersonCase {
  const char* name;
  std::string letters;
  std::vector<std::pair<int, std::string>> overrides;
  std::vector<ExpectedSpan> spans;
};

TEST_F(PatternTest, PersonPatterns) {
  const std::vector<PersonCase> cases = {
      {"BCD in the middle", "AABCDA", {}, {{2, 4, PersonWeight(3, 0.656624)}}},
      {"BBCD is tried before BBC and BCD", "BBCD", {},
       {{0, 3, PersonWeight(4, 0.003606)}}},
      {"FB before E is refused, then BE", "FBE", {},
       {{1, 2, PersonWeight(2, 0.146116)}}},
      {"FB before C is refused, then BC is no pattern", "FBCA", {}, {}},
      {"FB before A", "FBA", {}, {{0, 1, PersonWeight(2, 0.009157)}}},
      {"middle dot before the span", "ABE", {{0, "·"}}, {}},
      {"middle dot after the span", "BEA", {{2, "·"}}, {}},
      {"CDCD of plain characters is CD twice", "CDCD", {},
       {{0, 1, PersonWeight(2, 0.090367)}, {2, 3, PersonWeight(2, 0.090367)}}},
      {"CDCD with a transliteration character is skipped whole", "CDCDBE",
       {{0, "阿"}}, {{4, 5, PersonWeight(2, 0.146116)}}},
      {"Y alone", "AYA", {}, {{1, 1, PersonWeight(1, 0.034324)}}},
      {"XD", "XDA", {}, {{0, 1, PersonWeight(2, 0.009735)}}},
      {"BG", "BGA", {}, {{0, 1, PersonWeight(2, 0.009136)}}},
      {"two names in one segment", "BEACD", {},
       {{0, 1, PersonWeight(2, 0.146116)}, {3, 4, PersonWeight(2, 0.090367)}}},
      {"no name", "AAEA", {}, {}},
  };
  for (const PersonCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSpans(Tag(Person, WordsFor(c.letters, c.overrides)), c.spans);
  }
}

// Weight of a run of `n` chosen words followed by `next` chosen words in the
// cost (1 inside a segment, 0 when the end marker follows), with penalty p.
double RunWeight(int n, int next, double p) {
  return std::log(p) + (n + next) * ChosenCost();
}

struct RunCase {
  const char* name;
  std::vector<int> roles;
  std::vector<ExpectedSpan> spans;
};

TEST_F(PatternTest, RoleRuns) {
  const std::vector<RunCase> cases = {
      {"1 1 1 3 3 counts one point for the third 1 and one for the second 3",
       {1, 1, 1, 3, 3, 0}, {{0, 4, RunWeight(5, 1, 3)}}},
      {"the penalty is not reset within a segment",
       {2, 3, 0, 1, 3, 0}, {{0, 1, RunWeight(2, 1, 2)}, {3, 4, RunWeight(2, 1, 2)}}},
      {"a run of 3s alone is no span", {0, 3, 3, 0}, {}},
      {"a single 1 is a span of one position", {0, 1, 0}, {{1, 1, RunWeight(1, 1, 1)}}},
      {"a single 2 carries one point", {0, 2, 0}, {{1, 1, RunWeight(1, 1, 2)}}},
      {"1 2 2 3", {1, 2, 2, 3, 0}, {{0, 3, RunWeight(4, 1, 1)}}},
      {"a run before the end marker adds nothing after it", {0, 1, 2},
       {{1, 2, RunWeight(2, 0, 1)}}},
      {"a 1 after a run of 2s starts a new span", {2, 2, 1, 3, 0},
       {{0, 1, RunWeight(2, 1, 2)}, {2, 3, RunWeight(2, 1, 2)}}},
  };
  for (TaggerKind kind : {Place, Transliteration}) {
    for (const RunCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kind == Place ? " (place)" : " (translit)"));
      std::vector<RoleWord> words;
      for (std::size_t k = 0; k < c.roles.size(); ++k) {
        words.push_back({kPool[k], c.roles[k]});
      }
      ExpectSpans(Tag(kind, words), c.spans);
    }
  }
}

TEST_F(PatternTest, SpanCostUsesTheStatisticsAndTheRoleDictionary) {
  // F(1) = 9, F(3) = 4: a span of 1 then 3 costs
  // ln 10 - ln 1001 + ln 5 - ln 1001 before the penalty.
  AssignStats(&span_.context, {{1, 9}, {3, 4}, {kDecoyRole, 0}});
  std::vector<FoundSpan> spans = Tag(Place, {{"们", 1}, {"雪", 3}});
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_NEAR(spans[0].weight,
              std::log(10.0) + std::log(5.0) + 2 * ChosenCost(), 1e-9);
}

TEST_F(PatternTest, PersonPatternsNeverCrossSegments) {
  // 们 has a single role, so its segment closes after it: B | E gives no
  // span.
  std::vector<RoleWord> words = {{"们", 1}, {"书", 4}};
  std::vector<WordRecord> records = {{"们", 1, 1000}, {"书", 4, 1000},
                                     {"书", kDecoyRole, 0}};
  LoadDct(&roles_, dir_, "roles", records);
  span_.kind = Person;
  std::vector<WordItem> items = MakeItems(Sentence(words));
  span_.TagSentence(items.data(), core_, roles_);
  EXPECT_EQ(span_.foundCount(), 0);
}

}  // namespace
}  // namespace veldra
