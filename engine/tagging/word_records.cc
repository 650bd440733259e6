#include "engine/tagging/word_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace veldra {

namespace {

// The limits of a record's fields (LexicalRecord::Roles).
constexpr std::size_t kMaxCandidates = std::size_t{1} << 24;
constexpr int kMaxRecordListed = 1 << 7;

// Calls visit(text, entries) for every run of entries of `dictionary`
// holding one word that a lookup of its whole text reaches: every word of
// a Chinese bucket, and the words of the delimiter bucket that begin with
// a delimiter.
template <typename Visit>
void ForEachWord(const CDictionary& dictionary, Visit visit) {
  char text[2 + kMaxWordBytes];
  for (int b = 0; b < kBucketCount; ++b) {
    const DictBucket entries = dictionary.Bucket(b);
    if (entries.empty()) continue;
    const std::string prefix = CDictionary::BucketPrefix(b);
    std::memcpy(text, prefix.data(), prefix.size());
    for (std::size_t i = 0; i < entries.size();) {
      const std::string_view stored = entries.TextAt(i);
      std::size_t j = i + 1;
      while (j < entries.size() && entries.TextAt(j) == stored) ++j;
      std::memcpy(text + prefix.size(), stored.data(), stored.size());
      text[prefix.size() + stored.size()] = 0;
      if (b != kDelimiterBucket ||
          CDictionary::BucketOf(text) == kDelimiterBucket) {
        visit(std::string_view(text, prefix.size() + stored.size()),
              entries.Slice(i, j - i));
      }
      i = j;
    }
  }
}

// The number of distinct texts of a sorted dictionary.
std::size_t CountTexts(const CDictionary& dictionary) {
  std::size_t texts = 0;
  for (int b = 0; b < kBucketCount; ++b) {
    const DictBucket entries = dictionary.Bucket(b);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      texts += i == 0 || entries.TextAt(i) != entries.TextAt(i - 1);
    }
  }
  return texts;
}

std::size_t CountEntries(const CDictionary& dictionary) {
  std::size_t entries = 0;
  for (int b = 0; b < kBucketCount; ++b) entries += dictionary.Bucket(b).size();
  return entries;
}

bool AllBucketsSorted(const CDictionary& dictionary) {
  for (int b = 0; b < kBucketCount; ++b) {
    if (!IsStrictlySorted(dictionary.Bucket(b))) return false;
  }
  return true;
}

// Numbers the distinct part-of-speech facts of the core words, the
// unlisted word's (empty) facts first.
class PosTagNumbers {
 public:
  // Numbers from 1 on, after the facts `table` holds already.
  explicit PosTagNumbers(std::vector<PosTagFacts>* table) : table_(table) {
    if (table_->empty()) table_->assign(1, PosTagFacts{});
    for (std::size_t i = 1; i < table_->size(); ++i) {
      numbers_.try_emplace(KeyOf((*table_)[i]), static_cast<std::uint32_t>(i));
    }
  }
  std::uint32_t Number(const PosTagFacts& facts) {
    auto [it, added] = numbers_.try_emplace(
        KeyOf(facts), static_cast<std::uint32_t>(table_->size()));
    if (added) table_->push_back(facts);
    return it->second;
  }

 private:
  struct Key {
    std::uint64_t tagSet;
    std::uint32_t topTag;
    std::uint8_t names;
    bool operator==(const Key& o) const {
      return tagSet == o.tagSet && topTag == o.topTag && names == o.names;
    }
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      // The tag set is a hash already.
      return static_cast<std::size_t>(k.tagSet ^
                                      (std::uint64_t{k.topTag} << 8 | k.names) *
                                          0x9E3779B97F4A7C15ull);
    }
  };
  static Key KeyOf(const PosTagFacts& facts) {
    return Key{facts.tagSet, facts.topTag,
               static_cast<std::uint8_t>(facts.listsPerson |
                                         facts.listsPlace << 1)};
  }

  std::vector<PosTagFacts>* table_;
  std::unordered_map<Key, std::uint32_t, KeyHash> numbers_;
};

// What a record holds of the core dictionary, written from the `count`
// entries of its word there.
struct CoreFacts {
  const CContextStat* posContext;
  int maxListed;
  PosTagNumbers* posNumbers;
  std::vector<PosCandidate>* posCandidates;

