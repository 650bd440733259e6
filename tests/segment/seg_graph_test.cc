#include "engine/segment/seg_graph.h"

#include <string>
#include <tuple>
#include <vector>

#include "engine/text/gbk.h"
#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/segment/test_dictionaries.h"

namespace veldra {
namespace {

const std::string kBegin = "始##始";
const std::string kEnd = "末##末";

struct Atom {
  std::string text;
  int kind;
  bool operator==(const Atom&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Atom& atom) {
  return os << "(" << testing::PrintToString(atom.text) << ", " << atom.kind
            << ")";
}

// The atoms of the last split; checks on the way that the atoms' bytes
// read one after another (AtomSpan) are their texts.
std::vector<Atom> Atoms(const CSegGraph& graph) {
  std::vector<Atom> atoms;
  std::string all;
  for (unsigned k = 0; k < graph.atomCount(); ++k) {
    EXPECT_EQ(graph.atomLength(k), static_cast<int>(std::string(graph.atomText(k)).size()));
    EXPECT_EQ(graph.AtomSpan(k, k + 1), graph.atomText(k));
    all += graph.atomText(k);
    atoms.push_back({graph.atomText(k), graph.atomKind(k)});
  }
  EXPECT_EQ(graph.AtomSpan(0, graph.atomCount()), all);
  return atoms;
}

struct SplitCase {
  std::string sentence;
  std::vector<Atom> atoms;
};

TEST(SplitAtomsTest, CutsSentencesIntoAtoms) {
  const SplitCase cases[] = {
      {kBegin + "中国" + kEnd,
       {{kBegin, SentenceBegin}, {"中", Hanzi}, {"国", Hanzi}, {kEnd, SentenceEnd}}},
      // Runs of one kind; the point before a digit belongs to the number.
      {"3.14", {{"3", SingleByte}, {".", FullwidthDigit}, {"14", SingleByte}}},
      {"a.b", {{"a", SingleByte}, {".", Delimiter}, {"b", SingleByte}}},
      {".５６", {{".５６", FullwidthDigit}}},
      {"-5+ab cd", {{"-5", SingleByte}, {"+", Delimiter}, {"ab cd", SingleByte}}},
      {"ＡＢ１２，①あ",
       {{"ＡＢ", FullwidthLetter}, {"１２", FullwidthDigit}, {"，", Delimiter},
        {"①", NumberingSymbol}, {"あ", OtherChar}}},
      // The begin marker only at the very start; the end marker where the
      // sentence closes with it, else anywhere.
      {"中" + kBegin, {{"中", Hanzi}, {"始", Hanzi}, {"##", SingleByte}, {"始", Hanzi}}},
      {"a" + kEnd + "b", {{"a", SingleByte}, {kEnd, SentenceEnd}, {"b", SingleByte}}},
      {kBegin + kEnd + kEnd,
       {{kBegin, SentenceBegin}, {"末", Hanzi}, {"##", SingleByte}, {"末", Hanzi},
        {kEnd, SentenceEnd}}},
      {kBegin + "末##" + kEnd,
       {{kBegin, SentenceBegin}, {"末", Hanzi}, {"##", SingleByte}, {kEnd, SentenceEnd}}},
      // A lead byte at the very end, or just before the closing marker, is
      // read alone.
      {"a\xD6", {{"a", SingleByte}, {"\xD6", Hanzi}}},
      {kBegin + "中\xD6" + kEnd,
       {{kBegin, SentenceBegin}, {"中", Hanzi}, {"\xD6", Hanzi}, {kEnd, SentenceEnd}}},
      {kBegin + "a\xA3" + kEnd,
       {{kBegin, SentenceBegin}, {"a", SingleByte}, {"\xA3", Delimiter},
        {kEnd, SentenceEnd}}},
      {"", {}},
  };
  CSegGraph graph;
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_TRUE(graph.SplitAtoms(c.sentence.c_str()));
    EXPECT_EQ(Atoms(graph), c.atoms);
  }
}

TEST(SplitAtomsTest, LongRunsAreCutInto99ByteAtoms) {
  CSegGraph graph;
  EXPECT_TRUE(graph.SplitAtoms(std::string(250, 'a').c_str()));
  EXPECT_EQ(Atoms(graph), (std::vector<Atom>{{std::string(99, 'a'), SingleByte},
                                             {std::string(99, 'a'), SingleByte},
                                             {std::string(52, 'a'), SingleByte}}));
  std::string wide;
  for (int i = 0; i < 60; ++i) wide += "Ａ";
  graph.SplitAtoms(wide.c_str());
  ASSERT_EQ(graph.atomCount(), 2u);
  EXPECT_EQ(graph.atomLength(0), 98);  // a two-byte character never splits
  EXPECT_EQ(graph.atomLength(1), 22);
}

TEST(SplitAtomsTest, TooManyAtomsKeepTheEndMarker) {
  CSegGraph graph;
  std::string body;
  for (int i = 0; i < 2100; ++i) body += "中";
  EXPECT_FALSE(graph.SplitAtoms((kBegin + body + kEnd).c_str()));
  EXPECT_TRUE(graph.truncated());
  ASSERT_EQ(graph.atomCount(), static_cast<unsigned>(kMaxAtoms));
  EXPECT_EQ(std::string(graph.atomText(kMaxAtoms - 2)), "中");
  EXPECT_EQ(graph.atomKind(kMaxAtoms - 1), SentenceEnd);
  // The atoms' bytes skip the dropped text.
  EXPECT_EQ(graph.AtomSpan(kMaxAtoms - 2, kMaxAtoms), "中" + kEnd);

  // Exactly 2000 atoms fit.
  body.resize(2 * (kMaxAtoms - 2));
  EXPECT_TRUE(graph.SplitAtoms((kBegin + body + kEnd).c_str()));
  EXPECT_FALSE(graph.truncated());
  EXPECT_EQ(graph.atomCount(), static_cast<unsigned>(kMaxAtoms));

  // Without an end marker the rest is dropped.
  body.assign(2 * (kMaxAtoms + 5), 'x');
  for (std::size_t i = 0; i < body.size(); i += 2) body[i] = ',';
  EXPECT_FALSE(graph.SplitAtoms(body.c_str()));
  EXPECT_EQ(graph.atomCount(), static_cast<unsigned>(kMaxAtoms));
}

struct NetCell {
  unsigned row;
  unsigned col;
  double value;
  int tag;
  std::string text;
  bool operator==(const NetCell&) const = default;
};

std::ostream& operator<<(std::ostream& os, const NetCell& c) {
  return os << "(" << c.row << "," << c.col << " " << c.value << " " << c.tag
            << " " << testing::PrintToString(c.text) << ")";
}

std::vector<NetCell> Net(const CSegGraph& graph) {
  std::vector<NetCell> out;
  for (const Cell& c : graph.wordNet().cells()) {
    out.push_back({c.row, c.col, c.value, c.tag, std::string(c.text)});
  }
  return out;
}

// The words of the core dictionary the net tests read. Every test runs
// with the plain dictionary (its lookups) and with the prefix index and
// trie the model's core dictionary keeps (the walk over the atoms' bytes).
const std::vector<WordRecord>& NetWords() {
  static constexpr int kTagQ = TagHandle('q');
  static const std::vector<WordRecord> words = {
      {"中国", kTagNs, 120}, {"中国", kTagN, 30},  {"中国人", kTagN, 15},
      {"国", kTagN, 40},     {"人", kTagN, 50},    {"人", kTagV, 1},
      {"，", kTagW, 900},    {"，，", kTagW, 2},   {"月", kTagN, 70},
      {"月份", kTagN, 12},   {"年", kTagQ, 80},    {"年底", kTagT, 9},
      {"年底前", kTagT, 3}};
  return words;
}

class WordNetTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) core_.IndexPrefixes();
    LoadWords(NetWords(), dir_.File("core.dct"), &core_);
  }
  static constexpr int kTagQ = TagHandle('q');
  ScratchDir dir_;
  CDictionary core_;
  CSegGraph graph_;
};

