// Role assignment on hand-made rough results.
#include "tools/trainer/role_counts.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/lexicon/dictionary_writer.h"
#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/tools/temp_dir.h"

namespace veldra {
namespace {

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

// A rough result: the markers around `words`, ended by an empty item.
std::vector<WordItem> Rough(std::initializer_list<const char*> words) {
  std::vector<WordItem> items;
  auto add = [&](const char* w) {
    WordItem item;
    std::snprintf(item.text, sizeof item.text, "%s", w);
    items.push_back(item);
  };
  add("始##始");
  for (const char* w : words) add(w);
  add("末##末");
  // AddSentence gets a bare pointer without a length, so this item is what marks the end of the
  // result.
  items.emplace_back();
  items.back().tag = -1;
  return items;
}

// Each test builds a RoleCounts from options_ and core_, gives it corpus words and reads the roles
// back. gtest makes a new fixture for each test, so an option changed in one does not reach the
// next.
class RoleCountsTest : public testing::Test {
 protected:
  void SetUp() override {
    // 记者 and 说 must stay in this list: the check that core words are not listed with role 0 rests
    // on them.
    std::vector<WordRecord> words = {{"记者", kTagN, 5},   {"说", kTagV, 5},
                                     {"飞抵", kTagV, 2},   {"北京", kTagNs, 3},
                                     {"鹏飞", kTagNr, 1},  {"今天", kTagT, 2}};
    std::string error;
    std::string path = dir_.path() + "/core.dct";
    ASSERT_TRUE(WriteDictionary(words, path, &error)) << error;
    ASSERT_TRUE(core_.Load(path, &error)) << error;
    options_.minSplitCount = 1;
    options_.minSplitShare = 0;
  }
  // Reads the raw count in the model, before DictionaryRecords applies its limits; 0 for a word or
  // role never counted.
  static int Count(const RoleCounts& c, RoleModelKind k, const char* word, int role) {
    const auto& words = c.model(k).words;
    auto it = words.find(word);
    if (it == words.end()) return 0;
    auto r = it->second.find(role);
    return r == it->second.end() ? 0 : r->second;
  }