  void Set(const DictBucket& entries, LexicalRecord* record) const {
    const int count = static_cast<int>(entries.size());
    // The trained tagger's facts: the tags as a lookup lists them, in order.
    int tags[kMaxPosDictionaryTags];
    int frequencies[kMaxPosDictionaryTags];
    const int described = std::min(count, kMaxPosDictionaryTags);
    for (int k = 0; k < described; ++k) {
      tags[k] = entries[k].tag;
      frequencies[k] = entries[k].frequency;
    }
    record->posTags =
        posNumbers->Number(DescribeTags(tags, frequencies, described));
    // The sum the role taggers take: the first listed frequencies.
    const int listed = std::min(count, maxListed);
    double sum = 0;
    for (int k = 0; k < listed; ++k) sum += entries[k].frequency;
    record->inCore = true;
    record->coreLogSum = std::log(sum + 1);
    // The hidden-Markov tagger's costs of the listed tags, its expression
    // on the same counts; every tag keeps its frequency.
    record->posFirst = static_cast<std::uint32_t>(posCandidates->size());
    record->posCount = static_cast<std::uint32_t>(count);
    for (int k = 0; k < count; ++k) {
      const DictEntry entry = entries[k];
      const double cost =
          k < listed ? std::log(posContext->TagFrequency(entry.tag) +
                                static_cast<double>(listed)) -
                           std::log(entry.frequency + 1.0)
                     : 0;
      posCandidates->push_back(PosCandidate{entry.tag, entry.frequency, cost});
    }
  }
};

// The run of entries of a sorted `dictionary` holding `word` whole, as
// ForEachWord visits it (empty when there is none), for a word
// CDictionary::AddWords would take.
DictBucket FindRun(const CDictionary& dictionary, const std::string& word) {
  const int bucket = CDictionary::BucketOf(word.c_str());
  if (bucket < 0 || word.size() >= static_cast<std::size_t>(kMaxWordBytes) ||
      word.find('\0') != std::string::npos) {
    return DictBucket();
  }
  const std::string_view stored =
      std::string_view(word).substr(bucket == kDelimiterBucket ? 0 : 2);
  const DictBucket entries = dictionary.Bucket(bucket);
  std::size_t first = 0;
  std::size_t count = entries.size();
  while (count > 0) {  // the first entry not below `stored`
    const std::size_t half = count / 2;
    if (entries.TextAt(first + half) < stored) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  std::size_t last = first;
  while (last < entries.size() && entries.TextAt(last) == stored) ++last;
  return entries.Slice(first, last - first);
}

}  // namespace

LexicalRecord& CWordRecords::Intern(std::string_view text) {
  const int id = ids_.Intern(text);
  std::vector<LexicalRecord>& records = records_.Own();
  if (static_cast<std::size_t>(id) == records.size()) records.emplace_back();
  return records[id];
}

int CWordRecords::CoreFrequency(const LexicalRecord& record, int tag) const {
  const PosCandidate* listed = posCandidates(record);
  for (std::uint32_t k = 0; k < record.posCount; ++k) {
    if (listed[k].tag == tag) return listed[k].frequency;
  }
  return 0;
}

void CWordRecords::AddCore(const CDictionary& core,
                           const CContextStat& posContext, int maxListed) {
  PosTagNumbers posNumbers(&posTags_);
  const CoreFacts facts{&posContext, maxListed, &posNumbers,
                        &posCandidates_.Own()};
  ForEachWord(core, [&](std::string_view text, const DictBucket& entries) {
    facts.Set(entries, &Intern(text));
  });
}

void CWordRecords::UpdateCore(const CDictionary& core,
                              const CContextStat& posContext,
                              const std::vector<DictWord>& words,
                              int maxListed) {
  PosTagNumbers posNumbers(&posTags_);
  const CoreFacts facts{&posContext, maxListed, &posNumbers,
                        &posCandidates_.Own()};
  for (const DictWord& word : words) {
    const DictBucket entries = FindRun(core, word.word);
    if (entries.empty()) continue;
    // The word's earlier tags stay behind, unread.
    facts.Set(entries, &Intern(word.word));
  }
}

void CWordRecords::AddRoles(int kind, const RoleModel& model, int maxListed,
                            int splitRole) {
  const CContextStat& context = *model.context;
  ForEachWord(*model.dictionary, [&](std::string_view text,
                                     const DictBucket& entries) {
    const int count = static_cast<int>(entries.size());
    LexicalRecord::Roles& roles = Intern(text).roles[kind - 1];
    const int n = std::min(count, maxListed);
    roles.first = static_cast<std::uint32_t>(candidates_.size());
    roles.count = static_cast<std::uint32_t>(n);
    for (int k = 0; k < n; ++k) {
      candidates_.push_back(RoleCandidate{
          entries[k].tag,
          std::log(context.TagFrequency(entries[k].tag) + 1.0 + n) -
              std::log(entries[k].frequency + 1.0)});
    }
    bool split = false;
    for (int k = 0; k < count; ++k) split = split || entries[k].tag == splitRole;
    roles.split = split;
  });
}

