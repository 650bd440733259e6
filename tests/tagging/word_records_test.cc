// The taggers' word records against the dictionary lookups they stand for:
// a tagger reading records loads the same segments, words, candidates and
// costs (to the last bit), and the part-of-speech tagger writes back the
// same tags and frequencies, as one that looks every word up, on the
// shipped models and on words of every shape the lookups treat apart.
#include "engine/tagging/word_records.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <cmath>
#include <string>
#include <vector>

#include "engine/tagging/record_memo.h"
#include "engine/tagging/roles.h"
#include "engine/tagging/span.h"
#include "engine/tagging/unknown_word.h"
#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/tagging/tagging_fixture.h"

namespace veldra {
namespace {

struct ShippedModels {
  CDictionary core;
  CContextStat pos;
  CUnknowWord roles[kRecordKinds];  // person, place, transliteration
  CWordRecords records;
};

// Loads the shipped data's core dictionary and role models.
void LoadShipped(ShippedModels* m) {
  const std::string data = std::string(VELDRA_SOURCE_DIR) + "/data/";
  std::string error;
  ASSERT_TRUE(m->core.Load(data + "coreDict.dct", &error)) << error;
  ASSERT_TRUE(m->pos.LoadFile(data + "lexical.ctx", &error)) << error;
  const char* prefixes[kRecordKinds] = {"nr", "ns", "tr"};
  CWordRecords::RoleModel models[kRecordKinds];
  for (int k = 0; k < kRecordKinds; ++k) {
    ASSERT_TRUE(m->roles[k].Load(data + prefixes[k], k + 1, &error)) << error;
    models[k] = {&m->roles[k].roleDictionary, &m->roles[k].roleTagger.context};
  }
  ASSERT_TRUE(m->records.Build(m->core, m->pos, models, kMaxListedTags,
                                 role::kSplit));
}

// Every word of a dictionary, whole.
void AddWords(const CDictionary& dictionary, std::vector<std::string>* words) {
  for (int b = 0; b < kBucketCount; ++b) {
    for (const DictEntry& entry : dictionary.Bucket(b)) {
      words->push_back(CDictionary::BucketPrefix(b) + std::string(entry.text));
    }
  }
}

// Loads every segment of `words` (as `given` items when not null) into
// both taggers and compares them.
void ExpectSameSegments(CSpan& looked, CSpan& recorded,
                        const std::vector<std::string>& words,
                        const ShippedModels& m, int kind,
                        const std::vector<WordItem>* given = nullptr) {
  const std::vector<WordItem> items =
      given != nullptr ? *given : MakeItems(words);
  const CDictionary& roles =
      kind == Pos ? m.core : m.roles[kind - 1].roleDictionary;
  looked.ResetSentence();
  recorded.ResetSentence();
  int first = 0;
  while (first >= 0) {
    const int next = looked.LoadSegment(items.data(), first, m.core, roles);
    ASSERT_EQ(recorded.LoadSegment(items.data(), first, m.core, roles), next);
    ASSERT_EQ(recorded.length(), looked.length());
    for (int j = 1; j < looked.length(); ++j) {
      ASSERT_STREQ(recorded.word(j), looked.word(j));
      ASSERT_EQ(recorded.candidateCount(j), looked.candidateCount(j))
          << "kind " << kind << " word " << looked.word(j);
      for (int s = 0; s < looked.candidateCount(j); ++s) {
        EXPECT_EQ(recorded.candidateTag(j, s), looked.candidateTag(j, s));
        EXPECT_EQ(recorded.candidateCost(j, s), looked.candidateCost(j, s))
            << "kind " << kind << " word " << looked.word(j);
      }
    }
    first = next;
  }
}

// Words of every role dictionary and of the core dictionary, and texts the
// lookups take apart: the markers, one-byte words (looked up by copy),
// spaces at either end (trimmed), "." and "-" after a Chinese character
// (the transliteration model's full-width forms), words no dictionary
// holds, an over-long word.
std::vector<std::string> WordsOfEveryShape(const ShippedModels& m) {
  std::vector<std::string> words = {
      "始##始", "张", ".", "阿", ".", "阿", "-", " 张", "张 ", "张 三",
      "ab", "××", "。", "，", "弢弢", std::string(98, 'x'), "末##末"};
  for (const CUnknowWord& roles : m.roles) {
    AddWords(roles.roleDictionary, &words);
  }
  std::vector<std::string> core;
  AddWords(m.core, &core);
  for (std::size_t i = 0; i < core.size(); i += 7) words.push_back(core[i]);
  return words;
}

TEST(WordRecordsTest, TaggersReadWhatTheyWouldLookUp) {
  ShippedModels m;
  LoadShipped(&m);
  ASSERT_GT(m.records.size(), 0);
  const std::vector<std::string> words = WordsOfEveryShape(m);

  for (int kind = Person; kind <= Transliteration; ++kind) {
    CSpan looked;
    CSpan recorded;
    CSpan given;  // reads the items' records found beforehand, via a memo
    for (CSpan* span : {&looked, &recorded, &given}) {
      span->kind = static_cast<TaggerKind>(kind);
      span->context.CopyFrom(m.roles[kind - 1].roleTagger.context);
    }
    recorded.set_records(&m.records);
    given.set_records(&m.records);
    std::vector<ItemRecord> itemRecords;
    given.set_itemRecords(&itemRecords);
    CRecordMemo memo;
    given.set_recordMemo(&memo);
    // Results of at most kMaxResultWords words, each ended by the marker.
    for (std::size_t at = 0; at < words.size(); at += 400) {
      std::vector<std::string> part(
          words.begin() + at,
          words.begin() + std::min(words.size(), at + 400));
      part.push_back("末##末");
      ExpectSameSegments(looked, recorded, part, m, kind);
      memo.Reset(&m.records);
      given.FindItemRecords(MakeItems(part).data(), &itemRecords);
      ASSERT_EQ(itemRecords.size(), part.size());
      ExpectSameSegments(looked, given, part, m, kind);
    }
  }
}

// The part-of-speech tagger over every shape of word, each as an item of
// each kind the tagger takes apart: no tag (dictionary candidates), a tag
// of its own with a weight (one candidate, the frequency written back),
// a class tag (it replaces the first dictionary pair), tag and weight 0.
TEST(WordRecordsTest, PosTaggerReadsWhatItWouldLookUp) {
  ShippedModels m;
  LoadShipped(&m);
  std::vector<std::string> words = WordsOfEveryShape(m);
  std::vector<std::string> core;
  AddWords(m.core, &core);
  for (std::size_t i = 3; i < core.size(); i += 7) words.push_back(core[i]);
  struct ItemKind {
    int tag;
    double weight;
  };
  const ItemKind kinds[] = {
      {0, 12}, {kTagN, 3}, {kTagV, 0.5}, {kTagNumberClass, 2.5},
      {INT_MIN, 1}, {0, 0}, {kTagW, 0},
  };
  CSpan looked;
  CSpan recorded;
  for (CSpan* span : {&looked, &recorded}) {
    span->kind = Pos;
    span->context.CopyFrom(m.pos);
  }
  recorded.set_records(&m.records);
  CRecordMemo memo;  // kept over the two passes of each result
  recorded.set_recordMemo(&memo);
  int listed = 0;
  for (std::size_t at = 0; at < words.size(); at += 300) {
    std::vector<std::string> part = {"始##始"};
    part.insert(part.end(), words.begin() + at,
                words.begin() + std::min(words.size(), at + 300));
    part.push_back("末##末");
    std::vector<WordItem> items = MakeItems(part);
    memo.Reset(&m.records);
    for (std::size_t k = 0; k < part.size(); ++k) {
      const ItemKind& kind = kinds[(k + at / 300) % std::size(kinds)];
      items[k].tag = kind.tag;
      items[k].weight = kind.weight;
      listed += kind.tag == 0 && m.core.ContainsWordOf(part[k], -1);
    }
    ExpectSameSegments(looked, recorded, part, m, Pos, &items);
    std::vector<WordItem> byLookup = items;
    looked.TagSentence(byLookup.data(), m.core, m.core);
    recorded.TagSentence(items.data(), m.core, m.core);
    for (std::size_t k = 0; k < part.size(); ++k) {
      ASSERT_EQ(items[k].tag, byLookup[k].tag) << part[k];
      ASSERT_EQ(items[k].weight, byLookup[k].weight) << part[k];
    }
  }
  // Dictionary candidates were read for many words.
  EXPECT_GT(listed, 1000);
}

// A memo answers as the records, for texts it keeps and for those beyond
// what a sentence keeps, asked once or again, and tells apart texts whose
// first and last eight bytes and length agree.
TEST(WordRecordsTest, RecordMemoAnswersAsTheRecords) {
  ShippedModels m;
  LoadShipped(&m);
  std::vector<std::string> words;
  int twins = 0;
  for (const std::string& word : WordsOfEveryShape(m)) {
    words.push_back(word);
    if (word.size() >= 17) {
      // Byte 8 is in neither part the memo hashes.
      words.push_back(word);
      words.back()[8] ^= 1;
      ++twins;
    }
  }
  ASSERT_GT(twins, 0);
  CRecordMemo memo;
  constexpr std::size_t kSentence = CRecordMemo::kMaxTexts + 100;
  int kept = 0;
  for (std::size_t at = 0; at < words.size(); at += kSentence) {
    memo.Reset(&m.records);
    const std::size_t end = std::min(words.size(), at + kSentence);
    for (int round = 0; round < 2; ++round) {
      for (std::size_t k = at; k < end; ++k) {
        if (!CWordRecords::Answers(words[k])) continue;
        ASSERT_EQ(memo.Find(words[k]), m.records.Find(words[k]))
            << words[k] << " round " << round;
        kept += m.records.Find(words[k]) != nullptr;
      }
    }
  }
  EXPECT_GT(kept, 1000);
}

// The part-of-speech tagger's facts of a word's core tags, from its record,
// are those of the tags a lookup lists; a word only the role dictionaries
// hold has the facts of an unlisted word.
TEST(WordRecordsTest, PosTagFactsAreThoseOfTheLookedUpTags) {
  ShippedModels m;
  LoadShipped(&m);
  std::vector<std::string> words = WordsOfEveryShape(m);
  std::vector<std::string> core;
  AddWords(m.core, &core);
  words.insert(words.end(), core.begin(), core.end());
  int answered = 0, listed = 0, names = 0;
  for (const std::string& word : words) {
    if (!CWordRecords::Answers(word)) continue;
    ++answered;
    int tags[kMaxPosDictionaryTags];
    int frequencies[kMaxPosDictionaryTags];
    int count = 0;
    m.core.ListTagsOf(word, tags, frequencies, kMaxPosDictionaryTags, &count);
    const PosTagFacts looked = DescribeTags(tags, frequencies, count);
    const LexicalRecord* record = m.records.Find(word);
    const PosTagFacts recorded =
        record == nullptr ? PosTagFacts{} : m.records.posTags(*record);
    ASSERT_EQ(recorded.tagSet, looked.tagSet) << word;
    ASSERT_EQ(recorded.topTag, looked.topTag) << word;
    ASSERT_EQ(recorded.listsPerson, looked.listsPerson) << word;
    ASSERT_EQ(recorded.listsPlace, looked.listsPlace) << word;
    listed += count > 0;
    names += looked.listsPerson || looked.listsPlace;
  }
  // The comparison saw words of each kind.
  EXPECT_GT(answered, listed);
  EXPECT_GT(names, 0);
}

// Records brought up to date for words added to the core dictionary
// (UpdateCore) answer as records built anew on the changed dictionary: a
// new word, new tags and frequencies of listed words, a word only a role
// dictionary held, a delimiter, words the dictionary refuses, a word given
// twice.
TEST(WordRecordsTest, UpdatedForAddedWordsAsIfBuiltAnew) {
  ShippedModels m;
  LoadShipped(&m);
  std::string roleOnly;  // a word of the person role dictionary alone
  std::vector<std::string> personWords;
  AddWords(m.roles[0].roleDictionary, &personWords);
  for (const std::string& word : personWords) {
    if (CWordRecords::Answers(word) && !m.core.ContainsWordOf(word, -1)) {
      roleOnly = word;
      break;
    }
  }
  ASSERT_FALSE(roleOnly.empty());
  const std::vector<DictWord> words = {
      {"瑞邦德信", kTagNz, 20000},  // new
      {"中国", kTagN, 7},           // listed, a tag more
      {"中国", kTagNs, 3},          // listed, another frequency
      {roleOnly, kTagNr, 5},
      {"……", kTagW, 9},
      {"abc", kTagN, 1},            // no bucket: refused
      {"中" + std::string(120, 'x'), kTagN, 1},  // too long: refused
      {"瑞邦德信", kTagNz, 30},     // again: the last counts
  };
  CDictionary core;
  core.ShareFrom(m.core);
  ASSERT_EQ(core.AddWords(words), 6);
  CWordRecords::RoleModel models[kRecordKinds];
  for (int k = 0; k < kRecordKinds; ++k) {
    models[k] = {&m.roles[k].roleDictionary, &m.roles[k].roleTagger.context};
  }
  CWordRecords built;
  ASSERT_TRUE(built.Build(core, m.pos, models, kMaxListedTags, role::kSplit));
  CWordRecords updated = m.records;
  updated.UpdateCore(core, m.pos, words, kMaxListedTags);
  EXPECT_EQ(updated.size(), built.size());

  std::vector<std::string> texts = WordsOfEveryShape(m);
  for (const DictWord& word : words) texts.push_back(word.word);
  for (const std::string& text : texts) {
    const LexicalRecord* a = built.Find(text);
    const LexicalRecord* b = updated.Find(text);
    ASSERT_EQ(a == nullptr, b == nullptr) << text;
    if (a == nullptr) continue;
    EXPECT_EQ(a->inCore, b->inCore) << text;
    EXPECT_EQ(a->coreLogSum, b->coreLogSum) << text;
    const PosTagFacts& pa = built.posTags(*a);
    const PosTagFacts& pb = updated.posTags(*b);
    EXPECT_EQ(pa.tagSet, pb.tagSet) << text;
    EXPECT_EQ(pa.topTag, pb.topTag) << text;
    EXPECT_EQ(pa.listsPerson, pb.listsPerson) << text;
    EXPECT_EQ(pa.listsPlace, pb.listsPlace) << text;
    for (int k = 0; k < kRecordKinds; ++k) {
      ASSERT_EQ(a->roles[k].count, b->roles[k].count) << text;
      EXPECT_EQ(a->roles[k].split, b->roles[k].split) << text;
      for (unsigned c = 0; c < a->roles[k].count; ++c) {
        EXPECT_EQ(built.candidates(a->roles[k])[c].tag,
                  updated.candidates(b->roles[k])[c].tag);
        EXPECT_EQ(built.candidates(a->roles[k])[c].cost,
                  updated.candidates(b->roles[k])[c].cost);
      }
    }
  }
  // The added words changed what the records say.
  const LexicalRecord* before = m.records.Find(roleOnly);
  ASSERT_NE(before, nullptr);
  EXPECT_FALSE(before->inCore);
  EXPECT_TRUE(updated.Find(roleOnly)->inCore);
  EXPECT_EQ(m.records.Find("瑞邦德信"), nullptr);
  EXPECT_EQ(updated.Find("瑞邦德信")->coreLogSum, std::log(31.0));
  // The part-of-speech candidates too: "中国" lists its new tag with its
  // frequency, and its costs are those of records built anew.
  const LexicalRecord* china = updated.Find("中国");
  ASSERT_NE(china, nullptr);
  EXPECT_EQ(updated.CoreFrequency(*china, kTagN), 7);
  EXPECT_EQ(updated.CoreFrequency(*china, kTagNs), 3);
  for (const DictWord& word : words) {
    const LexicalRecord* a = built.Find(word.word);
    const LexicalRecord* b = updated.Find(word.word);
    if (a == nullptr || b == nullptr) continue;
    ASSERT_EQ(a->posCount, b->posCount) << word.word;
    for (unsigned k = 0; k < a->posCount; ++k) {
      EXPECT_EQ(built.posCandidates(*a)[k].tag, updated.posCandidates(*b)[k].tag);
      EXPECT_EQ(built.posCandidates(*a)[k].frequency,
                updated.posCandidates(*b)[k].frequency);
      EXPECT_EQ(built.posCandidates(*a)[k].cost,
                updated.posCandidates(*b)[k].cost);
    }
  }
}

}  // namespace
}  // namespace veldra
