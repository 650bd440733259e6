/*
 * Maps a word, and optionally each byte prefix of a word, to its run of entries in a sorted
 * dictionary bucket. Each bucket has its own open-addressing table, and all tables lie end to end
 * in slots_, with starts_ marking their bounds. Slots hold entry positions instead of text, so
 * Find must be given the same entries the tables were built from. A bucket that BuildTable refuses
 * gets no slots and a mark in unindexed_, because Find alone answers false both for it and for an
 * absent word.
 */
#include "engine/lexicon/word_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/lexicon/table_file.h"

namespace veldra {

namespace {

constexpr std::uint32_t kFnvPrime = 16777619u;

// Kept apart from Mix so that the state of a prefix can be carried on to a longer text; Mix is
// applied only to a copy of the state, for each key.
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

std::size_t CommonPrefix(std::string_view a, std::string_view b) {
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

// Leaves starts_ without the bounds Find reads, so a Build, Rebuild or successful LoadTables must
// come before the next Find.
void CWordIndex::Clear() {
  slots_ = CTableArray<Slot>();
  starts_ = CTableArray<std::uint32_t>();
  unindexed_ = CTableArray<std::uint8_t>();
}

void CWordIndex::Build(const CDictEntries& entries, bool prefixes) {
  prefixes_ = prefixes;
  Clear();
  Rebuild(entries, std::vector<bool>(kBucketCount, true));
}

// Builds the changed buckets anew and copies the slots of the others. Copying works because a
// slot's `first` counts from the start of its own bucket, so changes elsewhere do not move it. The
// caller must mark every bucket whose entries differ, or its old positions stay. With no index
// yet, `changed` is ignored and every bucket is built.
void CWordIndex::Rebuild(const CDictEntries& entries,
                         const std::vector<bool>& changed) {
  const bool had = starts_.size() == kBucketCount + 1;
  std::vector<Slot> slots;
  std::vector<std::uint32_t> starts(kBucketCount + 1, 0);
  std::vector<std::uint8_t> unindexed(kBucketCount, 0);
  // Room for every table at once (a table holds 4 slots at least, at most
  // 3 per key; a text adds a few prefixes), so that the slots are not
  // copied as they grow: what stays unused is never touched.
  const std::size_t texts = entries.EntryCount() * (prefixes_ ? 3 : 1);
  slots.reserve(std::max(slots_.size(),
                         4 * static_cast<std::size_t>(kBucketCount) + 3 * texts));
  std::vector<Slot> table;
  for (int b = 0; b < kBucketCount; ++b) {
    starts[b] = static_cast<std::uint32_t>(slots.size());
    if (had && !changed[b]) {
      slots.insert(slots.end(), slots_.begin() + starts_[b],
                   slots_.begin() + starts_[b + 1]);
      unindexed[b] = unindexed_[b];
      continue;
    }
    // A refused bucket leaves `table` empty, so the insert below adds nothing and the bucket's two
    // bounds are equal.
    unindexed[b] = !BuildTable(entries.Bucket(b), prefixes_, &table);
    slots.insert(slots.end(), table.begin(), table.end());
  }
  starts[kBucketCount] = static_cast<std::uint32_t>(slots.size());
  slots_ = CTableArray<Slot>(std::move(slots));
  starts_ = CTableArray<std::uint32_t>(std::move(starts));
  unindexed_ = CTableArray<std::uint8_t>(std::move(unindexed));
}

// Returns the slot that holds `key`, or the empty slot where it belongs. The loop has no other
// end, so the table must never be full.
CWordIndex::Slot* CWordIndex::Locate(std::vector<Slot>& table,
                                     const DictBucket& entries,
                                     std::string_view key,
                                     std::uint32_t hash) {
  const std::size_t mask = table.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = table[i];
    if (slot.length == kEmpty) return &slot;
    if (slot.hash == hash && slot.length == key.size() &&
        std::memcmp(entries.TextAt(slot.first).data(), key.data(),
                    key.size()) == 0) {
      return &slot;
    }
  }
}

bool CWordIndex::BuildTable(const DictBucket& entries, bool prefixes,
                            std::vector<Slot>* table) {
  table->clear();
  if (entries.empty()) return true;
  // A slot's length equal to kEmpty marks it as free, so a text that long cannot be stored. The
  // loop below starts at the second entry, hence this check of the first.
  if (entries.TextAt(0).size() >= kEmpty) return false;

  // Strictly sorted entries only; count the keys meanwhile: the distinct
  // texts, or with prefixes the distinct byte prefixes (the empty one too).
  std::size_t keys = prefixes ? 1 + entries.TextAt(0).size() : 1;
  std::size_t run = 1;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const DictEntry before = entries[i - 1];
    const DictEntry entry = entries[i];
    const int cmp = before.text.compare(entry.text);
    // Entries with the same text must have strictly rising tags; one text and tag given twice
    // makes the bucket unindexed.
    if (cmp > 0 || (cmp == 0 && before.tag >= entry.tag) ||
        entry.text.size() >= kEmpty) {
      return false;
    }
    run = cmp == 0 ? run + 1 : 1;
    if (run >= kMaxRun) return false;
    if (cmp != 0) {
      // Only prefixes longer than the shared part are new. For "ab" and "abc" the count starts at
      // 3 (the empty prefix, "a", "ab") and gains 3 - 2 = 1, giving 4 keys; 4 + 2 = 6 then needs 8
      // slots.
      keys += prefixes ? entry.text.size() - CommonPrefix(before.text, entry.text)
                       : 1;
    }
  }
  std::size_t size = 4;
  while (size < keys + keys / 2) size *= 2;
  table->assign(size, Slot{0, 0, 0, kEmpty, 0});

