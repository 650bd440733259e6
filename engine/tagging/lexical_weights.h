// CLexicalWeights: the path scorer's weights of lexical features, by their
// 64-bit keys, in one flat table with open addressing, so that a lookup is
// one probe of a 16-byte slot in most cases and a load is a pass over the
// file's lines without a node per key.
//
// Thread-safety: Add only while building; lookups from any number of
// threads once built.
#ifndef VELDRA_ENGINE_TAGGING_LEXICAL_WEIGHTS_H_
#define VELDRA_ENGINE_TAGGING_LEXICAL_WEIGHTS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/lexicon/large_table.h"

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
  std::size_t size() const { return size_; }

 private:
  // An empty slot's weight is NaN, which no added weight is.
  struct Slot {
    uint64_t key;
    double weight;
  };
  std::size_t SlotOf(uint64_t key) const;
  void Grow();

  LargeVector<Slot> slots_;  // a power of two
  int shift_ = 64;
  std::size_t size_ = 0;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_TAGGING_LEXICAL_WEIGHTS_H_
