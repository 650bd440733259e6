#include "engine/lexicon/word_index.h"

#include <algorithm>
#include <cstring>

#include "engine/lexicon/dictionary.h"

namespace veldra {

namespace {

constexpr std::uint32_t kFnvBasis = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

inline std::uint32_t Step(std::uint32_t state, char c) {
  return (state ^ static_cast<unsigned char>(c)) * kFnvPrime;
}

// Spreads the FNV state over the low bits that pick a slot.
inline std::uint32_t Mix(std::uint32_t h) {
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

std::size_t CommonPrefix(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

std::uint32_t CWordIndex::Hash(std::string_view text) {
  std::uint32_t state = kFnvBasis;
  for (char c : text) state = Step(state, c);
  return Mix(state);
}

void CWordIndex::Clear() {
  std::vector<std::vector<Slot>>().swap(tables_);
  std::vector<bool>().swap(unindexed_);
}

void CWordIndex::Build(const Buckets& buckets, bool prefixes) {
  prefixes_ = prefixes;
  tables_.assign(buckets.size(), {});
  unindexed_.assign(buckets.size(), false);
  for (std::size_t b = 0; b < buckets.size(); ++b) {
    IndexBucket(buckets, static_cast<int>(b));
  }
}

CWordIndex::Slot* CWordIndex::Locate(std::vector<Slot>& table,
                                     const std::vector<DictEntry>& entries,
                                     std::string_view key,
                                     std::uint32_t hash) const {
  const std::size_t mask = table.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = table[i];
    if (slot.length == kEmpty) return &slot;
    if (slot.hash == hash && slot.length == key.size() &&
        std::memcmp(entries[slot.first].text.data(), key.data(), key.size()) ==
            0) {
      return &slot;
    }
  }
}

void CWordIndex::IndexBucket(const Buckets& buckets, int bucket) {
  if (tables_.size() < buckets.size()) {
    tables_.resize(buckets.size());
    unindexed_.resize(buckets.size(), false);
  }
  std::vector<Slot>& table = tables_[bucket];
  table.clear();
  unindexed_[bucket] = false;
  const std::vector<DictEntry>& entries = buckets[bucket];
  if (entries.empty()) return;
  if (entries[0].text.size() >= kEmpty) {
    unindexed_[bucket] = true;
    return;
  }

  // Strictly sorted entries only; count the keys meanwhile: the distinct
  // texts, or with prefixes the distinct byte prefixes (the empty one too).
  std::size_t keys = prefixes_ ? 1 + entries[0].text.size() : 1;
  std::size_t run = 1;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const DictEntry& before = entries[i - 1];
    const DictEntry& entry = entries[i];
    const int cmp = before.text.compare(entry.text);
    if (cmp > 0 || (cmp == 0 && before.tag >= entry.tag) ||
        entry.text.size() >= kEmpty) {
      table.clear();
      unindexed_[bucket] = true;
      return;
    }
    run = cmp == 0 ? run + 1 : 1;
    if (run >= kMaxRun) {
      unindexed_[bucket] = true;
      return;
    }
    if (cmp != 0) {
      keys += prefixes_ ? entry.text.size() - CommonPrefix(before.text, entry.text)
                        : 1;
    }
  }
  std::size_t size = 4;
  while (size < keys + keys / 2) size *= 2;
  table.assign(size, Slot{0, 0, 0, kEmpty, false});

  // In sorted order every key is new when its first text comes: a text
  // shares no more with any earlier text than with the one right before it,
  // and those shared prefixes have keys already (extended, being proper
  // prefixes of that text, unless it is the whole text before).
  Slot* last = nullptr;  // the key of the text before
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& text = entries[i].text;
    if (last != nullptr && entries[i - 1].text == text) {
      ++last->count;
      continue;
    }
    std::uint32_t state = kFnvBasis;
    std::size_t n = 0;
    if (prefixes_) {
      if (last != nullptr) {
        const std::string& before = entries[i - 1].text;
        const std::size_t shared = CommonPrefix(before, text);
        if (shared == before.size()) last->extends = true;
        for (; n <= shared; ++n) state = Step(state, text[n]);
      }
      for (; n < text.size(); ++n) {
        const std::uint32_t hash = Mix(state);
        *Locate(table, entries, std::string_view(text.data(), n), hash) =
            Slot{hash, static_cast<std::uint32_t>(i), 0,
                 static_cast<std::uint8_t>(n), true};
        state = Step(state, text[n]);
      }
    } else {
      for (char c : text) state = Step(state, c);
    }
    const std::uint32_t hash = Mix(state);
    last = Locate(table, entries, text, hash);
    *last = Slot{hash, static_cast<std::uint32_t>(i), 1,
                 static_cast<std::uint8_t>(text.size()), false};
  }
}

bool CWordIndex::Find(const Buckets& buckets, int bucket,
                      std::string_view stored, WordRun* run) const {
  const std::vector<Slot>& table = tables_[bucket];
  if (table.empty() || stored.size() >= kEmpty) return false;
  const std::vector<DictEntry>& entries = buckets[bucket];
  const std::uint32_t hash = Hash(stored);
  const std::size_t mask = table.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = table[i];
    if (slot.length == kEmpty) return false;
    if (slot.hash == hash && slot.length == stored.size() &&
        std::memcmp(entries[slot.first].text.data(), stored.data(),
                    stored.size()) == 0) {
      run->first = static_cast<int>(slot.first);
      run->count = slot.count;
      run->extends = slot.extends;
      return true;
    }
  }
}

}  // namespace veldra
