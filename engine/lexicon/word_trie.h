// CWordTrie: a double-array trie over the stored texts of a dictionary's
// buckets, so that a caller extending a candidate word a piece at a time
// follows one transition per byte appended (two loads of one array)
// instead of hashing the candidate and comparing it with an entry's text.
// Every node tells what the prefix index tells of its text: the run of
// entries holding it and whether a longer stored text begins with it.
//
// Node `bucket` is the root of that bucket (its empty text). A node's
// children lie at base + label: label 0 is the node's own word, whose unit
// holds the run, label byte + 1 the next byte. A unit names its parent in
// `check`, so a transition is valid when the unit it lands on points back.
//
// The trie covers the buckets the index covers (CWordIndex::indexed), as
// long as their runs fit its units; a bucket it does not cover is left to
// the index. Built from the entries (each node placed at the first base
// whose units are free), or read in place from a table file, checked.
//
// Thread-safety: building needs exclusive access; the walks are const and
// may run concurrently.
#ifndef VELDRA_ENGINE_LEXICON_WORD_TRIE_H_
#define VELDRA_ENGINE_LEXICON_WORD_TRIE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lexicon/dict_entries.h"
#include "engine/lexicon/table_array.h"
#include "engine/lexicon/word_index.h"

namespace veldra {

class CTableReader;
class CTableWriter;

class CWordTrie {
 public:
  // Where a walk stands: a node, or kNoNode once it fell off the trie.
  static constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;

  void Clear();
  // Builds the trie over the buckets of `entries` that `index` covers.
  void Build(const CDictEntries& entries, const CWordIndex& index);
  bool covers(int bucket) const {
    return bucket >= 0 && bucket < static_cast<int>(covered_.size()) &&
           covered_[bucket] != 0;
  }

  // The node of the empty text of a covered bucket.
  static std::uint32_t Root(int bucket) {
    return static_cast<std::uint32_t>(bucket);
  }
  // Follows `bytes` from *node; *node becomes kNoNode when no stored text
  // begins with the text walked (and stays so).
  void Walk(std::string_view bytes, std::uint32_t* node) const {
    const Unit* units = units_.data();
    for (std::size_t i = 0; i < bytes.size() && *node != kNoNode; ++i) {
      const std::uint32_t next = (units[*node].base & kOffsetMask) +
                                 static_cast<unsigned char>(bytes[i]) + 1;
      *node = units[next].check == *node ? next : kNoNode;
    }
  }
  // What the prefix index says of the node's text (all empty for kNoNode).
  WordRun Describe(std::uint32_t node) const {
    WordRun run;
    if (node == kNoNode) return run;
    const Unit* units = units_.data();
    const std::uint32_t base = units[node].base;
    run.extends = (base & kExtendsBit) != 0;
    if ((base & kWordBit) != 0) {
      const std::uint32_t packed = units[base & kOffsetMask].base;
      run.first = static_cast<int>(packed & kFirstMask);
      run.count = static_cast<int>(packed >> kFirstBits);
    }
    return run;
  }

  // The trie as tables (engine/lexicon/table_file.h), and back, in place,
  // over the `entries` and `index` it was built over: a trie read is
  // checked (every node's children lie within the units, every unit's
  // parent chain ends at the root of a covered bucket, every word's run
  // lies within its bucket); false, with the reader's error, when not.
  void SaveTables(CTableWriter* out) const;
  bool LoadTables(CTableReader* in, const CDictEntries& entries,
                  const CWordIndex& index);

 private:
  // A node's base holds the offset of its children and two flags; the unit
  // of a word (label 0) holds its run: first entry and count packed.
  struct Unit {
    std::uint32_t base = 0;
    std::uint32_t check = kNoNode;  // the parent, kNoNode when free
  };
  static constexpr std::uint32_t kWordBit = 1u << 31;
  static constexpr std::uint32_t kExtendsBit = 1u << 30;
  static constexpr std::uint32_t kOffsetMask = kExtendsBit - 1;
  static constexpr int kFirstBits = 20;
  static constexpr std::uint32_t kFirstMask = (1u << kFirstBits) - 1;
  static constexpr std::uint32_t kMaxCount = (1u << (32 - kFirstBits)) - 1;
  // Every node's children fit below its base + kLabels.
  static constexpr std::uint32_t kLabels = 257;

  class Builder;

  // Where the checks of LoadTables find a fault, or "" when none.
  static std::string Check(const CTableArray<Unit>& units,
                           const CTableArray<std::uint8_t>& covered,
                           const CDictEntries& entries,
                           const CWordIndex& index);

  CTableArray<Unit> units_;
  CTableArray<std::uint8_t> covered_;  // per bucket
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_LEXICON_WORD_TRIE_H_