INSTANTIATE_TEST_SUITE_P(PrefixIndex, WordNetTest, testing::Bool());

TEST_P(WordNetTest, AtomsAndDictionaryWords) {
  ASSERT_TRUE(graph_.BuildWordNet((kBegin + "中国人，" + kEnd).c_str(), core_));
  EXPECT_EQ(Net(graph_),
            (std::vector<NetCell>{
                {0, 1, 2079997, SentenceBegin, kBegin},
                {1, 2, 0, 0, "中"},            // not stored: value 0, tag 0
                {1, 3, 150, 0, "中国"},        // two tags: their sum, tag 0
                {1, 4, 15, kTagN, "中国人"},
                {2, 3, 40, kTagN, "国"},       // one tag: it and its frequency
                {3, 4, 51, 0, "人"},
                {4, 5, 900, kTagW, "，"},      // a stored delimiter
                {5, 6, 2079997, SentenceEnd, kEnd},
            }));
}

TEST_P(WordNetTest, PlaceholdersForNumbersAndStrings) {
  ASSERT_TRUE(graph_.BuildWordNet("12 12a ３ Ｘ ① ; あ", core_));
  // 12 and the space run together into one atom "12 " (a string, the
  // space is no digit); the others are separated by the run rule.
  std::vector<NetCell> net = Net(graph_);
  std::vector<std::tuple<std::string, int, double>> got;
  for (const NetCell& c : net) got.emplace_back(c.text, c.tag, c.value);
  EXPECT_EQ(got, (std::vector<std::tuple<std::string, int, double>>{
                     {"未##串", kTagStringClass, 0},   // "12 12a "
                     {"未##数", kTagNumberClass, 0},   // ３
                     {"未##串", kTagStringClass, 0},   // " "
                     {"未##串", kTagStringClass, 0},   // Ｘ
                     {"未##串", kTagStringClass, 0},   // " "
                     {"未##数", kTagNumberClass, 0},   // ①
                     {"未##串", kTagStringClass, 0},   // " ; "
                     {"あ", OtherChar, 2079997},
                 }));
  graph_.BuildWordNet("12,12a,+-3", core_);
  got.clear();
  for (const NetCell& c : Net(graph_)) got.emplace_back(c.text, c.tag, c.value);
  EXPECT_EQ(got, (std::vector<std::tuple<std::string, int, double>>{
                     {"未##数", kTagNumberClass, 0},
                     {",", kTagW, 2079997},
                     {"未##串", kTagStringClass, 0},
                     {",", kTagW, 2079997},
                     {"+", kTagW, 2079997},
                     {"未##数", kTagNumberClass, 0},  // "-3"
                 }));
}

