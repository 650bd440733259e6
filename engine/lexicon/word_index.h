// CWordIndex: hash tables over the buckets of a CDictionary, so that a
// lookup costs one hash probe instead of a binary search over strings. One
// small open-addressing table per bucket maps a stored text to the run of
// entries holding it; with prefixes enabled it also holds every byte prefix
// of every stored text, so that a caller extending a candidate word one
// piece at a time learns in the same probe whether any longer word begins
// with it. The tables of all buckets lie one after another in one array of
// 12-byte slots, built at load or read in place from a table file.
//
// A bucket whose entries are not strictly sorted by (text, tag) is left
// unindexed (`indexed(bucket)` is false): its lookups go on by binary
// search, which is what gives such a file its meaning.
//
// The index does not own the entries: every lookup is given the bucket's
// entries, and the tables of buckets whose entries changed are built again
// (Rebuild).
//
// Thread-safety: building needs exclusive access; Find is const and may run
// concurrently.
#ifndef VELDRA_ENGINE_LEXICON_WORD_INDEX_H_
#define VELDRA_ENGINE_LEXICON_WORD_INDEX_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lexicon/dict_entries.h"
#include "engine/lexicon/table_array.h"

namespace veldra {

class CTableReader;
class CTableWriter;

// What one probe tells about a stored text.
struct WordRun {
  int first = 0;          // the first entry holding the text (when count > 0)
  int count = 0;          // entries holding exactly the text; 0 for a prefix
  bool extends = false;   // some longer stored text begins with the text
};

class CWordIndex {
 public:
  // A key that grows at its end from one Find to the next (a candidate
  // word extended a piece at a time): Find hashes only the bytes appended
  // since the last one, with the answers it gives for the whole key.
  class GrowingKey {
   private:
    friend class CWordIndex;
    std::uint32_t state_ = kFnvBasis;
    std::size_t hashed_ = 0;  // bytes of the key in state_
  };

  void Clear();
  // Indexes every bucket; with `prefixes` every byte prefix of every stored
  // text gets a key too (the empty prefix of a non-empty bucket included).
  void Build(const CDictEntries& entries, bool prefixes);
  // Indexes the buckets flagged in `changed` again over `entries`, keeping
  // the tables of the others.
  void Rebuild(const CDictEntries& entries, const std::vector<bool>& changed);
  bool prefixes() const { return prefixes_; }
  bool indexed(int bucket) const {
    return bucket < static_cast<int>(unindexed_.size()) && !unindexed_[bucket];
  }

  // The run of `stored` in `bucket`, whose entries are `entries`; false
  // when the text is neither stored nor (with prefixes) the prefix of a
  // stored text. Only for an indexed bucket.
  bool Find(const DictBucket& entries, int bucket, std::string_view stored,
            WordRun* run) const;
  // The same for `stored`, the bytes of `key` so far.
  bool Find(const DictBucket& entries, int bucket, std::string_view stored,
            GrowingKey* key, WordRun* run) const;

  // The index as tables (engine/lexicon/table_file.h), and back, in place,
  // over the `entries` it was built over: an index read is checked (every
  // table ends its probes, every slot names entries of its bucket and no
  // more bytes than they hold); false, with the reader's error, when the
  // tables are malformed or were written with another choice of
  // `prefixes`.
  void SaveTables(CTableWriter* out) const;
  bool LoadTables(CTableReader* in, const CDictEntries& entries,
                  bool prefixes);

 private:
  static constexpr std::uint32_t kFnvBasis = 2166136261u;
  // 12 bytes: the core dictionary's prefix index holds over 100,000 keys.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t first = 0;  // an entry of the bucket whose text begins with the key
    std::uint16_t count = 0;
    std::uint8_t length = 0;  // key bytes; kEmpty marks an empty slot
    std::uint8_t extends = 0;
  };
  // Texts of kEmpty bytes or more, and runs of kMaxRun entries or more,
  // leave their bucket unindexed.
  static constexpr std::uint8_t kEmpty = 0xFF;
  static constexpr std::uint16_t kMaxRun = 0xFFFF;

  static std::uint32_t Hash(std::string_view text);
  // The slot of the key, or an empty slot where it belongs.
  static Slot* Locate(std::vector<Slot>& table, const DictBucket& entries,
                      std::string_view key, std::uint32_t hash);
  // The table of one bucket into *table; false (and no table) when the
  // bucket cannot be indexed.
  static bool BuildTable(const DictBucket& entries, bool prefixes,
                         std::vector<Slot>* table);

  bool prefixes_ = false;
  CTableArray<Slot> slots_;             // the buckets' tables, each a power of two
  CTableArray<std::uint32_t> starts_;   // kBucketCount + 1: where each table starts
  CTableArray<std::uint8_t> unindexed_;  // per bucket
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_LEXICON_WORD_INDEX_H_
