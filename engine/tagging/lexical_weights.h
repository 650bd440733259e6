// CLexicalWeights: the path scorer's weights of lexical features, by their
// 64-bit keys, in one flat table with open addressing, so that a lookup is
// one probe of a 16-byte slot in most cases and a load is a pass over the
// file's lines without a node per key. The table is compiled into a data
// folder's tables.bin (SaveTables) and read back in place (LoadTables).
//
// Thread-safety: Add only while building; lookups from any number of
// threads once built.
#ifndef VELDRA_ENGINE_TAGGING_LEXICAL_WEIGHTS_H_
#define VELDRA_ENGINE_TAGGING_LEXICAL_WEIGHTS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/lexicon/large_table.h"
#include "engine/lexicon/table_array.h"
#include "engine/lexicon/table_file.h"

namespace veldra {

class CLexicalWeights {
 public:
  // Room for `keys` keys without growing.
  explicit CLexicalWeights(std::size_t keys = 0);

  // Sets the weight of `key` (finite); a key added again takes the later
  // weight.
  void Add(uint64_t key, double weight);
  // The weight of `key`, 0 for one never added.
  double Find(uint64_t key) const;
  // Asks the processor to fetch the slot where the lookup of `key` starts,
  // for a Find a little later.
  void Prefetch(uint64_t key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[SlotOf(key)]);
  }
  std::size_t size() const { return size_; }

  // The table as arrays (engine/lexicon/table_file.h), and back in place.
  // A table read is checked: a power of two of at least the smallest
  // size, every slot empty or of a finite weight, the count that of the
  // taken slots and at most half of them (so every probe ends); false,
  // with the reader's error, when it is not.
  void SaveTables(CTableWriter* out) const;
  bool LoadTables(CTableReader* in);

 private:
  // An empty slot's weight is NaN, which no added weight is.
  struct Slot {
    uint64_t key;
    double weight;
  };
  std::size_t SlotOf(uint64_t key) const {
    // The keys are hashes already; the multiply spreads them over the high
    // bits the slot is taken from.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void Grow();

  // A power of two; Add copies a view before it changes it.
  CTableArray<Slot, LargeTableAllocator<Slot>> slots_;
  int shift_ = 64;
  std::size_t size_ = 0;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_TAGGING_LEXICAL_WEIGHTS_H_