bool CWordRecords::Build(const CDictionary& core,
                         const CContextStat& posContext,
                         const RoleModel (&roles)[kRecordKinds],
                         int maxListed, int splitRole) {
  *this = CWordRecords();
  if (maxListed >= kMaxRecordListed || !AllBucketsSorted(core)) return false;
  std::size_t roleEntries = 0;
  for (const RoleModel& model : roles) {
    if (!AllBucketsSorted(*model.dictionary)) return false;
    roleEntries += CountEntries(*model.dictionary);
  }
  // A record points to its candidates with 24 bits.
  if (roleEntries >= kMaxCandidates) return false;
  // The core words and the role words, most of which are core words too.
  const std::size_t coreTexts = CountTexts(core);
  std::size_t roleTexts = 0;
  for (const RoleModel& model : roles) {
    roleTexts = std::max(roleTexts, CountTexts(*model.dictionary));
  }
  ids_.Reserve(coreTexts + roleTexts);
  records_.Own().reserve(coreTexts + roleTexts);
  candidates_.reserve(roleEntries);
  posCandidates_.Own().reserve(CountEntries(core));
  AddCore(core, posContext, maxListed);
  for (int kind = 1; kind <= kRecordKinds; ++kind) {
    AddRoles(kind, roles[kind - 1], maxListed, splitRole);
  }
  return true;
}

// The role candidates and the part-of-speech facts have padding in memory:
// they go into the tables a field at a time.
void CWordRecords::SaveTables(CTableWriter* out) const {
  // The record's fields fill it: no padding bytes go into the tables.
  static_assert(sizeof(LexicalRecord) ==
                sizeof(double) + sizeof(LexicalRecord::Roles) * kRecordKinds +
                    3 * sizeof(std::uint32_t));
  static_assert(sizeof(PosCandidate) == 2 * sizeof(int) + sizeof(double));
  ids_.SaveTables(out);
  out->PutArray(records_);
  std::vector<std::int32_t> tags;
  std::vector<double> costs;
  for (const RoleCandidate& candidate : candidates_) {
    tags.push_back(candidate.tag);
    costs.push_back(candidate.cost);
  }
  out->PutArray(tags);
  out->PutArray(costs);
  out->PutArray(posCandidates_);
  std::vector<std::uint64_t> tagSets;
  std::vector<std::uint32_t> topTags;
  std::vector<std::uint8_t> names;
  for (const PosTagFacts& facts : posTags_) {
    tagSets.push_back(facts.tagSet);
    topTags.push_back(facts.topTag);
    names.push_back(static_cast<std::uint8_t>(facts.listsPerson |
                                              facts.listsPlace << 1));
  }
  out->PutArray(tagSets);
  out->PutArray(topTags);
  out->PutArray(names);
}

bool CWordRecords::LoadTables(CTableReader* in, int maxListed) {
  *this = CWordRecords();
  // Read where the file is mapped: only the tables the records use are
  // built from them.
  CTableArray<std::int32_t> tags;
  CTableArray<double> costs;
  CTableArray<std::uint64_t> tagSets;
  CTableArray<std::uint32_t> topTags;
  CTableArray<std::uint8_t> names;
  if (!ids_.LoadTables(in) || !in->GetArray(&records_, "word records") ||
      !in->GetArray(&tags, "role candidate tags") ||
      !in->GetArray(&costs, "role candidate costs") ||
      !in->GetArray(&posCandidates_, "core tag candidates") ||
      !in->GetArray(&tagSets, "tag facts") ||
      !in->GetArray(&topTags, "tag facts' top tags") ||
      !in->GetArray(&names, "tag facts' names")) {
    return false;
  }
  if (records_.size() != static_cast<std::size_t>(ids_.size()) ||
      tags.size() != costs.size() || tagSets.empty() ||
      topTags.size() != tagSets.size() || names.size() != tagSets.size()) {
    return in->Fail("word records: array lengths do not agree");
  }
  for (const LexicalRecord& record : records_) {
    if (record.posTags >= tagSets.size()) {
      return in->Fail("word record of tag facts past the table");
    }
    if (std::size_t{record.posFirst} + record.posCount >
        posCandidates_.size()) {
      return in->Fail("word record of core tags past the table");
    }
    for (const LexicalRecord::Roles& roles : record.roles) {
      if (std::size_t{roles.first} + roles.count > tags.size()) {
        return in->Fail("word record of role candidates past the table");
      }
      // A tagger copies them into a list of its own of that size.
      if (static_cast<int>(roles.count) > maxListed) {
        return in->Fail("word record of more role candidates than a tagger "
                        "lists");
      }
    }
  }
  candidates_.resize(tags.size());
  for (std::size_t i = 0; i < tags.size(); ++i) {
    candidates_[i] = RoleCandidate{tags[i], costs[i]};
  }
  posTags_.resize(tagSets.size());
  for (std::size_t i = 0; i < tagSets.size(); ++i) {
    posTags_[i] = PosTagFacts{tagSets[i], topTags[i], (names[i] & 1) != 0,
                              (names[i] & 2) != 0};
  }
  return true;
}

}  // namespace veldra
