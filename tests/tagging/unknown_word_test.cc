// The unknown-word recognizer: loading its role files, writing recognized
// names into the candidate net, and the given-name test.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/segment/dynamic_array.h"
#include "engine/segment/seg_graph.h"
#include "engine/tagging/unknown_word.h"
#include "engine/text/tag_handle.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tests/tagging/tagging_fixture.h"

namespace veldra {
namespace {

using ::testing::HasSubstr;

// Gives null when no cell runs from `row` to `col`, which is how the tests below see that a name
// was not proposed. The pointer leads to one of the net's cells, so look it up again after each
// SetCell or Recognize.
const Cell* FindCell(const CDynamicArray& net, unsigned row, unsigned col) {
  for (const Cell& cell : net.cells()) {
    if (cell.row == row && cell.col == col) return &cell;
  }
  return nullptr;
}

// Holds one sentence in three forms that must agree: items for the tagger, atoms for turning the
// tagger's byte offsets into net positions, and a net whose cells run between those positions.
// Changing a word in one form means changing it in the others.
class RecognizeTest : public ::testing::Test {
 protected:
  // A person model in which 张, 小, 明 read as B, C, D and 我 as A.
  void SetUp() override {
    // 我 has no entry here. Only the core dictionary below knows it, which leaves it role 0 and
    // keeps it out of the name.
    WriteDct(dir_.File("nr.dct"), {{"张", 1, 50}, {"小", 2, 30}, {"明", 3, 40}});
    CContextStat stat;
    // The counts 1 to 2 and 2 to 3 support the chain 张, 小, 明. The frequencies also enter
    // NameWeight(), so a change here must be repeated there.
    AssignStats(&stat,
                {{0, 500}, {1, 20}, {2, 15}, {3, 12}, {100, 10}, {101, 10}},
                {{101, 1, 3}, {1, 2, 10}, {2, 3, 10}, {3, 101, 5},
                 {100, 0, 5}, {0, 101, 5}});
    std::string error;
    ASSERT_TRUE(stat.Save(dir_.File("nr.ctx"), &error)) << error;
    // The core entries give 张, 小 and 明 role 0 as a second candidate. With a single candidate a
    // word would close its segment in the middle of the name. Role 0 still loses on emission: for
    // 张 it costs ln(502) - ln(2), about 5.5, against ln(21) - ln(51), about -0.9, for role 1.
    LoadDct(&core_, dir_, "core",
            {{"我", TagHandle('r'), 100}, {"张", kTagN, 1}, {"小", kTagA, 1},
             {"明", kTagA, 1}});
    // Load takes the path without extension and reads nr.dct and nr.ctx from it.
    ASSERT_TRUE(person_.Load(dir_.File("nr"), Person, &error)) << error;

    items_ = MakeItems({"始##始", "我", "张", "小", "明", "末##末"});
    // A sentence marker counts as one atom, so here atom k is item k. The cells set below from k
    // to k + 1 depend on that.
    atoms_.SplitAtoms(kSentence);
    ASSERT_EQ(atoms_.atomCount(), 6u);
    // The rough pass leaves one cell per word.
    for (int k = 0; k < 6; ++k) net_.SetCell(k, k + 1, 1, 0, items_[k].text);
  }

  // BCD: the sum of ln(F(role) + 1) - ln(f + 1) less ln of the prior.
  static double NameWeight() {
    // The three role terms are about -0.887, -0.661 and -1.149. With 0.421 added for the prior,
    // the weight is about -2.277.
    return std::log(21.0) - std::log(51.0) + std::log(16.0) - std::log(31.0) +
           std::log(13.0) - std::log(41.0) - std::log(0.656624);
  }

