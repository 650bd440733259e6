// CWordRecords: what the taggers ask the dictionaries about a word,
// gathered at load into one record per word text, found by one probe. A
// record holds the core dictionary's answer (whether it lists the word, and
// the logarithm of its summed tag frequencies, its tags with their
// frequencies and the hidden-Markov part-of-speech tagger's costs, and what
// the trained part-of-speech tagger reads of its tags) and, for each of the
// person,
// place and transliteration role dictionaries, the word's role candidates
// with their costs and whether the word is listed as split. The costs are
// the taggers' own expressions, evaluated once on the same statistics, so
// a tagger reading a record computes the very numbers it would from the
// dictionaries.
//
// The records stand for the dictionary lookups of a text as it is: a text
// the lookups would trim or copy (shorter than two bytes, a space at
// either end: Answers) is looked up in the dictionaries as before. A set of
// dictionaries with a bucket out of order gets no records (Build returns
// false): their binary search has answers of its own.
//
// Records read from a table file are views of it until UpdateCore changes
// them.
//
// Thread-safety: Build and UpdateCore need exclusive access; the queries
// are const and may run concurrently.
#ifndef VELDRA_ENGINE_TAGGING_WORD_RECORDS_H_
#define VELDRA_ENGINE_TAGGING_WORD_RECORDS_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/lexicon/context_stat.h"
#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/table_array.h"
#include "engine/lexicon/table_file.h"
#include "engine/lexicon/text_ids.h"
#include "engine/tagging/pos_features.h"

namespace veldra {

// The role kinds with records, in the order of TaggerKind (Person = 1).
constexpr int kRecordKinds = 3;

struct RoleCandidate {
  int tag = 0;
  double cost = 0;
};

// A tag the core dictionary lists for a word, in stored order, with its
// frequency and the cost the part-of-speech tagger gives it (of the first
// `maxListed` tags only: the tagger reads no more).
struct PosCandidate {
  int tag = 0;
  int frequency = 0;
  double cost = 0;
};

// 32 bytes: there is one for every word of the dictionaries.
struct LexicalRecord {
  struct Roles {
    std::uint32_t first : 24;  // its candidates in CWordRecords::candidates
    std::uint32_t count : 7;   // pairs listed, at most the taggers' cap
    std::uint32_t split : 1;   // listed under the split role
  };
  double coreLogSum = 0;  // ln(sum of the listed core frequencies + 1)
  Roles roles[kRecordKinds] = {};
  std::uint32_t posTags : 31 = 0;  // CWordRecords::posTags; 0: not in the core
  std::uint32_t inCore : 1 = 0;
  std::uint32_t posFirst = 0;  // its core tags in CWordRecords::posCandidates
  std::uint32_t posCount = 0;  // all of them; 0 when not in the core
};

class CWordRecords {
 public:
  struct RoleModel {
    const CDictionary* dictionary = nullptr;
    const CContextStat* context = nullptr;
  };

  // Gathers the records of every word of `core` (its part-of-speech costs
  // on `posContext`) and of the role models (indexed kind - 1), listing at
  // most `maxListed` (< 128) pairs per word as the taggers do and marking
  // role `splitRole`. False, with no records, when a dictionary holds a
  // bucket out of order or more role candidates than a record can point
  // to.
  bool Build(const CDictionary& core, const CContextStat& posContext,
             const RoleModel (&roles)[kRecordKinds], int maxListed,
             int splitRole);

  // Takes the core dictionary's answers for `words` again from `core`, the
  // dictionary these records were built from with `words` added
  // (CDictionary::AddWords): the records then answer as Build would on the
  // dictionaries as they are now, at the cost of the added words alone.
  // `posContext` and `maxListed` as given to Build.
  void UpdateCore(const CDictionary& core, const CContextStat& posContext,
                  const std::vector<DictWord>& words, int maxListed);

  // Whether the records stand for the lookups of `text`.
  static bool Answers(std::string_view text) {
    return text.size() >= 2 && text.front() != ' ' && text.back() != ' ';
  }
  // The record of `text`, or null when no dictionary lists it.
  const LexicalRecord* Find(std::string_view text) const {
    const int id = ids_.Find(text);
    return id == CTextIds::kNone ? nullptr : &records_[id];
  }
  const RoleCandidate* candidates(const LexicalRecord::Roles& roles) const {
    return candidates_.data() + roles.first;
  }
  // The record's core tags (record.posCount of them).
  const PosCandidate* posCandidates(const LexicalRecord& record) const {
    return posCandidates_.data() + record.posFirst;
  }
  // The core dictionary's frequency of the word with `tag`, 0 when it does
  // not list that tag.
  int CoreFrequency(const LexicalRecord& record, int tag) const;
  // The facts of the core dictionary's tags of the word (at most the
  // tagger's kMaxPosDictionaryTags), as the part-of-speech tagger reads
  // them; empty for a word the core dictionary does not list.
  const PosTagFacts& posTags(const LexicalRecord& record) const {
    return posTags_[record.posTags];
  }
  int size() const { return ids_.size(); }

  // The records as tables (engine/lexicon/table_file.h), and back: records
  // read are checked (every id, candidate range and facts number in range,
  // at most `maxListed` role candidates a record, as given to Build) and
  // answer as the ones written; false, with the reader's error, when the
  // tables are malformed.
  void SaveTables(CTableWriter* out) const;
  bool LoadTables(CTableReader* in, int maxListed);

 private:
  // The record of `text`, made when it has none.
  LexicalRecord& Intern(std::string_view text);
  void AddCore(const CDictionary& core, const CContextStat& posContext,
               int maxListed);
  void AddRoles(int kind, const RoleModel& model, int maxListed,
                int splitRole);

  CTextIds ids_;
  CTableArray<LexicalRecord> records_;  // by id
  std::vector<RoleCandidate> candidates_;
  CTableArray<PosCandidate> posCandidates_;
  std::vector<PosTagFacts> posTags_;  // distinct facts; [0] is unlisted
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_TAGGING_WORD_RECORDS_H_
