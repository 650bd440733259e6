// CWordIndex: hash tables over the buckets of a CDictionary, built when the
// dictionary is loaded, so that a lookup costs one hash probe instead of a
// binary search over strings. One small open-addressing table per bucket
// maps a stored text to the run of entries holding it; with prefixes
// enabled it also holds every byte prefix of every stored text, so that a
// caller extending a candidate word one piece at a time learns in the same
// probe whether any longer word begins with it.
//
// A bucket whose entries are not strictly sorted by (text, tag) is left
// unindexed (`indexed(bucket)` is false): its lookups go on by binary
// search, which is what gives such a file its meaning.
//
// The index does not own the entries: every call is given the dictionary's
// buckets, and IndexBucket must run again for a bucket whose entries changed.
//
// Thread-safety: building needs exclusive access; Find is const and may run
// concurrently.
#ifndef VELDRA_ENGINE_LEXICON_WORD_INDEX_H_
#define VELDRA_ENGINE_LEXICON_WORD_INDEX_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veldra {

struct DictEntry;

// What one probe tells about a stored text.
struct WordRun {
  int first = 0;          // the first entry holding the text (when count > 0)
  int count = 0;          // entries holding exactly the text; 0 for a prefix
  bool extends = false;   // some longer stored text begins with the text
};

class CWordIndex {
 public:
  using Buckets = std::vector<std::vector<DictEntry>>;

  void Clear();
  // Indexes every bucket; with `prefixes` every byte prefix of every stored
  // text gets a key too (the empty prefix of a non-empty bucket included).
  void Build(const Buckets& buckets, bool prefixes);
  // Indexes one bucket again after its entries changed.
  void IndexBucket(const Buckets& buckets, int bucket);
  bool prefixes() const { return prefixes_; }
  bool indexed(int bucket) const {
    return bucket < static_cast<int>(unindexed_.size()) && !unindexed_[bucket];
  }

  // The run of `stored` in `bucket`; false when the text is neither stored
  // nor (with prefixes) the prefix of a stored text. Only for an indexed
  // bucket.
  bool Find(const Buckets& buckets, int bucket, std::string_view stored,
            WordRun* run) const;

 private:
  // 12 bytes: the core dictionary's prefix index holds over 100,000 keys.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t first = 0;  // an entry whose text begins with the key
    std::uint16_t count = 0;
    std::uint8_t length = 0;  // key bytes; kEmpty marks an empty slot
    bool extends = false;
  };
  // Texts of kEmpty bytes or more, and runs of kMaxRun entries or more,
  // leave their bucket unindexed.
  static constexpr std::uint8_t kEmpty = 0xFF;
  static constexpr std::uint16_t kMaxRun = 0xFFFF;

  static std::uint32_t Hash(std::string_view text);
  // The slot of the key, or an empty slot where it belongs.
  Slot* Locate(std::vector<Slot>& table, const std::vector<DictEntry>& entries,
               std::string_view key, std::uint32_t hash) const;

  bool prefixes_ = false;
  std::vector<std::vector<Slot>> tables_;  // per bucket, a power of two
  std::vector<bool> unindexed_;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_LEXICON_WORD_INDEX_H_