TEST_P(WordNetTest, YearAndMonthRule) {
  // After a number, 年底 is not offered, nor anything longer from 年.
  ASSERT_TRUE(graph_.BuildWordNet("1998年底前", core_));
  std::vector<NetCell> net = Net(graph_);
  ASSERT_EQ(net.size(), 4u);
  EXPECT_EQ(net[1], (NetCell{1, 2, 80, kTagQ, "年"}));
  // Without the number before it, 年底 and 年底前 are words.
  graph_.BuildWordNet("在年底前", core_);
  net = Net(graph_);
  EXPECT_EQ(net[2], (NetCell{1, 3, 9, kTagT, "年底"}));
  EXPECT_EQ(net[3], (NetCell{1, 4, 3, kTagT, "年底前"}));
  // A Chinese numeral counts as a number too.
  graph_.BuildWordNet("三年底", core_);
  EXPECT_EQ(graph_.wordNet().size(), 3u);
}

TEST_P(WordNetTest, MonthSuffixIsCoveredButNotRead) {
  ASSERT_TRUE(graph_.BuildWordNet("月份", core_));
  EXPECT_EQ(Net(graph_), (std::vector<NetCell>{
                             {0, 1, 0, 0, "月"},         // keeps value 0, tag 0
                             {0, 2, 70, kTagN, "月"},    // 月 over 月份
                             {1, 2, 0, 0, "份"},
                         }));
}

TEST_P(WordNetTest, TrailingSpacesAreTrimmedFromTheCandidate) {
  // "中" then the atom " " (a space run): the candidate "中 " is looked up
  // as "中" and goes on as "中国", a word over all three atoms.
  ASSERT_TRUE(graph_.BuildWordNet("中 国", core_));
  EXPECT_EQ(Net(graph_), (std::vector<NetCell>{
                             {0, 1, 0, 0, "中"},
                             {0, 3, 150, 0, "中国"},
                             {1, 2, 0, kTagStringClass, "未##串"},
                             {2, 3, 40, kTagN, "国"},
                         }));
}

TEST(WordNetWalkTest, PrefixTrieAgreesWithTheLookups) {
  // The trie's walk hands a candidate with a space in it, and a start it
  // does not cover, to the lookups, which trim it; both nets are the same.
  ScratchDir dir;
  CDictionary plain;
  CDictionary indexed;
  indexed.IndexPrefixes();
  LoadWords(NetWords(), dir.File("plain.dct"), &plain);
  LoadWords(NetWords(), dir.File("indexed.dct"), &indexed);
  const std::string kLoneLead(1, '\xB0');
  for (const std::string& sentence :
       {kBegin + "中国人，，" + kEnd, std::string("中国 人"),
        std::string("中 国人"), std::string("中国  人"),
        std::string("月份中国"), std::string("三年底前"),
        std::string("，， ，"), std::string("ab中国x人"),
        "中国" + kLoneLead, kLoneLead + "中国"}) {
    CSegGraph byLookups;
    CSegGraph byWalk;
    byLookups.BuildWordNet(sentence.c_str(), plain);
    byWalk.BuildWordNet(sentence.c_str(), indexed);
    EXPECT_EQ(Net(byWalk), Net(byLookups)) << sentence;
  }
  CSegGraph graph;
  graph.BuildWordNet("中国 人", indexed);
  // "中国 " is trimmed to 中国 (a cell of its own text over the space) and
  // goes on as 中国人.
  EXPECT_EQ(Net(graph), (std::vector<NetCell>{
                            {0, 1, 0, 0, "中"},
                            {0, 2, 150, 0, "中国"},
                            {0, 3, 150, 0, "中国"},
                            {0, 4, 15, kTagN, "中国人"},
                            {1, 2, 40, kTagN, "国"},
                            {1, 3, 40, kTagN, "国"},
                            {2, 3, 0, kTagStringClass, "未##串"},
                            {3, 4, 51, 0, "人"},
                        }));
}

}  // namespace
}  // namespace veldra
