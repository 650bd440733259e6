/*
 * Checks a word list, sorts it and serialises it into one string that is then written out as a
 * dictionary file. Checking pairs a word with its bucket, and sorting makes the buckets contiguous
 * runs and puts duplicates side by side, which both the duplicate check and the serialisation rely
 * on. WriteWholeFile is reached only after the last word has passed, so a rejected list leaves the
 * file at the path as it was.
 */
#include "engine/lexicon/dictionary_writer.h"

#include <algorithm>
#include <string_view>

#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/file_bytes.h"

namespace veldra {

namespace {

// The text is a view into the caller's strings, which must stay unchanged until the bytes are
// built.
struct Placed {
  int bucket;
  std::string_view stored;
  std::size_t index;  // into the caller's words
};

// Falls back to the one-based position when line numbers are absent or do not reach this index.
std::string Where(std::size_t index, const std::vector<int>* lineNumbers) {
  if (lineNumbers != nullptr && index < lineNumbers->size()) {
    return "line " + std::to_string((*lineNumbers)[index]) + ": ";
  }
  return "word " + std::to_string(index + 1) + ": ";
}

}  // namespace

bool WriteDictionary(const std::vector<WordRecord>& words,
                     const std::string& path, std::string* error,
                     const std::vector<int>* lineNumbers) {
  auto fail = [&](const std::string& message) {
    if (error != nullptr) *error = path + ": " + message;
    return false;
  };
  std::vector<Placed> placed;
  placed.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i].word;
    int bucket = CDictionary::BucketOf(word.c_str());
    // A word with a zero byte inside could not be looked up either.
    if (bucket < 0 || word.find('\0') != std::string::npos) {
      return fail(Where(i, lineNumbers) + "the word '" + word +
                  "' does not begin with a GB2312 Chinese character or a "
                  "delimiter");
    }
    if (word.size() >= static_cast<std::size_t>(kMaxWordBytes)) {
      return fail(Where(i, lineNumbers) + "the word '" + word + "' has " +
                  std::to_string(word.size()) + " bytes, more than " +
                  std::to_string(kMaxWordBytes - 1));
    }
    std::string_view stored(word);
    // Outside the delimiter bucket the first two bytes stay out of the record, so a two-byte word
    // is stored with length 0.
    if (bucket != kDelimiterBucket) stored.remove_prefix(2);
    placed.push_back({bucket, stored, i});
  }
  // Lookup order: bucket, then stored text in unsigned byte order, then tag.
  std::stable_sort(placed.begin(), placed.end(),
                   [&](const Placed& a, const Placed& b) {
                     if (a.bucket != b.bucket) return a.bucket < b.bucket;
                     int cmp = a.stored.compare(b.stored);
                     if (cmp != 0) return cmp < 0;
                     return words[a.index].tag < words[b.index].tag;
                   });
  for (std::size_t k = 1; k < placed.size(); ++k) {
    const Placed& a = placed[k - 1];
    const Placed& b = placed[k];
    if (a.bucket == b.bucket && a.stored == b.stored &&
        words[a.index].tag == words[b.index].tag) {
      // The later word in the caller's order is blamed: for indexes 2 and 5 without line numbers,
      // the message says that word 6 repeats word 3.
      std::size_t first = std::min(a.index, b.index);
      std::size_t second = std::max(a.index, b.index);
      std::string other = lineNumbers != nullptr && first < lineNumbers->size()
                              ? "line " + std::to_string((*lineNumbers)[first])
                              : "word " + std::to_string(first + 1);
      return fail(Where(second, lineNumbers) + "the word '" +
                  words[second].word + "' with tag " +
                  std::to_string(words[second].tag) + " repeats " + other);
    }
  }
  std::string bytes;
  bytes.reserve(kBucketCount * 4 + words.size() * 20);
  std::size_t k = 0;
  for (int bucket = 0; bucket < kBucketCount; ++bucket) {
    std::size_t end = k;
    while (end < placed.size() && placed[end].bucket == bucket) ++end;
    // An empty bucket still gets its count, four zero bytes, so a bucket is identified by its
    // position alone.
    AppendInt32(&bytes, static_cast<int>(end - k));
    for (; k < end; ++k) {
      const WordRecord& record = words[placed[k].index];
      AppendInt32(&bytes, record.frequency);
      AppendInt32(&bytes, static_cast<int>(placed[k].stored.size()));
      AppendInt32(&bytes, record.tag);
      bytes.append(placed[k].stored);
    }
  }
  std::string message;
  if (!WriteWholeFile(path, bytes, &message)) {
    // This message already names the path; fail would put it in twice.
    if (error != nullptr) *error = message;
    return false;
  }
  return true;
}

}  // namespace veldra