  // Must spell the items joined in order, because span offsets count bytes from its start.
  static constexpr const char* kSentence = "始##始我张小明末##末";
  TaggingTempDir dir_;
  CDictionary core_;
  CUnknowWord person_;
  std::vector<WordItem> items_;
  CSegGraph atoms_;
  CDynamicArray net_{true};
};

TEST_F(RecognizeTest, PersonNameBecomesANewCell) {
  EXPECT_TRUE(person_.Recognize(items_.data(), core_, net_, atoms_));
  ASSERT_EQ(person_.roleTagger.foundCount(), 1);
  // Offsets are bytes, two to a Chinese character: the marker takes 6 and 我 takes 2, so 张 starts
  // at 8 and three characters end at 14.
  EXPECT_EQ(person_.roleTagger.foundSpan(0).start, 8);
  EXPECT_EQ(person_.roleTagger.foundSpan(0).end, 14);

  // Bytes 8 to 14 are atoms 2, 3 and 4. The column is the atom after the last one, hence 5.
  const Cell* cell = FindCell(net_, 2, 5);
  ASSERT_NE(cell, nullptr);
  EXPECT_NEAR(cell->value, NameWeight(), 1e-9);
  EXPECT_EQ(cell->tag, -28274);
  EXPECT_EQ(cell->text, "未##人");
  // The six word cells stay beside the new one; the name is an alternative path, not a
  // replacement.
  EXPECT_EQ(net_.cells().size(), 7u);
  // The rough result itself is left alone.
  EXPECT_EQ(items_[2].tag, 0);
  EXPECT_STREQ(items_[2].text, "张");
}

TEST_F(RecognizeTest, ExistingCellChangesOnlyForAStrictlySmallerWeight) {
  // Tagging once beforehand yields the exact double that Recognize will compute again.
  // NameWeight() may differ in the last bits and would not give a true tie.
  person_.roleTagger.TagSentence(items_.data(), core_, person_.roleDictionary);
  ASSERT_EQ(person_.roleTagger.foundCount(), 1);
  const double weight = person_.roleTagger.foundSpan(0).weight;
  struct Case {
    double existing;
    bool replaced;
  };
  // The name weighs about -2.277: smaller than 12.5, equal to itself, and larger than -10. Only
  // the first case may replace value and tag.
  for (Case c : {Case{12.5, true}, Case{weight, false}, Case{-10, false}}) {
    SCOPED_TRACE(c.existing);
    // Sets value and tag anew in each round, since an earlier round may have replaced them.
    net_.SetCell(2, 5, c.existing, kTagN, "张小明");
    person_.Recognize(items_.data(), core_, net_, atoms_);
    const Cell* cell = FindCell(net_, 2, 5);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text, "张小明");  // an existing cell keeps its text
    if (c.replaced) {
      EXPECT_NEAR(cell->value, NameWeight(), 1e-9);
      EXPECT_EQ(cell->tag, -28274);
    } else {
      EXPECT_EQ(cell->value, c.existing);
      EXPECT_EQ(cell->tag, kTagN);
    }
  }
}

TEST_F(RecognizeTest, SpansBeyondTheAtomsAreDropped) {
  CSegGraph shortAtoms;
  // These atoms cover only bytes 0 to 8, while the name runs from 8 to 14. The tagger reads the
  // items and still finds the span, but no atoms match it, so the net keeps its six cells.
  shortAtoms.SplitAtoms("始##始我");
  person_.Recognize(items_.data(), core_, net_, shortAtoms);
  EXPECT_EQ(person_.roleTagger.foundCount(), 1);
  EXPECT_EQ(net_.cells().size(), 6u);
}

TEST_F(RecognizeTest, PlaceRunTakesThePlaceClass) {
  CUnknowWord place;
  // No ns.ctx is written, so the statistics stay empty and the emission costs decide. The chosen
  // roles cost -ln(1001), about -6.9, which also beats the role 0 that core_ offers, for example
  // ln(2) - ln(2) = 0 for 张.
  WriteDct(dir_.File("ns.dct"),
           RoleEntries({{"张", 1}, {"小", 2}, {"明", 3}, {"我", 0}}));
  std::string error;
  ASSERT_TRUE(place.Load(dir_.File("ns"), Place, &error)) << error;
  place.Recognize(items_.data(), core_, net_, atoms_);
  const Cell* cell = FindCell(net_, 2, 5);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->tag, -28275);
  EXPECT_EQ(cell->text, "未##地");
  // ln 1 + the three words and the end marker after them (which adds 0).
  EXPECT_NEAR(cell->value, 3 * ChosenCost(), 1e-9);
}