  TempDir dir_;
  CDictionary core_;
  RoleOptions options_;
};

// The corpus has 王 and 小明 as two name tokens, the rough result has 小明 broken in two. Both tokens
// make one name, so names is 1, and its three rough pieces become surname, first and second given
// character, with 记者 and 说 as the context around them.
TEST_F(RoleCountsTest, BrokenPersonNameAndItsContext) {
  options_.taggerView = true;
  RoleCounts counts(options_, core_);
  auto rough = Rough({"记者", "王", "小", "明", "说"});
  ASSERT_TRUE(counts.AddSentence(
      Tokens({{"记者", kTagN}, {"王", kTagNr}, {"小明", kTagNr}, {"说", kTagV}}),
      rough.data()));
  const auto person = RoleModelKind::kPerson;
  EXPECT_EQ(Count(counts, person, "记者", role::kBefore), 1);
  EXPECT_EQ(Count(counts, person, "王", role::kSurname), 1);
  EXPECT_EQ(Count(counts, person, "小", role::kGivenFirst), 1);
  EXPECT_EQ(Count(counts, person, "明", role::kGivenSecond), 1);
  EXPECT_EQ(Count(counts, person, "说", role::kAfter), 1);
  EXPECT_EQ(counts.model(person).names, 1);

  // The dictionary lists the name and context roles; role 0 only for words
  // the core dictionary lacks; never the markers.
  std::vector<WordRecord> records = counts.DictionaryRecords(person);
  bool sawMarker = false, sawCoreZero = false;
  for (const WordRecord& r : records) {
    if (r.word == "始##始" || r.word == "末##末") sawMarker = true;
    if (r.tag == 0 && (r.word == "记者" || r.word == "说")) sawCoreZero = true;
  }
  EXPECT_FALSE(sawMarker);
  EXPECT_FALSE(sawCoreZero);

  std::vector<int> table;
  ContextRecord record;
  counts.Statistics(person, &table, &record);
  // Gives a role's position in the table last filled by Statistics, or -1 if absent. The matrix is
  // flat, with the earlier role as the row: with n = 12, going from position 3 to position 5 is
  // cell 3 * 12 + 5 = 41.
  auto index = [&](int tag) {
    for (size_t i = 0; i < table.size(); ++i) {
      if (table[i] == tag) return static_cast<int>(i);
    }
    return -1;
  };
  ASSERT_GE(index(role::kStart), 0);
  ASSERT_GE(index(role::kClose), 0);
  const int n = static_cast<int>(table.size());
  EXPECT_EQ(record.transitions[index(role::kStart) * n + index(role::kBefore)], 1);
  EXPECT_EQ(record.transitions[index(role::kSurname) * n + index(role::kGivenFirst)], 1);
  EXPECT_EQ(record.transitions[index(role::kAfter) * n + index(role::kClose)], 1);
  // The tagger closes a segment after the begin marker and carries 101.
  EXPECT_EQ(record.transitions[index(role::kClose) * n + index(role::kBefore)], 1);

  // The same sentence without the tagger's view: the transition from kClose to kBefore, 1 above,
  // must now be 0. The option is set before the new counter is built, and the old one is not used
  // again.
  options_.taggerView = false;
  RoleCounts plain(options_, core_);
  ASSERT_TRUE(plain.AddSentence(
      Tokens({{"记者", kTagN}, {"王", kTagNr}, {"小明", kTagNr}, {"说", kTagV}}),
      rough.data()));
  plain.Statistics(person, &table, &record);
  EXPECT_EQ(record.transitions[index(role::kClose) * n + index(role::kBefore)], 0);
}

TEST_F(RoleCountsTest, SurnamesSeenOnceAreNotListed) {
  // With a limit of 2, 王 from two sentences is listed with frequency 2 and 克 from one is not. 小
  // occurs in all three, so it shows 3.
  options_.minSurnameCount = 2;
  RoleCounts counts(options_, core_);
  auto sentence = [&](const char* surname) {
    auto rough = Rough({"记者", surname, "小", "明", "说"});
    ASSERT_TRUE(counts.AddSentence(Tokens({{"记者", kTagN},
                                           {surname, kTagNr},
                                           {"小明", kTagNr},
                                           {"说", kTagV}}),
                                   rough.data()));
  };
  sentence("王");
  sentence("王");
  sentence("克");
  auto listed = [&](const char* word, int role) {
    for (const WordRecord& r : counts.DictionaryRecords(RoleModelKind::kPerson)) {
      if (r.word == word && r.tag == role) return r.frequency;
    }
    return 0;
  };
  EXPECT_EQ(listed("王", role::kSurname), 2);
  EXPECT_EQ(listed("克", role::kSurname), 0);       // seen once
  EXPECT_EQ(listed("小", role::kGivenFirst), 3);    // other roles stay
  // The count itself is kept: the limit acts when the records are made, not while sentences are
  // added.
  EXPECT_EQ(Count(counts, RoleModelKind::kPerson, "克", role::kSurname), 1);
}

// The name ends inside the rough word 鹏飞, so that word is counted as kSplit and its halves get
// roles of their own: 鹏 closes the name and 飞 is the context after it. A given name of one
// character has the role kGivenSingle, not kGivenFirst.
TEST_F(RoleCountsTest, StraddlingWordIsSplitAtTheNameEdge) {
  RoleCounts counts(options_, core_);
  // 李鹏 followed by 飞抵: the rough words are 李, 鹏飞, 抵 (鹏飞 straddles).
  auto rough = Rough({"今天", "李", "鹏飞", "抵", "北京"});
  ASSERT_TRUE(counts.AddSentence(Tokens({{"今天", kTagT}, {"李", kTagNr},
                                         {"鹏", kTagNr}, {"飞抵", kTagV},
                                         {"北京", kTagNs}}),
                                 rough.data()));
  const auto person = RoleModelKind::kPerson;
  EXPECT_EQ(Count(counts, person, "鹏飞", role::kSplit), 1);
  EXPECT_EQ(Count(counts, person, "鹏", role::kGivenSingle), 1);
  EXPECT_EQ(Count(counts, person, "飞", role::kAfter), 1);
  EXPECT_EQ(Count(counts, person, "李", role::kSurname), 1);
  EXPECT_EQ(Count(counts, person, "今天", role::kBefore), 1);
  // A place the rough segmentation kept whole needs no recognition.
  const auto place = RoleModelKind::kPlace;
  EXPECT_EQ(Count(counts, place, "北京", role::kOther), 1);
  // The word in front still counts as context, even though the place itself is only kOther.
  EXPECT_EQ(Count(counts, place, "抵", role::kBefore), 1);
}

// In both models 1 is the first piece of a name, 2 a middle one and 3 the last. The middle role
// repeats as needed: 阿拉法特 gives 1, 2, 2, 3 and 石家庄 gives 1, 2, 3. Each model counts the same
// sentence on its own terms.
TEST_F(RoleCountsTest, BrokenPlaceAndTransliteratedNames) {
  RoleCounts counts(options_, core_);
  auto rough = Rough({"记者", "阿", "拉", "法", "特", "说", "石", "家", "庄"});
  ASSERT_TRUE(counts.AddSentence(Tokens({{"记者", kTagN}, {"阿拉法特", kTagNr},
                                         {"说", kTagV}, {"石家庄", kTagNs}}),
                                 rough.data()));
  const auto place = RoleModelKind::kPlace;
  EXPECT_EQ(Count(counts, place, "石", 1), 1);
  EXPECT_EQ(Count(counts, place, "家", 2), 1);
  EXPECT_EQ(Count(counts, place, "庄", 3), 1);
  EXPECT_EQ(Count(counts, place, "说", role::kBefore), 1);
  const auto translit = RoleModelKind::kTranslit;
  EXPECT_EQ(Count(counts, translit, "阿", 1), 1);
  EXPECT_EQ(Count(counts, translit, "拉", 2), 1);
  EXPECT_EQ(Count(counts, translit, "法", 2), 1);
  EXPECT_EQ(Count(counts, translit, "特", 3), 1);
  EXPECT_EQ(Count(counts, translit, "记者", role::kBefore), 1);
  // A foreign name is no person name for the person model.
  EXPECT_EQ(Count(counts, RoleModelKind::kPerson, "阿", role::kOther), 1);
}

// No sentence is added here; the place words alone decide. 南宁 is itself a place, so 南宁市 counts as
// a join with 市, three times in all, and 市 is listed with frequency 3. 县 has a single join with 九江
// and stays out.
TEST_F(RoleCountsTest, PlaceSuffixWordsAreJudgedFromTheCorpus) {
  RoleCounts counts(options_, core_);
  counts.AddPlaceWord("南宁");
  for (int i = 0; i < 3; ++i) counts.AddPlaceWord("南宁市");
  counts.AddPlaceWord("九江");
  counts.AddPlaceWord("九江县");  // one join only: below the threshold
  bool city = false, county = false;
  for (const WordRecord& r : counts.DictionaryRecords(RoleModelKind::kPlace)) {
    if (r.word == "市" && r.tag == role::kGivenSingle) city = r.frequency == 3;
    if (r.word == "县") county = true;
  }
  EXPECT_TRUE(city);
  EXPECT_FALSE(county);
}

// 记者说 and 记者讲 are equally long and differ only in the last character, so a check of length alone
// would let this pass. The refused sentence adds to skipped() and not to sentences().
TEST_F(RoleCountsTest, SkipsARoughResultThatDoesNotSpellTheSentence) {
  RoleCounts counts(options_, core_);
  auto rough = Rough({"记者", "说"});
  EXPECT_FALSE(counts.AddSentence(Tokens({{"记者", kTagN}, {"讲", kTagV}}),
                                  rough.data()));
  EXPECT_EQ(counts.skipped(), 1);
  EXPECT_EQ(counts.sentences(), 0);
}

}  // namespace
}  // namespace veldra
