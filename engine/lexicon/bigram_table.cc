/*
 * Turns the "A@B" keys of a dictionary into a hash table from pairs of word ids to counts. Build
 * sizes the table, splits the keys at their '@' signs, interns both sides and hands the ids to
 * PutPair, which calls GrowPairs when the table gets too full. BuildFilter then derives two masks
 * per word from the finished slots, so it runs last, both in Build and in LoadTables.
 * PairFrequency relies on the layout this leaves: a power of two slots, some of them empty, and
 * pairs placed by linear probing from PairHome.
 */
#include "engine/lexicon/bigram_table.h"

#include <cstring>
#include <string>

namespace veldra {

int CBigramTable::PairFrequency(int a, int b) const {
  if (a == kNoWord || b == kNoWord || pairs_.empty()) return 0;
  const auto first = static_cast<std::uint32_t>(a);
  const auto second = static_cast<std::uint32_t>(b);
  const std::size_t mask = pairs_.size() - 1;
  // Linear probing with wraparound: in 1024 slots, slot 0 follows slot 1023. Only a match or an
  // empty slot ends the loop, so it relies on PutPair keeping about a third of the slots free.
  for (std::size_t i = PairHome(first, second, mask);; i = (i + 1) & mask) {
    const PairSlot& slot = pairs_[i];
    if (slot.first == first && slot.second == second) return slot.frequency;
    if (slot.first == kNoSlot) return 0;
  }
}

void CBigramTable::GrowPairs() {
  std::vector<PairSlot> old;
  // The old slots are moved aside and entered again because PairHome depends on the mask, so a
  // pair's place changes when the table doubles. The pairs are distinct, so the search for a free
  // slot need not compare ids.
  old.swap(pairs_.Own());
  std::vector<PairSlot>& pairs = pairs_.Own();
  pairs.assign(old.empty() ? 1024 : old.size() * 2, PairSlot{});
  const std::size_t mask = pairs.size() - 1;
  for (const PairSlot& slot : old) {
    if (slot.first == kNoSlot) continue;
    std::size_t i = PairHome(slot.first, slot.second, mask);
    while (pairs[i].first != kNoSlot) i = (i + 1) & mask;
    pairs[i] = slot;
  }
}

void CBigramTable::PutPair(std::uint32_t first, std::uint32_t second,
                           int frequency) {
  // Keeps the table at most two thirds full. With 1024 slots the 682nd pair still fits (3 * 682 =
  // 2046), but the 683rd does not (2049 > 2048). A table of size 0 grows at the first pair.
  if (3 * (static_cast<std::size_t>(pairCount_) + 1) > 2 * pairs_.size()) {
    GrowPairs();
  }
  std::vector<PairSlot>& pairs = pairs_.Own();
  const std::size_t mask = pairs.size() - 1;
  std::size_t i = PairHome(first, second, mask);
  while (pairs[i].first != kNoSlot &&
         (pairs[i].first != first || pairs[i].second != second)) {
    i = (i + 1) & mask;
  }
  // A pair already held has its frequency overwritten and is not counted again.
  if (pairs[i].first == kNoSlot) ++pairCount_;
  pairs[i] = PairSlot{first, second, frequency};
}

void CBigramTable::BuildFilter() {
  seconds_.assign(static_cast<std::size_t>(ids_.size()), 0);
  firsts_.assign(static_cast<std::size_t>(ids_.size()), 0);
  for (const PairSlot& slot : pairs_) {
    if (slot.first == kNoSlot) continue;
    // Pair (5, 70) sets bit 6 of seconds_[5], as 70 & 63 = 6, and bit 5 of firsts_[70]. Ids 64
    // apart share a bit, so only a clear bit is proof.
    seconds_[slot.first] |= std::uint64_t{1} << (slot.second & 63);
    firsts_[slot.second] |= std::uint64_t{1} << (slot.first & 63);
  }
}

void CBigramTable::Build(const CDictionary& bigrams, int tag) {
  *this = CBigramTable();
  std::size_t keys = 0;
  for (int b = 0; b < kBucketCount; ++b) {
    for (const DictEntry& entry : bigrams.Bucket(b)) keys += entry.tag == tag;
  }
  // Room for every key at most two thirds full: a key with more than one
  // '@' may make PutPair grow the table. The words (fewer than the keys)
  // grow their table as they come.
  std::size_t size = 1024;
  while (2 * size < 3 * keys) size *= 2;
  // 1000 keys get 2048 slots: 2 * 1024 is below 3000, 2 * 2048 is not.
  pairs_.Own().assign(size, PairSlot{});

  char key[2 + kMaxWordBytes];
  int lastFirstId = kNoWord;  // the first word of the key before
  for (int b = 0; b < kBucketCount; ++b) {
    const DictBucket entries = bigrams.Bucket(b);
    if (entries.empty()) continue;
    const std::string prefix = CDictionary::BucketPrefix(b);
    std::memcpy(key, prefix.data(), prefix.size());
    const bool sorted = IsStrictlySorted(entries);
    lastFirstId = kNoWord;
    for (const DictEntry& entry : entries) {
      if (entry.tag != tag) continue;
      const std::size_t length = prefix.size() + entry.text.size();
      std::memcpy(key + prefix.size(), entry.text.data(), entry.text.size());
      // Ends the text for BucketOf below, which is handed the bare array without a length.
      key[length] = 0;
      const std::string_view whole(key, length);
      if (length < 3 || whole.front() == ' ' || whole.back() == ' ') continue;
      // The dictionary's answer for the key as it is, which the string
      // lookup of any pair spelling it gets. In a strictly sorted bucket
      // that the key's first character leads to, that is this entry's
      // count; otherwise the dictionary is asked.
      const int frequency = sorted && CDictionary::BucketOf(key) == b
                                ? entry.frequency
                                : bigrams.WordFrequencyOf(whole, tag);
      if (frequency == 0) continue;
      // Starting at 1 and stopping before the last byte keeps both sides from being empty. "a@b@c"
      // gives the pairs ("a", "b@c") and ("a@b", "c"), both with the frequency of the whole key.
      for (std::size_t at = whole.find('@', 1);
           at != std::string_view::npos && at + 1 < whole.size();
           at = whole.find('@', at + 1)) {
        const std::string_view first = whole.substr(0, at);
        // Keys that begin with the same word come one after another.
        const int firstId =
            lastFirstId != kNoWord && first == ids_.Text(lastFirstId)
                ? lastFirstId
                : ids_.Intern(first);
        const int second = ids_.Intern(whole.substr(at + 1));
        PutPair(static_cast<std::uint32_t>(firstId),
                static_cast<std::uint32_t>(second), frequency);
        lastFirstId = firstId;
      }
    }
  }
  BuildFilter();
}

void CBigramTable::SaveTables(CTableWriter* out) const {
  ids_.SaveTables(out);
  out->PutArray(pairs_);
  out->PutUint64(static_cast<std::uint64_t>(pairCount_));
}

bool CBigramTable::LoadTables(CTableReader* in) {
  *this = CBigramTable();
  std::uint64_t pairCount = 0;
  // The order of reading must be the one SaveTables writes: words, slots, count.
  if (!ids_.LoadTables(in) || !in->GetArray(&pairs_, "pair slots") ||
      !in->GetUint64(&pairCount, "pair count")) {
    return false;
  }
  std::uint64_t used = 0;
  const auto words = static_cast<std::uint32_t>(ids_.size());
  for (const PairSlot& slot : pairs_) {
    if (slot.first == kNoSlot) continue;
    // This has to come before BuildFilter, which uses both ids as indexes into arrays of one mask
    // per word.
    if (slot.first >= words || slot.second >= words) {
      return in->Fail("pair slot of a word id past the words");
    }
    ++used;
  }
  // PairFrequency masks with size - 1 and ends only at a match or an empty slot, so slots of
  // another shape could hide pairs or keep it looping.
  if (used != pairCount ||
      !IsProbeTable(pairs_, [](const PairSlot& s) { return s.first == kNoSlot; })) {
    return in->Fail("pair slots are no table of " + std::to_string(pairCount) +
                    " pairs");
  }
  pairCount_ = static_cast<int>(pairCount);
  BuildFilter();
  return true;
}

}  // namespace veldra