// A name longer than a word holds (a run of one character read as name
// parts again and again) becomes no cell: the refined result could only
// cut it short. One byte less than the limit still does.
TEST_F(RecognizeTest, NamesLongerThanAWordAreNotProposed) {
  CUnknowWord place;
  WriteDct(dir_.File("ns.dct"), RoleEntries({{"张", 1}, {"小", 2}, {"明", 3}}));
  std::string error;
  ASSERT_TRUE(place.Load(dir_.File("ns"), Place, &error)) << error;
  struct Case {
    int middles;  // the 小 between 张 and 明
    bool proposed;
  };
  // The name has middles + 2 characters of two bytes: 47 gives 98 bytes and a cell, 48 gives 100
  // bytes and none.
  for (const Case c : {Case{1, true}, Case{47, true}, Case{48, false},
                       Case{70, false}}) {
    SCOPED_TRACE(c.middles);
    std::vector<std::string> words = {"始##始", "我", "张"};
    words.insert(words.end(), c.middles, "小");
    words.insert(words.end(), {"明", "末##末"});
    std::vector<WordItem> items = MakeItems(words);
    std::string sentence;
    for (const std::string& w : words) sentence += w;
    CSegGraph atoms;
    atoms.SplitAtoms(sentence.c_str());
    ASSERT_EQ(atoms.atomCount(), words.size());
    // A new net for each case, because a cell left from a shorter name would upset the count
    // below.
    CDynamicArray net(true);
    for (size_t k = 0; k < words.size(); ++k) {
      net.SetCell(k, k + 1, 1, 0, items[k].text);
    }
    place.Recognize(items.data(), core_, net, atoms);
    ASSERT_EQ(place.roleTagger.foundCount(), 1);
    const FoundSpan& span = place.roleTagger.foundSpan(0);
    // The length limit does not act in the tagger: the span is found at full length even when no
    // cell follows.
    EXPECT_EQ(span.end - span.start, 2 * (c.middles + 2));
    const Cell* cell = FindCell(net, 2, 2 + c.middles + 2);
    EXPECT_EQ(cell != nullptr, c.proposed);
    EXPECT_EQ(net.cells().size(), words.size() + (c.proposed ? 1 : 0));
  }
}

TEST_F(RecognizeTest, RecognizerOfAnUnknownKindLeavesEverythingAlone) {
  CUnknowWord other;
  // The files are the working person model, so only the kind keeps a name from being proposed.
  EXPECT_TRUE(other.Load(dir_.File("nr"), 0));
  EXPECT_EQ(other.newWordTag, 0);
  EXPECT_TRUE(other.Recognize(items_.data(), core_, net_, atoms_));
  EXPECT_EQ(net_.cells().size(), 6u);
  // A tagger of kind Pos writes tags back into the items, so the cell count alone would not show
  // that nothing changed.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(items_[k].tag, 0);
}

// Loading.

TEST(UnknownWordLoadTest, KindDecidesTheClassTagAndText) {
  TaggingTempDir dir;
  struct Case {
    int kind;
    int tag;
    const char* text;
  };
  for (Case c : {Case{Person, -28274, "未##人"},
                 Case{Transliteration, -28274, "未##人"},
                 Case{Place, -28275, "未##地"}}) {
    CUnknowWord recognizer;
    // With both files missing, Load has nothing to read and the results come from the kind alone.
    EXPECT_TRUE(recognizer.Load(dir.File("missing"), c.kind));
    EXPECT_EQ(recognizer.roleTagger.kind, c.kind);
    EXPECT_EQ(recognizer.newWordTag, c.tag);
    EXPECT_EQ(recognizer.newWordText, c.text);
  }
  // Any other kind: tag 0, the text as it was.
  CUnknowWord recognizer;
  // The same recognizer is loaded twice on purpose: the tag goes back to 0 while the text of the
  // first load remains.
  recognizer.Load(dir.File("missing"), Place);
  EXPECT_TRUE(recognizer.Load(dir.File("missing"), 7));
  EXPECT_EQ(recognizer.newWordTag, 0);
  EXPECT_EQ(recognizer.newWordText, "未##地");
}

TEST(UnknownWordLoadTest, MissingFilesAreNoError) {
  TaggingTempDir dir;
  CUnknowWord recognizer;
  std::string error;
  EXPECT_TRUE(recognizer.Load(dir.File("nr"), Person, &error));
  EXPECT_EQ(error, "");
  EXPECT_FALSE(recognizer.roleDictionary.loaded());
  EXPECT_TRUE(recognizer.roleTagger.context.tagTable().empty());
}

TEST(UnknownWordLoadTest, MalformedFilesAreNamed) {
  TaggingTempDir dir;
  {
    std::ofstream(dir.File("bad.dct"), std::ios::binary) << "abc";
    CUnknowWord recognizer;
    std::string error;
    // The failure is reported through the return value and the message, but Load goes on, so the
    // class tag is set all the same.
    EXPECT_FALSE(recognizer.Load(dir.File("bad"), Person, &error));
    EXPECT_THAT(error, HasSubstr(dir.File("bad.dct")));
    // The other steps still ran.
    EXPECT_EQ(recognizer.newWordTag, -28274);
  }
  {
    // A valid dictionary leaves the statistics as the only possible cause of the failure.
    WriteDct(dir.File("ctx.dct"), {{"张", 1, 5}});
    std::ofstream(dir.File("ctx.ctx"), std::ios::binary) << "\x02";
    CUnknowWord recognizer;
    std::string error;
    EXPECT_FALSE(recognizer.Load(dir.File("ctx"), Place, &error));
    EXPECT_THAT(error, HasSubstr(dir.File("ctx.ctx")));
    EXPECT_TRUE(recognizer.roleDictionary.loaded());
  }
}

