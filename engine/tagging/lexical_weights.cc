/*
 * Linear-probing hash table in which a NaN weight marks a free slot, so 0 is an ordinary key. Add
 * and Find walk forward from SlotOf, wrapping at the end, until they meet the key or a free slot;
 * Grow keeps enough slots free for that walk to end. The slot count and shift_ must change
 * together, since shift_ is 64 minus the count's base-two logarithm.
 */
#include "engine/tagging/lexical_weights.h"

#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace veldra {

namespace {

constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();
// At most half the slots are taken.
constexpr std::size_t kSlotsPerKey = 2;
constexpr std::size_t kMinSlots = 16;

}  // namespace

// For 20 keys the slots double from 16 to 64, giving 6 bits and a shift of 58.
CLexicalWeights::CLexicalWeights(std::size_t keys) {
  std::size_t slots = kMinSlots;
  int bits = 4;
  while (slots < keys * kSlotsPerKey) {
    slots <<= 1;
    ++bits;
  }
  slots_ = CTableArray<Slot, LargeTableAllocator<Slot>>(
      LargeVector<Slot>(slots, Slot{0, kEmpty}));
  shift_ = 64 - bits;
}

void CLexicalWeights::Add(uint64_t key, double weight) {
  // Tested before the search, so re-adding a present key can also grow the table. With 16 slots,
  // the eighth key fits and the next Add grows.
  if ((size_ + 1) * kSlotsPerKey > slots_.size()) Grow();
  LargeVector<Slot>& slots = slots_.Own();
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = SlotOf(key);; i = (i + 1) & mask) {
    Slot& slot = slots[i];
    if (std::isnan(slot.weight)) {
      slot = Slot{key, weight};
      ++size_;
      return;
    }
    if (slot.key == key) {
      slot.weight = weight;
      return;
    }
  }
}

double CLexicalWeights::Find(uint64_t key) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = SlotOf(key);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.key == key && !std::isnan(slot.weight)) return slot.weight;
    if (std::isnan(slot.weight)) return 0;
  }
}

void CLexicalWeights::SaveTables(CTableWriter* out) const {
  out->PutUint64(size_);
  out->PutArray(slots_);
}

bool CLexicalWeights::LoadTables(CTableReader* in) {
  std::uint64_t size = 0;
  CTableArray<Slot, LargeTableAllocator<Slot>> slots;
  if (!in->GetUint64(&size, "the lexical weights' count") ||
      !in->GetArray(&slots, "the lexical weights")) {
    return false;
  }
  if (slots.size() < kMinSlots || !std::has_single_bit(slots.size()) ||
      size * kSlotsPerKey > slots.size()) {
    return in->Fail("the lexical weights are no table of their count");
  }
  // Every slot is empty or holds a finite weight, and the count is theirs
  // (so at least half the slots are empty and every probe ends).
  std::size_t taken = 0;
  for (const Slot& slot : slots) {
    if (std::isnan(slot.weight)) continue;
    if (std::isinf(slot.weight)) {
      return in->Fail("a lexical weight is not a finite number");
    }
    ++taken;
  }
  if (taken != size) {
    return in->Fail("the lexical weights are no table of their count");
  }
  // Members change only after every check has passed, so a failed load leaves the old table
  // usable.
  slots_ = std::move(slots);
  shift_ = 64 - std::countr_zero(slots_.size());
  size_ = static_cast<std::size_t>(size);
  return true;
}

void CLexicalWeights::Grow() {
  // Passing the slot count as the key count doubles the slots, 16 to 32. Each key is added afresh
  // because its slot depends on the shift.
  CLexicalWeights bigger(slots_.size());
  for (const Slot& slot : slots_) {
    if (!std::isnan(slot.weight)) bigger.Add(slot.key, slot.weight);
  }
  *this = std::move(bigger);
}

}  // namespace veldra
