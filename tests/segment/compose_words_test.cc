/*
 * Checks how a path of atom positions is turned into words, numbers and time items, and checks the
 * text-only rules for reading a number and recognising a year. The fixture loads a tiny
 * dictionary; its helper builds the word net first, composes the path over that net, then reads
 * back the items of one result. The composed words also land as cells in the segment's candidate
 * net, which outlives a single composition, so a reused segment carries earlier cells along. The
 * table tests for number items and years need no segment or dictionary and work on plain strings.
 */
#include <string>
#include <vector>

#include "engine/segment/number_words.h"
#include "engine/segment/segment.h"
#include "engine/text/gbk.h"
#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/segment/test_dictionaries.h"

namespace veldra {
namespace {

constexpr int kNumber = kTagNumberClass;
constexpr int kTime = kTagTimeClass;
constexpr int kPunct = kTagW;
constexpr int kTagF = TagHandle('f');

struct Item {
  std::string text;
  int tag;
  // A dictionary word comes back with its loaded count, such as 30 for 上. Merged numbers and times
  // are expected with 0, and a path word that has no cell in the net with 10000.
  double weight;
  // Memberwise, so the weights are compared exactly, without a tolerance.
  bool operator==(const Item&) const = default;
};

// Row is the first atom of the word and col the position just after its last one. In 3.14元 the
// atoms 3, . and 14 merge into (0, 3), and 元 follows as (3, 4).
struct Candidate {
  unsigned row;
  unsigned col;
  std::string text;
  int tag;
  bool operator==(const Candidate&) const = default;
};

// Must stay in the same namespace as Item: gtest finds it by argument-dependent lookup when it
// prints a failed comparison.
std::ostream& operator<<(std::ostream& os, const Item& i) {
  return os << "{" << testing::PrintToString(i.text) << ", " << i.tag << ", "
            << i.weight << "}";
}
std::ostream& operator<<(std::ostream& os, const Candidate& c) {
  return os << "{" << c.row << ", " << c.col << ", "
            << testing::PrintToString(c.text) << ", " << c.tag << "}";
}

struct ComposeCase {
  const char* name;
  std::string sentence;
  // Each neighbouring pair of positions bounds one word. For 三月份, {0, 1, 3} gives 三 over atom 0
  // and 月份 over atoms 1 and 2. An empty path therefore yields no words.
  std::vector<int> path;  // atom positions; -1 is appended
  std::vector<Item> items;
  // Merged numbers and times stand here under the class texts 未##数 and 未##时, while the items keep
  // the wording of the sentence.
  std::vector<Candidate> candidates;
};

class ComposeWordsTest : public testing::Test {
 protected:
  // Runs anew for each test of the fixture. Words used in the tests but not listed here, such as 年
  // or 元, are expected with tag 0.
  void SetUp() override {
    LoadWords({{"上", kTagF, 30}, {"面", kTagN, 8}, {"钟", kTagN, 6},
               {"号", kTagN, 5}, {"个", TagHandle('q'), 9}},
              dir_.File("core.dct"), &core_);
  }
  // Builds the atoms and word net of `sentence`, composes `path` into
  // result `r` and returns its items.
  std::vector<Item> Compose(CSegment* segment, const std::string& sentence,
                            std::vector<int> path, int r = 0) {
    // Composition works on this net, so it has to be built from the same sentence beforehand.
    segment->segGraph.BuildWordNet(sentence.c_str(), core_);
    // The path is a by-value copy, so the end mark never reaches the caller's vector, which a
    // caller may go on using.
    path.push_back(-1);
    // A fatal ASSERT is not possible here, because it needs a function returning void.
    EXPECT_TRUE(segment->ComposeWords(path, r));
    std::vector<Item> items;
    for (const WordItem& item : segment->results[r]) {
      // An empty text marks the end of the items and must carry tag -1; entries after it are not
      // read.
      if (item.text[0] == 0) {
        EXPECT_EQ(item.tag, -1);
        break;
      }
      items.push_back({item.text, item.tag, item.weight});
    }
    return items;
  }
  static std::vector<Candidate> Candidates(const CSegment& segment) {
    std::vector<Candidate> out;
    for (const Cell& c : segment.candidateNet.cells()) {
      // A cell covers at least one atom.
      EXPECT_GT(c.col, c.row);
      out.push_back({c.row, c.col, std::string(c.text), c.tag});
    }
    return out;
  }

