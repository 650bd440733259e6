// CDictEntries: the entries of a dictionary as three flat arrays: one
// 16-byte record per entry (where its stored text lies in one text blob,
// its tag and frequency), the records of bucket 0 first, then bucket 1 and
// so on, and where each bucket's records start. Read from a .dct file in
// one pass without an allocation per entry, built from whole buckets (a
// dictionary that user words change), or read in place from a table file
// (engine/lexicon/table_file.h), checked before use.
//
// DictEntry is one entry as a lookup reads it, DictBucket the entries of
// one bucket (or a run of them), both views valid while the CDictEntries
// they came from lives unchanged.
//
// Thread-safety: the const members may run concurrently; reading and
// building need exclusive access.
#ifndef VELDRA_ENGINE_LEXICON_DICT_ENTRIES_H_
#define VELDRA_ENGINE_LEXICON_DICT_ENTRIES_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lexicon/table_array.h"

namespace veldra {

class CTableReader;
class CTableWriter;

constexpr int kBucketCount = 6768;
constexpr int kDelimiterBucket = 3755;
constexpr int kMaxWordBytes = 100;  // word buffers, terminator included

// One stored entry: its text is `length` bytes at `text` in the blob.
struct DictRecord {
  std::uint32_t text = 0;
  std::uint32_t length = 0;
  std::int32_t tag = 0;
  std::int32_t frequency = 0;
};

// An entry as read.
struct DictEntry {
  std::string_view text;  // stored: without the first character in a Chinese bucket
  int tag = 0;
  int frequency = 0;
};

// The entries of one bucket, or a run of them, in stored order.
class DictBucket {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = DictEntry;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = DictEntry;

    Iterator(const DictBucket* bucket, std::size_t at)
        : bucket_(bucket), at_(at) {}
    DictEntry operator*() const { return (*bucket_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    const DictBucket* bucket_;
    std::size_t at_;
  };

  DictBucket() = default;
  DictBucket(const DictRecord* records, std::size_t count, const char* text)
      : records_(records), count_(count), text_(text) {}

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  DictEntry operator[](std::size_t i) const {
    const DictRecord& r = records_[i];
    return DictEntry{TextAt(i), r.tag,
                     r.frequency};
  }
  // Never a null pointer, so that the text may go to memcpy and memcmp
  // (the blob of a bucket whose words are all its prefix is empty).
  std::string_view TextAt(std::size_t i) const {
    if (records_[i].length == 0) return std::string_view("", 0);
    return std::string_view(text_ + records_[i].text, records_[i].length);
  }
  // Entries [first, first + count) of this one.
  DictBucket Slice(std::size_t first, std::size_t count) const {
    return DictBucket(records_ + first, count, text_);
  }
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, count_); }

 private:
  const DictRecord* records_ = nullptr;
  std::size_t count_ = 0;
  const char* text_ = nullptr;
};

// Whether `entries` are sorted by (text, tag) with no pair twice: then a
// lookup of a text and tag in them finds the one entry holding both, and
// the index covers their bucket.
bool IsStrictlySorted(const DictBucket& entries);

class CDictEntries {
 public:
  // kBucketCount empty buckets.
  CDictEntries();

  // Reads the buckets of a whole .dct file, as CDictionary::ReadFrom
  // describes. False, with *error saying what is wrong and at which byte
  // offset, when the file is malformed; *this is then empty.
  bool Parse(std::string_view bytes, std::string* error);

  DictBucket Bucket(int bucket) const {
    return DictBucket(records_.data() + starts_[bucket],
                      starts_[bucket + 1] - starts_[bucket], text_.data());
  }
  // Where a bucket's records start among all (the bucket's first index).
  std::uint32_t BucketStart(int bucket) const { return starts_[bucket]; }
  std::size_t EntryCount() const { return records_.size(); }

  // Entries made anew from these, with the buckets whose `replaced` flag
  // is set holding the entries of `replacements` (per bucket, in order,
  // sorted as the caller wants them) instead of their own. Texts of the
  // other buckets stay where they are.
  CDictEntries WithBuckets(const std::vector<bool>& replaced,
                           const std::vector<std::vector<DictEntry>>&
                               replacements) const;

  // The arrays as tables, and back, in place where the reader allows:
  // every bucket start, text offset and length is checked, so a malformed
  // table is refused (false, the reader's error naming `what`).
  void SaveTables(CTableWriter* out) const;
  bool LoadTables(CTableReader* in, const char* what);

 private:
  // Checks a whole .dct file, counting its entries and text bytes.
  static bool Check(std::string_view bytes, std::size_t* entries,
                    std::size_t* textBytes, std::string* error);

  CTableArray<DictRecord> records_;
  CTableArray<char> text_;
  CTableArray<std::uint32_t> starts_;  // kBucketCount + 1
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_LEXICON_DICT_ENTRIES_H_
