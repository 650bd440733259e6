/*
 * Keeps the entries of a dictionary, grouped in buckets, in three flat arrays: a record per entry,
 * the texts joined in one blob, and the index at which each bucket's records start. Parse fills
 * them from the bytes of a file in two passes: Check proves the counts and lengths, and the
 * copying then relies on them. SaveTables and LoadTables move the same arrays to and from table
 * files; LoadTables has its own tests, because such data has not gone through Check. WithBuckets
 * builds a changed copy and leaves the original as it is.
 */
#include "engine/lexicon/dict_entries.h"

#include <cstring>

#include "engine/lexicon/file_bytes.h"
#include "engine/lexicon/table_file.h"

namespace veldra {

namespace {

std::string Offset(std::size_t offset) {
  return "byte offset " + std::to_string(offset);
}

// Bytes of a word that the entry's text leaves out because the bucket stands for them. Check and
// LoadTables add them back, as the length limit applies to the whole word.
std::size_t PrefixLength(int bucket) {
  return bucket == kDelimiterBucket ? 0 : 2;
}

// The .dct entry's header: frequency, length, tag.
constexpr std::size_t kEntryHeader = 12;

}  // namespace

// Orders by text, then by tag: ("a", 1), ("a", 2) passes, while ("a", 2) twice fails. Comparing
// neighbours is enough because the order is transitive; a bucket of one entry or none passes.
bool IsStrictlySorted(const DictBucket& entries) {
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const DictEntry before = entries[i - 1];
    const DictEntry entry = entries[i];
    const int cmp = before.text.compare(entry.text);
    if (cmp > 0 || (cmp == 0 && before.tag >= entry.tag)) return false;
  }
  return true;
}

// One start more than there are buckets, all 0, so that the range from starts_[b] to starts_[b +
// 1] can be read for each bucket of an empty object too.
CDictEntries::CDictEntries()
    : starts_(std::vector<std::uint32_t>(kBucketCount + 1, 0)) {}

bool CDictEntries::Parse(std::string_view bytes, std::string* error) {
  *this = CDictEntries();
  std::size_t entries = 0;
  std::size_t textBytes = 0;
  if (!Check(bytes, &entries, &textBytes, error)) return false;
  // The file is sound: its entries go into arrays of their exact sizes.
  std::vector<DictRecord> records(entries);
  std::vector<char> text(textBytes);
  std::vector<std::uint32_t> starts(kBucketCount + 1, 0);
  std::size_t pos = 0;
  std::size_t e = 0;
  std::size_t t = 0;
  for (int b = 0; b < kBucketCount; ++b) {
    // If the first buckets hold 2, 0 and 3 entries, starts begins 0, 2, 2, 5: an empty bucket
    // shares its start with the next one.
    starts[b] = static_cast<std::uint32_t>(e);
    const int count = LoadInt32(bytes, pos);
    pos += 4;
    for (int k = 0; k < count; ++k, ++e) {
      const auto length = static_cast<std::uint32_t>(LoadInt32(bytes, pos + 4));
      // Texts of 3, 0 and 2 bytes get the offsets 0, 3 and 3. In the file the frequency is at byte
      // 0 of the header, the length at 4 and the tag at 8.
      records[e] = DictRecord{static_cast<std::uint32_t>(t), length,
                              LoadInt32(bytes, pos + 8), LoadInt32(bytes, pos)};
      pos += kEntryHeader;
      // When all texts are empty, text.data() may be null, which memcpy must not be given even for
      // zero bytes.
      if (length > 0) std::memcpy(text.data() + t, bytes.data() + pos, length);
      t += length;
      pos += length;
    }
  }
  // Closes the last bucket, whose end is read from here.
  starts[kBucketCount] = static_cast<std::uint32_t>(e);
  records_ = CTableArray<DictRecord>(std::move(records));
  text_ = CTableArray<char>(std::move(text));
  starts_ = CTableArray<std::uint32_t>(std::move(starts));
  return true;
}