  ScratchDir dir_;
  CDictionary core_;
};

TEST_F(ComposeWordsTest, NumbersTimesAndPlainWords) {
  const ComposeCase cases[] = {
      {"markers are plain words", "始##始上面末##末", {0, 1, 2, 3, 4},
       {{"始##始", SentenceBegin, 2079997}, {"上", kTagF, 30},
        {"面", kTagN, 8}, {"末##末", SentenceEnd, 2079997}},
       {{0, 1, "始##始", SentenceBegin}, {1, 2, "上", kTagF},
        {2, 3, "面", kTagN}, {3, 4, "末##末", SentenceEnd}}},
      {"a year in numerals", "一九九八年", {0, 1, 2, 3, 4, 5},
       {{"一九九八年", kTime, 0}},
       {{0, 5, "未##时", kTime}}},
      {"a month", "十二月号", {0, 1, 2, 3, 4},
       {{"十二月", kTime, 0}, {"号", kTagN, 5}},
       {{0, 3, "未##时", kTime}, {3, 4, "号", kTagN}}},
      {"月份 is a time unit", "三月份", {0, 1, 3},
       {{"三月份", kTime, 0}},
       {{0, 3, "未##时", kTime}}},
      {"an hour ends at 点", "三点钟", {0, 1, 2, 3},
       {{"三点", kTime, 0}, {"钟", kTagN, 6}},
       {{0, 2, "未##时", kTime}, {2, 3, "钟", kTagN}}},
      {"a lone 上 is no number", "上面", {0, 1, 2},
       {{"上", kTagF, 30}, {"面", kTagN, 8}},
       {{0, 1, "上", kTagF}, {1, 2, "面", kTagN}}},
      {"a lone 几 is a number", "几个", {0, 1, 2},
       {{"几", kNumber, 0}, {"个", TagHandle('q'), 9}},
       {{0, 1, "未##数", kNumber}, {1, 2, "个", TagHandle('q')}}},
      {"12 cannot take 年", "12年", {0, 1, 2},
       {{"12", kNumber, 0}, {"年", 0, 0}},
       {{0, 1, "未##数", kNumber}, {1, 2, "年", 0}}},
      {"98 takes 年", "98年", {0, 1, 2},
       {{"98年", kTime, 0}},
       {{0, 2, "未##时", kTime}}},
      {"a dash after a number is split off", "１９９０—１９９５年",
       {0, 1, 2, 3, 4},
       {{"１９９０", kNumber, 0}, {"—", kPunct, 0}, {"１９９５年", kTime, 0}},
       {{0, 1, "未##数", kNumber}, {1, 2, "—", kPunct},
        {2, 4, "未##时", kTime}}},
      {"a separator goes back to the next item", "12.中", {0, 1, 2, 3},
       {{"12", kNumber, 0}, {".", kPunct, 2079997}, {"中", 0, 0}},
       {{0, 1, "未##数", kNumber}, {1, 2, ".", kPunct}, {2, 3, "中", 0}}},
      {"3.14 is one number", "3.14元", {0, 1, 2, 3, 4},
       {{"3.14", kNumber, 0}, {"元", 0, 0}},
       {{0, 3, "未##数", kNumber}, {3, 4, "元", 0}}},
      // Left open: "-5" is one atom, so there is no dash atom to split off;
      // it stays a signed number.
      {"a dash inside an atom stays", "１-5", {0, 1, 2},
       {{"１", kNumber, 0}, {"-5", kNumber, 0}},
       {{0, 1, "未##数", kNumber}, {1, 2, "未##数", kNumber}}},
      // Left open: "12/" is one atom; its separator cannot be given back as
      // a word of its own, so it stays in the number.
      {"a separator at the end of an atom stays", "12/中", {0, 1, 2},
       {{"12/", kNumber, 0}, {"中", 0, 0}},
       {{0, 1, "未##数", kNumber}, {1, 2, "中", 0}}},
      // After the dash split only the separator is left: it keeps the
      // first word's tag and its own text.
      {"only a separator after a dash", "１-．中", {0, 1, 2, 3, 4},
       {{"１", kNumber, 0}, {"-", kPunct, 0}, {"．", kNumber, 0},
        {"中", 0, 0}},
       {{0, 1, "未##数", kNumber}, {1, 2, "-", kPunct}, {2, 3, "．", kNumber},
        {3, 4, "中", 0}}},
      {"a word over several atoms", "上面", {0, 2},
       {{"上面", 0, 10000}},  // no such cell in the net
       {{0, 2, "上面", 0}}},
      {"an empty path", "上面", {},
       {},
       {}},
      // Two atoms of 99 and 51 letters: the word over both is cut to the
      // 99 bytes an item holds.
      {"a path word longer than an item holds", std::string(150, 'a'), {0, 2},
       {{std::string(99, 'a'), 0, 10000}},
       {{0, 2, std::string(99, 'a'), 0}}},
  };
  for (const ComposeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh segment per case keeps candidate cells from an earlier case out of the comparison
    // below.
    CSegment segment;
    EXPECT_EQ(Compose(&segment, c.sentence, c.path), c.items);
    EXPECT_EQ(Candidates(segment), c.candidates);
  }
}

// Both paths span atoms 0 to 2, so they meet in the one cell (0, 2). The first call stores it as a
// time word; the second finds no single word 98年 in the net and overwrites tag and value with 0
// and 10000, yet the class text of the first call remains.
TEST_F(ComposeWordsTest, LaterResultsReplaceTagAndValueButNotText) {
  CSegment segment;
  Compose(&segment, "98年", {0, 1, 2}, 0);  // 98年: a time word
  Compose(&segment, "98年", {0, 2}, 1);     // 98年: one absent word
  // Fatal, since the first cell is read next.
  ASSERT_EQ(segment.candidateNet.size(), 1u);
  const Cell& cell = segment.candidateNet.cells()[0];
  EXPECT_EQ(cell.text, "未##时");
  EXPECT_EQ(cell.tag, 0);
  EXPECT_EQ(cell.value, 10000);
}

TEST_F(ComposeWordsTest, MergedTextsStayWithin99Bytes) {
  // A numeral takes two bytes, so 49 of them fill 98 bytes and a fiftieth would make 100. The
  // remaining 11 start a second item of 22 bytes.
  std::string numerals;
  std::vector<int> path;
  for (int i = 0; i < 60; ++i) {
    numerals += "一";
    path.push_back(i);
  }
  // 60 atoms need 61 positions, the last one closing the final word.
  path.push_back(60);
  CSegment segment;
  std::vector<Item> items = Compose(&segment, numerals, path);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text.size(), 98u);  // 49 numerals
  EXPECT_EQ(items[1].text.size(), 22u);
  EXPECT_EQ(Candidates(segment),
            (std::vector<Candidate>{{0, 49, "未##数", kNumber},
                                    {49, 60, "未##数", kNumber}}));

