#include "engine/lexicon/bigram_table.h"

#include <cstring>
#include <string>

namespace veldra {

namespace {

constexpr std::uint32_t kFnvBasis = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// Slot of a pair key in a table of `mask` + 1 slots.
inline std::size_t PairHome(std::uint64_t key, std::size_t mask) {
  return static_cast<std::size_t>((key * kGolden) >> 32) & mask;
}

// Whether a bucket's entries are strictly sorted by (text, tag): then every
// lookup of a text and tag in it finds the one entry holding both.
bool StrictlySorted(const std::vector<DictEntry>& entries) {
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const int cmp = entries[i - 1].text.compare(entries[i].text);
    if (cmp > 0 || (cmp == 0 && entries[i - 1].tag >= entries[i].tag)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::uint32_t CBigramTable::HashText(std::string_view text) {
  std::uint32_t state = kFnvBasis;
  for (char c : text) {
    state = (state ^ static_cast<unsigned char>(c)) * kFnvPrime;
  }
  state ^= state >> 15;
  state *= 0x2C1B3C6Du;
  state ^= state >> 12;
  return state;
}

std::string_view CBigramTable::WordText(int id) const {
  const std::size_t start = wordStarts_[id];
  const std::size_t end = static_cast<std::size_t>(id) + 1 < wordStarts_.size()
                              ? wordStarts_[id + 1]
                              : texts_.size();
  return std::string_view(texts_.data() + start, end - start);
}

int CBigramTable::WordId(std::string_view text) const {
  if (words_.empty()) return kNoWord;
  const std::uint32_t hash = HashText(text);
  const std::size_t mask = words_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const WordSlot& slot = words_[i];
    if (slot.id == kNoWord) return kNoWord;
    if (slot.hash == hash && WordText(slot.id) == text) return slot.id;
  }
}

int CBigramTable::PairFrequency(int a, int b) const {
  if (a == kNoWord || b == kNoWord || pairs_.empty()) return 0;
  const std::uint64_t key = PairKey(a, b);
  const std::size_t mask = pairs_.size() - 1;
  for (std::size_t i = PairHome(key, mask);; i = (i + 1) & mask) {
    const PairSlot& slot = pairs_[i];
    if (slot.key == key) return slot.frequency;
    if (slot.key == kEmptyKey) return 0;
  }
}

void CBigramTable::GrowWords() {
  std::vector<WordSlot> old;
  old.swap(words_);
  words_.assign(old.empty() ? 1024 : old.size() * 2, WordSlot{});
  const std::size_t mask = words_.size() - 1;
  for (const WordSlot& slot : old) {
    if (slot.id == kNoWord) continue;
    std::size_t i = slot.hash & mask;
    while (words_[i].id != kNoWord) i = (i + 1) & mask;
    words_[i] = slot;
  }
}

int CBigramTable::InternWord(std::string_view text) {
  // At most half full.
  if (2 * (wordStarts_.size() + 1) > words_.size()) GrowWords();
  const std::uint32_t hash = HashText(text);
  const std::size_t mask = words_.size() - 1;
  std::size_t i = hash & mask;
  for (;; i = (i + 1) & mask) {
    const WordSlot& slot = words_[i];
    if (slot.id == kNoWord) break;
    if (slot.hash == hash && WordText(slot.id) == text) return slot.id;
  }
  const int id = static_cast<int>(wordStarts_.size());
  wordStarts_.push_back(static_cast<std::uint32_t>(texts_.size()));
  texts_.insert(texts_.end(), text.begin(), text.end());
  words_[i] = WordSlot{hash, id};
  return id;
}

void CBigramTable::GrowPairs() {
  std::vector<PairSlot> old;
  old.swap(pairs_);
  pairs_.assign(old.empty() ? 1024 : old.size() * 2, PairSlot{});
  const std::size_t mask = pairs_.size() - 1;
  for (const PairSlot& slot : old) {
    if (slot.key == kEmptyKey) continue;
    std::size_t i = PairHome(slot.key, mask);
    while (pairs_[i].key != kEmptyKey) i = (i + 1) & mask;
    pairs_[i] = slot;
  }
}

void CBigramTable::PutPair(std::uint64_t key, int frequency) {
  if (2 * (static_cast<std::size_t>(pairCount_) + 1) > pairs_.size()) {
    GrowPairs();
  }
  const std::size_t mask = pairs_.size() - 1;
  std::size_t i = PairHome(key, mask);
  while (pairs_[i].key != kEmptyKey && pairs_[i].key != key) {
    i = (i + 1) & mask;
  }
  if (pairs_[i].key == kEmptyKey) ++pairCount_;
  pairs_[i] = PairSlot{key, frequency};
}

void CBigramTable::Build(const CDictionary& bigrams, int tag) {
  *this = CBigramTable();
  std::size_t keys = 0;
  for (int b = 0; b < kBucketCount; ++b) {
    for (const DictEntry& entry : bigrams.Bucket(b)) keys += entry.tag == tag;
  }
  std::size_t size = 1024;
  while (size < 2 * keys) size *= 2;
  words_.assign(size, WordSlot{});
  pairs_.assign(size, PairSlot{});

  char key[2 + kMaxWordBytes];
  int lastFirstId = kNoWord;  // the first word of the key before
  for (int b = 0; b < kBucketCount; ++b) {
    const std::vector<DictEntry>& entries = bigrams.Bucket(b);
    if (entries.empty()) continue;
    const std::string prefix = CDictionary::BucketPrefix(b);
    std::memcpy(key, prefix.data(), prefix.size());
    const bool sorted = StrictlySorted(entries);
    lastFirstId = kNoWord;
    for (const DictEntry& entry : entries) {
      if (entry.tag != tag) continue;
      const std::size_t length = prefix.size() + entry.text.size();
      std::memcpy(key + prefix.size(), entry.text.data(), entry.text.size());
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
      for (std::size_t at = whole.find('@', 1);
           at != std::string_view::npos && at + 1 < whole.size();
           at = whole.find('@', at + 1)) {
        const std::string_view first = whole.substr(0, at);
        // Keys that begin with the same word come one after another.
        const int firstId =
            lastFirstId != kNoWord && first == WordText(lastFirstId)
                ? lastFirstId
                : InternWord(first);
        const int second = InternWord(whole.substr(at + 1));
        PutPair(PairKey(firstId, second), frequency);
        lastFirstId = firstId;
      }
    }
  }
}

}  // namespace veldra