TEST(UnknownWordLoadTest, ClearEmptiesDictionaryAndStatistics) {
  TaggingTempDir dir;
  WriteDct(dir.File("nr.dct"), {{"张", 1, 5}});
  CContextStat stat;
  AssignStats(&stat, {{1, 5}});
  ASSERT_TRUE(stat.Save(dir.File("nr.ctx")));
  CUnknowWord recognizer;
  ASSERT_TRUE(recognizer.Load(dir.File("nr"), Person));
  char word[] = "张";
  // Checked before Clear as well, since the zeros afterwards prove nothing unless the values were
  // there.
  EXPECT_EQ(recognizer.roleDictionary.WordFrequency(word, 1), 5);
  EXPECT_EQ(recognizer.roleTagger.context.TagFrequency(1), 5);
  recognizer.Clear();
  EXPECT_EQ(recognizer.roleDictionary.WordFrequency(word, 1), 0);
  EXPECT_EQ(recognizer.roleTagger.context.TagFrequency(1), 0);
}

// PrefersGivenName.

struct GivenNameModel {
  // fC1 and fC2 are the role frequencies of 明 and 华, f1 to f4 the totals of roles 1 to 4, and
  // count23 and count14 the transitions of the two readings, C D and B E.
  int fC1Role2, fC2Role3, fC1Role1, fC2Role4;
  int f1, f2, f3, f4;
  int count23, count14;
};

// The temporary directory is named after the running test and emptied on construction, so a test
// calling this must not hold a TaggingTempDir of its own: both would use the same path.
bool PrefersGivenName(const GivenNameModel& m, const char* word) {
  TaggingTempDir dir;
  WriteDct(dir.File("nr.dct"), {{"明", 2, m.fC1Role2},
                                {"明", 1, m.fC1Role1},
                                {"华", 3, m.fC2Role3},
                                {"华", 4, m.fC2Role4}});
  CUnknowWord recognizer;
  // EXPECT rather than ASSERT, which needs a function returning void.
  EXPECT_TRUE(recognizer.Load(dir.File("nr"), Person));
  AssignStats(&recognizer.roleTagger.context,
              {{1, m.f1}, {2, m.f2}, {3, m.f3}, {4, m.f4}},
              {{2, 3, m.count23}, {1, 4, m.count14}});
  return recognizer.PrefersGivenName(word);
}

TEST(PrefersGivenNameTest, Formula) {
  // Frequent as given-name characters: C D reads better.
  const GivenNameModel given{30, 40, 2, 1, 50, 20, 20, 10, 10, 5};
  // C D leads in each part: 31/21 against 3/51 for 明, 41/21 against 2/11 for 华, and 10/20 against
  // 5/50 for the transition.
  EXPECT_TRUE(PrefersGivenName(given, "明华"));
  // Here a plain log-probability comparison would choose C D as well; the
  // score's second subtraction of ln(F(2) + 1), with F(2) ten times F(1),
  // turns it to B E.
  const GivenNameModel surname{20, 20, 2, 2, 10, 100, 100, 10, 90, 1};
  // Plainly, C D has 21/101 * 21/101 * 90/100, about 0.039, and B E 3/11 * 3/11 * 1/10, about
  // 0.0074. Dividing C D by 101 once more leaves about 0.0004, below B E even if that is divided
  // by 11 again, about 0.0007.
  EXPECT_FALSE(PrefersGivenName(surname, "明华"));
}

TEST(PrefersGivenNameTest, OnlyFourByteWords) {
  // This model prefers C D for 明华, so the refusals below, for words of 2, 6 and 0 bytes, come from
  // the length.
  const GivenNameModel given{30, 40, 2, 1, 50, 20, 20, 10, 10, 5};
  EXPECT_FALSE(PrefersGivenName(given, "明"));
  EXPECT_FALSE(PrefersGivenName(given, "明华明"));
  EXPECT_FALSE(PrefersGivenName(given, ""));
}

}  // namespace
}  // namespace veldra