  // A time unit that no longer fits stays a word of its own.
  numerals.resize(98);
  // 98 bytes of numerals plus the two of 月 make 100, one more than fits.
  numerals += "月";
  // The vector still holds 0 to 60 from above; this keeps 0 to 48, and the two positions added
  // next close the last numeral and 月.
  path.resize(49);
  path.push_back(49);
  path.push_back(50);
  items = Compose(&segment, numerals, path);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].tag, kNumber);
  EXPECT_EQ(items[1].text, "月");
}

// The rule on word texts alone, as the trainer uses it: what item the
// words from the first on make, and how many words it takes.
TEST(ReadNumberItemTest, ItemsOfWordSequences) {
  struct Case {
    std::vector<std::string> words;
    // Tells whether a number came just before. Only then is a leading dash split off: — and ５ give
    // the text ５ when true, but —５ when false.
    bool afterNumber;
    NumberItemKind kind;
    // Counts a split-off dash as well, so — and ５ take 2 words in both cases. A separator that is
    // given back is not counted: 12, . and 中 take 1.
    std::size_t taken;
    std::string text;
    // Byte length of the split-off dash, 2 for — and 1 for -, or 0 if none was split off.
    std::size_t dash;
  } cases[] = {
      {{"电脑"}, false, NumberItemKind::kWord, 1, "电脑", 0},
      {{"第"}, false, NumberItemKind::kWord, 1, "第", 0},
      {{"第一"}, false, NumberItemKind::kNumber, 1, "第一", 0},
      {{"一九九八", "年", "春"}, false, NumberItemKind::kTime, 2, "一九九八年", 0},
      {{"百", "年"}, false, NumberItemKind::kNumber, 1, "百", 0},
      {{"三", "月份"}, false, NumberItemKind::kTime, 2, "三月份", 0},
      {{"十点"}, false, NumberItemKind::kTime, 1, "十点", 0},
      {{"1", "2", "元"}, false, NumberItemKind::kNumber, 2, "12", 0},
      {{"12", ".", "中"}, false, NumberItemKind::kNumber, 1, "12", 0},
      {{"12."}, false, NumberItemKind::kNumber, 1, "12.", 0},
      {{"—", "５"}, true, NumberItemKind::kNumber, 2, "５", 2},
      {{"—", "５"}, false, NumberItemKind::kNumber, 2, "—５", 0},
      {{"-", "．"}, true, NumberItemKind::kNumeral, 2, "．", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    // The last argument is the first two bytes of the first word: one Chinese character, or up to
    // two ASCII ones, as in 12 from "12.".
    NumberItem item =
        ReadNumberItem(c.words, 0, c.afterNumber, c.words[0].substr(0, 2));
    EXPECT_EQ(item.kind, c.kind);
    EXPECT_EQ(item.words, c.taken);
    EXPECT_EQ(item.text, c.text);
    EXPECT_EQ(item.dash, c.dash);
  }
}

struct YearCase {
  const char* text;
  bool year;
};

// The texts come without 年. Width matters: 123 is refused but １２３ accepted. For two digits, 45 is
// refused and 50 accepted in half width, as are ４５ and ５６ in full width. Order matters too, as 甲子
// passes and 子甲 does not.
TEST(IsYearNumberTest, Cases) {
  const YearCase cases[] = {
      {"1998", true},        {"98", true},         {"12", false},
      {"45", false},         {"50", true},         {"123", false},
      {"１９９８", true},    {"１２", false},       {"５６", true},
      {"４５", false},       {"１２３", true},     {"一九九八", true},
      {"二零零", true},      {"十", false},         {"两千", false},
      {"二千零一", true},    {"千", true},          {"仟", true},
      {"甲子", true},        {"甲乙", false},       {"子甲", false},
      {"", false},           {"1.5", false},        {"12345", false},
      {"三千零五", true},
  };
  for (const YearCase& c : cases) {
    EXPECT_EQ(IsYearNumber(c.text), c.year) << c.text;
  }
}

}  // namespace
}  // namespace veldra