  // In sorted order every key is new when its first text comes: a text
  // shares no more with any earlier text than with the one right before it,
  // and those shared prefixes have keys already (extended, being proper
  // prefixes of that text, unless it is the whole text before).
  Slot* last = nullptr;  // the key of the text before
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string_view text = entries.TextAt(i);
    if (last != nullptr && entries.TextAt(i - 1) == text) {
      ++last->count;
      continue;
    }
    std::uint32_t state = kFnvBasis;
    std::size_t n = 0;
    if (prefixes) {
      if (last != nullptr) {
        const std::string_view before = entries.TextAt(i - 1);
        const std::size_t shared = CommonPrefix(before, text);
        // The text before is a proper prefix of this one. Its key was written with `extends` 0, as
        // this was not known then.
        if (shared == before.size()) last->extends = 1;
        // Takes in one byte past the shared part, which exists because a later text in sorted
        // order cannot be a prefix of the one before. For "abc" then "acde", shared is 1, so n
        // ends at 2 and the loop below adds "ac" and "acd".
        for (; n <= shared; ++n) state = Step(state, text[n]);
      }
      // These keys are prefixes only: count 0 and `extends` 1, with `first` the earliest entry
      // that begins so. The whole text gets its key after the loop.
      for (; n < text.size(); ++n) {
        const std::uint32_t hash = Mix(state);
        *Locate(*table, entries, text.substr(0, n), hash) =
            Slot{hash, static_cast<std::uint32_t>(i), 0,
                 static_cast<std::uint8_t>(n), 1};
        state = Step(state, text[n]);
      }
    } else {
      for (char c : text) state = Step(state, c);
    }
    const std::uint32_t hash = Mix(state);
    last = Locate(*table, entries, text, hash);
    *last = Slot{hash, static_cast<std::uint32_t>(i), 1,
                 static_cast<std::uint8_t>(text.size()), 0};
  }
  return true;
}

bool CWordIndex::Find(const DictBucket& entries, int bucket,
                      std::string_view stored, WordRun* run) const {
  GrowingKey key;
  return Find(entries, bucket, stored, &key, run);
}

