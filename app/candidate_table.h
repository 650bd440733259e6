// CCandidateTable: the candidate words of a corpus (app/word_candidates.h)
// summed document by document, and the choice of the words a corpus-adaptive
// run keeps. Documents are added in document order, and pruning depends on
// nothing but that order, so the table and the kept words are the same
// whatever the number of threads or workers that gathered them. Memory is
// bounded by the table's capacity, not by the corpus: when the table
// outgrows it, the candidates seen least often are dropped (a floor on the
// count that only rises).
//
// Thread-safety: one thread adds to and reads a table.
#ifndef VELDRA_APP_CANDIDATE_TABLE_H_
#define VELDRA_APP_CANDIDATE_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/word_candidates.h"
#include "engine/facade/model.h"
#include "engine/lexicon/user_dict.h"

namespace veldra {

// What a candidate must show to be kept. The defaults were chosen on a
// development split that shares no paragraph with the measured ones
// (docs/adaptive.md).
struct DiscoverySettings {
  uint32_t minOccurrences = 3;
  uint32_t minDocuments = 2;
  // Shares of its occurrences: kept whole by the first pass, and with word
  // ends at both edges (a fragment of a longer word has an edge inside one).
  double minWholeShare = 0.1;
  double minEdgeShare = 0.8;
  // Mean probability of the proposals (place names count as 1).
  double minMeanProbability = 0.5;
  // The most occurrences one neighbor may take on either side: a piece of
  // a longer word (冷剂 of 制冷剂) has the same one nearly always.
  double maxNeighborShare = 0.8;
  // A dictionary word with one character before or after it that is a word
  // of its own at least this frequent (的, 在, 省...) is an over-merge, not a
  // new word. 0 turns the rule off.
  int affixFrequency = 300;
  // A candidate that a longer kept candidate holds, when the longer one
  // occurs at least this share of its count, is a piece of it.
  double pieceShare = 0.8;
  // The frequency the kept words get as user words of the second pass.
  int frequency = kDefaultUserWordFrequency;
};

// A kept word: GBK text, tag, the frequency of its user-word entry, and
// its evidence.
struct DiscoveredWord {
  std::string text;
  int tag = 0;
  int frequency = 0;
  uint32_t occurrences = 0;
  uint32_t documents = 0;
  uint32_t whole = 0;
};

class CCandidateTable {
 public:
  // The most candidates the table holds before it prunes.
  static constexpr size_t kDefaultCapacity = 1 << 20;
  explicit CCandidateTable(size_t capacity = kDefaultCapacity);

  // Adds one document's candidates (each with documents = 1, as
  // GatherCandidates gives them). Call in document order.
  void AddDocument(const CandidateMap& document);

  size_t size() const { return table_.size(); }
  uint64_t documents() const { return documents_; }
  // Candidates seen fewer times than this were dropped by pruning (1: none).
  uint32_t floor() const { return floor_; }
  const CandidateMap& candidates() const { return table_; }

  // The candidates that pass `settings` and are no word of `model`'s core
  // dictionary, sorted by text (byte order).
  std::vector<DiscoveredWord> Select(const CModel& model,
                                     const DiscoverySettings& settings) const;

 private:
  void Prune();

  size_t capacity_;
  CandidateMap table_;
  uint64_t documents_ = 0;
  uint32_t floor_ = 1;
};

// The kept words as user words of a derived model (CModel::WithUserWords).
std::vector<DictWord> AsUserWords(const std::vector<DiscoveredWord>& words);

}  // namespace veldra

#endif  // VELDRA_APP_CANDIDATE_TABLE_H_