// Walks the file and keeps only totals, which it adds to *entries and *textBytes, so the caller
// must set both to 0 first. Each step of pos follows a test that the bytes are there; pos
// therefore never passes size, and size - pos cannot wrap around.
bool CDictEntries::Check(std::string_view bytes, std::size_t* entries,
                         std::size_t* textBytes, std::string* error) {
  const std::size_t size = bytes.size();
  auto fail = [&](const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
  };
  std::size_t pos = 0;
  for (int b = 0; b < kBucketCount; ++b) {
    if (size - pos < 4) {
      return fail("file ends at " + Offset(size) +
                  " while reading the entry count of bucket " +
                  std::to_string(b) + " of " + std::to_string(kBucketCount));
    }
    const int count = LoadInt32(bytes, pos);
    pos += 4;
    if (count < 0) {
      return fail("negative entry count " + std::to_string(count) +
                  " for bucket " + std::to_string(b) + " at " +
                  Offset(pos - 4));
    }
    // Every entry takes at least 12 bytes: a count the rest of the file
    // cannot hold is refused before anything is read for it.
    if (static_cast<std::size_t>(count) > (size - pos) / kEntryHeader) {
      // With 100 bytes left, 100 / 12 = 8, so a count of 9 ends here. Dividing the rest, instead
      // of multiplying the count, cannot overflow.
      return fail("bucket " + std::to_string(b) + " at " + Offset(pos - 4) +
                  " claims " + std::to_string(count) +
                  " entries, more than the file can hold: it ends at " +
                  Offset(size));
    }
    const std::size_t prefixLength = PrefixLength(b);
    for (int e = 0; e < count; ++e) {
      const std::size_t entryStart = pos;
      if (size - pos < kEntryHeader) {
        return fail("file ends at " + Offset(size) + " inside entry " +
                    std::to_string(e) + " of bucket " + std::to_string(b));
      }
      const int length = LoadInt32(bytes, pos + 4);
      pos += kEntryHeader;
      if (length < 0) {
        return fail("negative text length " + std::to_string(length) +
                    " at " + Offset(entryStart + 4) + " (entry " +
                    std::to_string(e) + " of bucket " + std::to_string(b) +
                    ")");
      }
      if (static_cast<std::size_t>(length) > size - pos) {
        return fail("text of " + std::to_string(length) + " bytes at " +
                    Offset(pos) + " (entry " + std::to_string(e) +
                    " of bucket " + std::to_string(b) +
                    ") runs past the end of the file at " + Offset(size));
      }
      // Lookups hand out whole words in kMaxWordBytes buffers; a longer
      // word could not be returned, so the file is refused.
      if (prefixLength + length >= static_cast<std::size_t>(kMaxWordBytes)) {
        return fail("word of " + std::to_string(prefixLength + length) +
                    " bytes at " + Offset(entryStart) + " (entry " +
                    std::to_string(e) + " of bucket " + std::to_string(b) +
                    ") is longer than " + std::to_string(kMaxWordBytes - 1) +
                    " bytes");
      }
      pos += length;
      *textBytes += length;
      ++*entries;
    }
  }
  if (pos != size) {
    return fail(std::to_string(size - pos) + " bytes after the last bucket, "
                "from " + Offset(pos) + ": not a dictionary file, or a "
                "damaged one");
  }
  return true;
}