// `key` carries the hash state of the bytes already taken in, so looking up a 2-byte text and then
// its 4-byte extension hashes just two more. Each `stored` must therefore extend the text `key`
// was last used with; another text needs a fresh key.
bool CWordIndex::Find(const DictBucket& entries, int bucket,
                      std::string_view stored, GrowingKey* key,
                      WordRun* run) const {
  const Slot* table = slots_.data() + starts_[bucket];
  const std::size_t size = starts_[bucket + 1] - starts_[bucket];
  if (size == 0 || stored.size() >= kEmpty) return false;
  for (; key->hashed_ < stored.size(); ++key->hashed_) {
    key->state_ = Step(key->state_, stored[key->hashed_]);
  }
  const std::uint32_t hash = Mix(key->state_);
  const std::size_t mask = size - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = table[i];
    if (slot.length == kEmpty) return false;
    if (slot.hash == hash && slot.length == stored.size() &&
        std::memcmp(entries.TextAt(slot.first).data(), stored.data(),
                    stored.size()) == 0) {
      // With prefixes a hit may have count 0: no entry has this text, but longer ones begin with
      // it.
      run->first = static_cast<int>(slot.first);
      run->count = slot.count;
      run->extends = slot.extends != 0;
      return true;
    }
  }
}

void CWordIndex::SaveTables(CTableWriter* out) const {
  out->PutUint64(prefixes_ ? 1 : 0);
  out->PutArray(starts_);
  out->PutArray(slots_);
  out->PutArray(unindexed_);
}

// Reads into locals and moves them into the members only after every check, so a failed load
// leaves the index cleared. The values must be read in the order SaveTables writes them.
bool CWordIndex::LoadTables(CTableReader* in, const CDictEntries& entries,
                            bool prefixes) {
  Clear();
  std::uint64_t withPrefixes = 0;
  CTableArray<std::uint32_t> starts;
  CTableArray<Slot> slots;
  CTableArray<std::uint8_t> unindexed;
  if (!in->GetUint64(&withPrefixes, "the index's prefix mark") ||
      !in->GetArray(&starts, "the index's table starts") ||
      !in->GetArray(&slots, "the index's slots") ||
      !in->GetArray(&unindexed, "the index's unindexed buckets")) {
    return false;
  }
  if (withPrefixes != (prefixes ? 1u : 0u)) {
    return in->Fail("the index was built for other lookups");
  }
  if (starts.size() != kBucketCount + 1 || unindexed.size() != kBucketCount ||
      starts[0] != 0 || starts[kBucketCount] != slots.size()) {
    return in->Fail("the index's tables do not cover its slots");
  }
  for (int b = 0; b < kBucketCount; ++b) {
    // Wraps around if the starts fall, but `fits` is then false and the slot loop does not run.
    const std::size_t size = starts[b + 1] - starts[b];
    const DictBucket bucket = entries.Bucket(b);
    // A table ends every probe: a power of two in size with an empty slot.
    bool fits = starts[b] <= starts[b + 1] && starts[b + 1] <= slots.size() &&
                unindexed[b] <= 1 &&
                (size == 0 || std::has_single_bit(size)) &&
                (unindexed[b] == 0 || size == 0);
    bool ends = size == 0;
    for (std::size_t i = 0; fits && i < size; ++i) {
      const Slot& slot = slots[starts[b] + i];
      if (slot.length == kEmpty) {
        ends = true;
        continue;
      }
      // `first` is checked before TextAt uses it. The length bound keeps Find's memcmp inside the
      // entry's text, and the count bound keeps a run inside the bucket: of 5 entries, a run from
      // 3 has at most 2.
      fits = slot.extends <= 1 && slot.first < bucket.size() &&
             slot.length <= bucket.TextAt(slot.first).size() &&
             slot.count <= bucket.size() - slot.first;
    }
    if (!fits || !ends) {
      return in->Fail("the index's table of bucket " + std::to_string(b) +
                      " does not fit its entries");
    }
  }
  prefixes_ = prefixes;
  slots_ = std::move(slots);
  starts_ = std::move(starts);
  unindexed_ = std::move(unindexed);
  return true;
}

}  // namespace veldra
