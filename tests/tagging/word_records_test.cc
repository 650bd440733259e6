// The role taggers' word records against the dictionary lookups they stand
// for: a tagger reading records loads the same segments, words, candidates
// and costs (to the last bit) as one that looks every word up, on the
// shipped role models and on words of every shape the lookups treat apart.
#include "engine/tagging/word_records.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/tagging/roles.h"
#include "engine/tagging/span.h"
#include "engine/tagging/unknown_word.h"
#include "gtest/gtest.h"
#include "tests/tagging/tagging_fixture.h"

namespace veldra {
namespace {

struct ShippedModels {
  CDictionary core;
  CUnknowWord roles[kRecordKinds];  // person, place, transliteration
  CWordRecords records;
};

// Loads the shipped data's core dictionary and role models.
void LoadShipped(ShippedModels* m) {
  const std::string data = std::string(VELDRA_SOURCE_DIR) + "/data/";
  std::string error;
  ASSERT_TRUE(m->core.Load(data + "coreDict.dct", &error)) << error;
  const char* prefixes[kRecordKinds] = {"nr", "ns", "tr"};
  CWordRecords::RoleModel models[kRecordKinds];
  for (int k = 0; k < kRecordKinds; ++k) {
    ASSERT_TRUE(m->roles[k].Load(data + prefixes[k], k + 1, &error)) << error;
    models[k] = {&m->roles[k].roleDictionary, &m->roles[k].roleTagger.context};
  }
  ASSERT_TRUE(m->records.Build(m->core, models, kMaxListedTags, role::kSplit));
}

// Every word of a dictionary, whole.
void AddWords(const CDictionary& dictionary, std::vector<std::string>* words) {
  for (int b = 0; b < kBucketCount; ++b) {
    for (const DictEntry& entry : dictionary.Bucket(b)) {
      words->push_back(CDictionary::BucketPrefix(b) + entry.text);
    }
  }
}

// Loads every segment of `words` into both taggers and compares them.
void ExpectSameSegments(CSpan& looked, CSpan& recorded,
                        const std::vector<std::string>& words,
                        const ShippedModels& m, int kind) {
  const std::vector<WordItem> items = MakeItems(words);
  const CDictionary& roles = m.roles[kind - 1].roleDictionary;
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
    for (CSpan* span : {&looked, &recorded}) {
      span->kind = static_cast<TaggerKind>(kind);
      span->context.CopyFrom(m.roles[kind - 1].roleTagger.context);
    }
    recorded.set_records(&m.records);
    // Results of at most kMaxResultWords words, each ended by the marker.
    for (std::size_t at = 0; at < words.size(); at += 400) {
      std::vector<std::string> part(
          words.begin() + at,
          words.begin() + std::min(words.size(), at + 400));
      part.push_back("末##末");
      ExpectSameSegments(looked, recorded, part, m, kind);
    }
  }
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

}  // namespace
}  // namespace veldra