// `replaced` needs an element for each bucket, and `replacements` must reach the last replaced
// one. Kept records are copied unchanged; their offsets stay valid because the old blob is copied
// whole, including texts that no entry uses any more. Replacement entries keep the order in which
// they are given.
CDictEntries CDictEntries::WithBuckets(
    const std::vector<bool>& replaced,
    const std::vector<std::vector<DictEntry>>& replacements) const {
  CDictEntries fresh;
  std::vector<DictRecord> records;
  std::vector<char> text(text_.begin(), text_.end());
  std::vector<std::uint32_t> starts(kBucketCount + 1, 0);
  std::size_t added = 0;
  for (int b = 0; b < kBucketCount; ++b) {
    added += replaced[b] ? replacements[b].size() : 0;
  }
  records.reserve(records_.size() + added);
  for (int b = 0; b < kBucketCount; ++b) {
    starts[b] = static_cast<std::uint32_t>(records.size());
    if (!replaced[b]) {
      records.insert(records.end(), records_.begin() + starts_[b],
                     records_.begin() + starts_[b + 1]);
      continue;
    }
    for (const DictEntry& entry : replacements[b]) {
      // A text of the old blob stays where it is; a new one is appended.
      const auto at = reinterpret_cast<std::uintptr_t>(entry.text.data());
      // The addresses are compared as integers because the order of pointers into different arrays
      // is unspecified. With an old blob of 100 bytes, a text 40 bytes into it gets offset 40,
      // while a first new text of 5 bytes gets offset 100 and extends the blob to 105.
      const auto from = reinterpret_cast<std::uintptr_t>(text_.begin());
      std::uint32_t offset = 0;
      if (!entry.text.empty() && at >= from &&
          at + entry.text.size() <= from + text_.size()) {
        offset = static_cast<std::uint32_t>(at - from);
      } else {
        // An empty text comes here too, wherever it points: it adds nothing and gets the current
        // end as its offset, which with length 0 passes the range test in LoadTables.
        offset = static_cast<std::uint32_t>(text.size());
        text.insert(text.end(), entry.text.begin(), entry.text.end());
      }
      records.push_back(DictRecord{offset,
                                   static_cast<std::uint32_t>(entry.text.size()),
                                   entry.tag, entry.frequency});
    }
  }
  starts[kBucketCount] = static_cast<std::uint32_t>(records.size());
  fresh.records_ = CTableArray<DictRecord>(std::move(records));
  fresh.text_ = CTableArray<char>(std::move(text));
  fresh.starts_ = CTableArray<std::uint32_t>(std::move(starts));
  return fresh;
}

// LoadTables reads the arrays in this order, so the two must change together.
void CDictEntries::SaveTables(CTableWriter* out) const {
  out->PutArray(starts_);
  out->PutArray(records_);
  out->PutArray(text_);
}

// Reads into local arrays and moves them into the object only after the last check, so a failed
// load leaves it empty.
bool CDictEntries::LoadTables(CTableReader* in, const char* what) {
  *this = CDictEntries();
  CTableArray<std::uint32_t> starts;
  CTableArray<DictRecord> records;
  CTableArray<char> text;
  const std::string name(what);
  if (!in->GetArray(&starts, what) || !in->GetArray(&records, what) ||
      !in->GetArray(&text, what)) {
    return false;
  }
  if (starts.size() != kBucketCount + 1 || starts[0] != 0 ||
      starts[kBucketCount] != records.size()) {
    return in->Fail(name + ": the buckets do not cover the entries");
  }
  for (int b = 0; b < kBucketCount; ++b) {
    // The end is tested against the records before the loop below uses it as an index. With 5
    // records and starts 0, 9, 5, the first bucket would otherwise read up to record 8 before the
    // next bucket showed the fault.
    if (starts[b] > starts[b + 1] || starts[b + 1] > records.size()) {
      return in->Fail(name + ": bucket " + std::to_string(b) +
                      " ends before it starts");
    }
    // The same limit as in Check: prefix and text together stay below kMaxWordBytes.
    const std::uint64_t longest = kMaxWordBytes - 1 - PrefixLength(b);
    for (std::uint32_t i = starts[b]; i < starts[b + 1]; ++i) {
      const DictRecord& r = records[i];
      // The sum is taken in 64 bits: in 32 bits an offset of 4294967295 with length 2 would wrap
      // around to 1 and pass.
      if (r.length > longest ||
          std::uint64_t{r.text} + r.length > text.size()) {
        return in->Fail(name + ": entry " + std::to_string(i - starts[b]) +
                        " of bucket " + std::to_string(b) +
                        " lies outside the texts or is too long");
      }
    }
  }
  records_ = std::move(records);
  text_ = std::move(text);
  starts_ = std::move(starts);
  return true;
}

}  // namespace veldra
