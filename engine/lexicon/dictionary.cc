#include "engine/lexicon/dictionary.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/lexicon/file_bytes.h"
#include "engine/lexicon/table_file.h"
#include "engine/text/gbk.h"

namespace veldra {

namespace {

// Where a located word is searched: its bucket, the text stored there and
// the part of the word that the bucket implies (its first character).
struct Location {
  int bucket = -1;
  std::string_view stored;
  std::string_view prefix;
};

// Locates `length` bytes at `word` (zero-terminated after them) whose kind
// of first character is `kind`.
bool LocateTrimmed(const char* word, std::size_t length, int kind,
                   Location* location) {
  if (length == 0) return false;
  if (kind == Hanzi) {
    int bucket = CDictionary::BucketOf(word);
    if (bucket < 0) return false;
    location->bucket = bucket;
    location->prefix = std::string_view(word, 2);
    location->stored = std::string_view(word + 2, length - 2);
  } else if (kind == Delimiter) {
    location->bucket = kDelimiterBucket;
    location->prefix = std::string_view();
    location->stored = std::string_view(word, length);
  } else {
    return false;
  }
  return location->stored.size() < static_cast<std::size_t>(kMaxWordBytes);
}

// Trims leading and trailing spaces of `word` in place and locates it. The
// kind of the first character is judged before trimming, so a word that
// begins with a space is trimmed but never located.
bool LocateWord(char* word, Location* location) {
  int kind = CharKind(word);
  std::size_t length = std::strlen(word);
  while (length > 0 && word[length - 1] == ' ') word[--length] = 0;
  std::size_t lead = 0;
  while (lead < length && word[lead] == ' ') ++lead;
  if (lead > 0) {
    std::memmove(word, word + lead, length - lead + 1);
    length -= lead;
  }
  return LocateTrimmed(word, length, kind, location);
}

// Locates a word (no zero byte in it) where it is when trimming would not
// change it and its first character lies wholly inside it: *done tells
// whether it could; if not, the caller trims a copy.
bool LocateUntrimmed(std::string_view word, Location* location, bool* done) {
  *done = word.size() >= 2 &&
          word.size() < static_cast<std::size_t>(kMaxWordBytes) &&
          word.front() != ' ' && word.back() != ' ';
  return *done && LocateTrimmed(word.data(), word.size(), CharKind(word.data()),
                                location);
}

// The first kMaxWordBytes - 1 bytes of `word`, zero-terminated, for the
// lookups that trim in place.
struct WordCopy {
  explicit WordCopy(std::string_view word) {
    const std::size_t n =
        std::min(word.size(), static_cast<std::size_t>(kMaxWordBytes - 1));
    std::memcpy(text, word.data(), n);
    text[n] = 0;
  }
  char text[kMaxWordBytes];
};

// Binary search for (stored, tag) in one bucket. Returns the position found
// (with tag -1 the first entry of that text) or -1; when nothing is found,
// *start receives where a prefix scan may begin: at or before the first
// entry whose text is not smaller than `stored`.
int SearchBucket(const DictBucket& entries, std::string_view stored, int tag,
                 int* start) {
  int lo = 0;
  int hi = static_cast<int>(entries.size()) - 1;
  int mid = hi / 2;
  while (lo <= hi) {
    int cmp = entries.TextAt(mid).compare(stored);
    if (cmp < 0) {
      lo = mid + 1;
    } else if (cmp > 0) {
      hi = mid - 1;
    } else if (tag == -1 || entries[mid].tag == tag) {
      if (tag == -1) {
        while (mid > 0 && entries.TextAt(mid - 1) == stored) --mid;
      }
      return mid;
    } else if (entries[mid].tag < tag) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
    mid = (lo + hi) / 2;
  }
  if (start != nullptr) {
    int position = (lo + hi) / 2 - 1;
    *start = position < 0 ? 0 : position;
  }
  return -1;
}

}  // namespace

CDictionary::CDictionary() : contents_(EmptyContents()) {}

CDictionary::~CDictionary() = default;

std::shared_ptr<const CDictionary::Contents> CDictionary::EmptyContents() {
  return std::make_shared<Contents>();
}

void CDictionary::Clear() {
  contents_ = EmptyContents();
  loaded_ = false;
}

void CDictionary::ShareFrom(const CDictionary& other) {
  contents_ = other.contents_;
  hashIndex_ = other.hashIndex_;
  prefixIndex_ = other.prefixIndex_;
  loaded_ = other.loaded_;
}

void CDictionary::IndexPrefixes() {
  if (prefixIndex_) return;
  hashIndex_ = true;
  prefixIndex_ = true;
  if (loaded_) {
    auto fresh = std::make_shared<Contents>(*contents_);
    fresh->index.Build(fresh->entries, true);
    fresh->trie.Build(fresh->entries, fresh->index);
    contents_ = std::move(fresh);
  }
}

void CDictionary::SkipIndex() {
  if (!hashIndex_) return;
  hashIndex_ = false;
  prefixIndex_ = false;
  if (loaded_) {
    auto fresh = std::make_shared<Contents>(*contents_);
    fresh->index.Clear();
    fresh->trie.Clear();
    contents_ = std::move(fresh);
  }
}

int CDictionary::Find(int bucket, std::string_view stored, int tag) const {
  const DictBucket entries = contents_->entries.Bucket(bucket);
  if (!contents_->index.indexed(bucket)) {
    return SearchBucket(entries, stored, tag, nullptr);
  }
  WordRun run;
  if (!contents_->index.Find(entries, bucket, stored, &run) ||
      run.count == 0) {
    return -1;
  }
  if (tag == -1) return run.first;
  for (int i = run.first; i < run.first + run.count; ++i) {
    if (entries[i].tag == tag) return i;
  }
  return -1;
}

bool CDictionary::ProbeWord(const char* word, std::size_t length, int* bucket,
                            WordRun* run) const {
  if (!prefixIndex_) return false;
  *bucket = BucketOf(word);
  if (*bucket < 0 || !contents_->index.indexed(*bucket)) return false;
  const std::size_t prefixLength = *bucket == kDelimiterBucket ? 0 : 2;
  if (length < prefixLength) return false;
  *run = WordRun();
  contents_->index.Find(contents_->entries.Bucket(*bucket), *bucket,
              std::string_view(word + prefixLength, length - prefixLength),
              run);
  return true;
}

void CDictionary::StartProbe(const char* word, WordProbe* probe) const {
  probe->started_ = true;
  probe->bucket_ = BucketOf(word);
  if (probe->bucket_ >= 0) {
    probe->entries_ = Bucket(probe->bucket_);
    probe->indexed_ = contents_->index.indexed(probe->bucket_);
    probe->walking_ = probe->indexed_ && contents_->trie.covers(probe->bucket_);
  }
}

void CDictionary::ProbeIndex(std::string_view stored, WordProbe* probe,
                             WordRun* run) const {
  *run = WordRun();
  contents_->index.Find(probe->entries_, probe->bucket_, stored, &probe->key_,
                        run);
}

bool CDictionary::ReadFrom(std::FILE* stream, std::string* error) {
  Clear();
  std::string bytes;
  const bool read = ReadStreamBytes(stream, &bytes, error);
  if (stream != nullptr) std::fclose(stream);
  return read && ReadBytes(bytes, error);
}

bool CDictionary::ReadBytes(std::string_view bytes, std::string* error) {
  Clear();
  auto fresh = std::make_shared<Contents>();
  if (!fresh->entries.Parse(bytes, error)) return false;
  if (hashIndex_) fresh->index.Build(fresh->entries, prefixIndex_);
  if (prefixIndex_) fresh->trie.Build(fresh->entries, fresh->index);
  contents_ = std::move(fresh);
  loaded_ = true;
  return true;
}

void CDictionary::SaveTables(CTableWriter* out) const {
  contents_->entries.SaveTables(out);
  if (hashIndex_) contents_->index.SaveTables(out);
  if (prefixIndex_) contents_->trie.SaveTables(out);
}

bool CDictionary::LoadTables(CTableReader* in, const char* what) {
  Clear();
  auto fresh = std::make_shared<Contents>();
  if (!fresh->entries.LoadTables(in, what)) return false;
  if (hashIndex_ &&
      !fresh->index.LoadTables(in, fresh->entries, prefixIndex_)) {
    return false;
  }
  if (prefixIndex_ &&
      !fresh->trie.LoadTables(in, fresh->entries, fresh->index)) {
    return false;
  }
  contents_ = std::move(fresh);
  loaded_ = true;
  return true;
}

bool CDictionary::HasWords() const {
  return contents_->entries.EntryCount() > 0;
}

bool CDictionary::Load(const std::string& path, std::string* error) {
  CFileBytes file;
  if (!file.Read(path, error)) {
    Clear();
    return false;
  }
  std::string message;
  if (!ReadBytes(file.bytes(), &message)) {
    if (error != nullptr) *error = path + ": " + message;
    return false;
  }
  return true;
}

int CDictionary::AddWords(const std::vector<DictWord>& words) {
  // The contents may be shared: the words go into new ones. Every touched
  // bucket gets its stored entries followed by the new ones in their given
  // order; the texts of new entries are the words' own until the new
  // contents copy them.
  std::vector<std::vector<DictEntry>> buckets(kBucketCount);
  std::vector<std::size_t> oldSizes(kBucketCount, 0);
  std::vector<bool> touched(kBucketCount, false);
  int applied = 0;
  for (const DictWord& w : words) {
    const int bucket = BucketOf(w.word.c_str());
    if (bucket < 0 || w.word.empty() ||
        w.word.size() >= static_cast<std::size_t>(kMaxWordBytes) ||
        w.word.find('\0') != std::string::npos) {
      continue;
    }
    const std::size_t prefixLength = bucket == kDelimiterBucket ? 0 : 2;
    if (!touched[bucket]) {
      touched[bucket] = true;
      const DictBucket stored = contents_->entries.Bucket(bucket);
      buckets[bucket].assign(stored.begin(), stored.end());
      oldSizes[bucket] = stored.size();
    }
    buckets[bucket].push_back(DictEntry{
        std::string_view(w.word).substr(prefixLength), w.tag, w.frequency});
    ++applied;
  }
  const auto less = [](const DictEntry& a, const DictEntry& b) {
    const int cmp = a.text.compare(b.text);
    return cmp != 0 ? cmp < 0 : a.tag < b.tag;
  };
  const auto same = [](const DictEntry& a, const DictEntry& b) {
    return a.tag == b.tag && a.text == b.text;
  };
  for (int bucket = 0; bucket < kBucketCount; ++bucket) {
    if (!touched[bucket]) continue;
    std::vector<DictEntry>& entries = buckets[bucket];
    // A stable sort keeps the given order among equal keys, so the last of
    // each run of equal keys is the one to keep.
    std::stable_sort(entries.begin() + oldSizes[bucket], entries.end(), less);
    std::inplace_merge(entries.begin(), entries.begin() + oldSizes[bucket],
                       entries.end(), less);
    std::size_t out = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i + 1 < entries.size() && same(entries[i], entries[i + 1])) continue;
      entries[out++] = entries[i];
    }
    entries.resize(out);
  }
  auto fresh = std::make_shared<Contents>();
  fresh->entries = contents_->entries.WithBuckets(touched, buckets);
  fresh->index = contents_->index;
  if (hashIndex_) fresh->index.Rebuild(fresh->entries, touched);
  if (prefixIndex_) fresh->trie.Build(fresh->entries, fresh->index);
  contents_ = std::move(fresh);
  return applied;
}

bool CDictionary::ContainsWordOf(std::string_view word, int tag) const {
  Location location;
  bool done = false;
  if (LocateUntrimmed(word, &location, &done)) {
    return Find(location.bucket, location.stored, tag) >= 0;
  }
  if (done) return false;
  WordCopy copy(word);
  return ContainsWord(copy.text, tag);
}

int CDictionary::WordFrequencyOf(std::string_view word, int tag) const {
  Location location;
  bool done = false;
  if (LocateUntrimmed(word, &location, &done)) {
    const int found = Find(location.bucket, location.stored, tag);
    return found >= 0
               ? contents_->entries.Bucket(location.bucket)[found].frequency
               : 0;
  }
  if (done) return 0;
  WordCopy copy(word);
  return WordFrequency(copy.text, tag);
}

bool CDictionary::ListTagsOf(std::string_view word, int* tags,
                             int* frequencies, int capacity,
                             int* count) const {
  Location location;
  bool done = false;
  if (LocateUntrimmed(word, &location, &done)) {
    return ListLocated(location.bucket, location.stored, tags, frequencies,
                       capacity, count);
  }
  *count = 0;
  if (done) return false;
  WordCopy copy(word);
  return ListTags(copy.text, tags, frequencies, capacity, count);
}

bool CDictionary::ContainsWord(char* word, int tag) const {
  Location location;
  if (!LocateWord(word, &location)) return false;
  return Find(location.bucket, location.stored, tag) >= 0;
}

int CDictionary::WordFrequency(char* word, int tag) const {
  Location location;
  if (!LocateWord(word, &location)) return 0;
  const int found = Find(location.bucket, location.stored, tag);
  return found >= 0
             ? contents_->entries.Bucket(location.bucket)[found].frequency
             : 0;
}

bool CDictionary::ListTags(char* word, int* tags, int* frequencies,
                           int capacity, int* count) const {
  *count = 0;
  Location location;
  if (!LocateWord(word, &location)) return false;
  return ListLocated(location.bucket, location.stored, tags, frequencies,
                       capacity, count);
}

bool CDictionary::ListLocated(int bucket, std::string_view stored, int* tags,
                              int* frequencies, int capacity,
                              int* count) const {
  *count = 0;
  const Location location{bucket, stored, std::string_view()};
  const DictBucket entries = contents_->entries.Bucket(location.bucket);
  if (contents_->index.indexed(location.bucket)) {
    // The index knows the run of entries holding the text.
    WordRun run;
    if (!contents_->index.Find(entries, location.bucket, location.stored,
                               &run) ||
        run.count == 0) {
      return false;
    }
    const int n = std::min(run.count, capacity);
    for (int k = 0; k < n; ++k) {
      tags[k] = entries[run.first + k].tag;
      frequencies[k] = entries[run.first + k].frequency;
    }
    *count = std::max(n, 0);
    return true;
  }
  const int found = Find(location.bucket, location.stored, -1);
  if (found < 0) return false;
  int n = 0;
  for (std::size_t i = found; i < entries.size() && n < capacity; ++i) {
    if (entries.TextAt(i) != location.stored) break;
    tags[n] = entries[i].tag;
    frequencies[n] = entries[i].frequency;
    ++n;
  }
  *count = n;
  return true;
}

bool CDictionary::FirstWordWithPrefix(char* text, char* word, int* tag) const {
  *tag = -1;
  Location location;
  if (!LocateWord(text, &location)) return false;
  const DictBucket entries = contents_->entries.Bucket(location.bucket);
  int start = 0;
  int found = SearchBucket(entries, location.stored, -1, &start);
  std::size_t i = found >= 0 ? found : start;
  // Entries are in byte order: skip those smaller than the text; the next
  // one is the only candidate for beginning with it.
  while (i < entries.size() &&
         entries.TextAt(i).compare(location.stored) < 0) {
    ++i;
  }
  bool match = i < entries.size() &&
               entries.TextAt(i).starts_with(location.stored);
  // `word` may be the same buffer as `text`, so the kept character is copied
  // out before `word` is written.
  char prefix[2] = {0, 0};
  std::size_t prefixLength = location.prefix.size();
  if (prefixLength > 0) std::memcpy(prefix, location.prefix.data(), 2);
  if (!match) {
    word[0] = 0;
    return false;
  }
  const std::string_view stored = entries.TextAt(i);
  std::memcpy(word, prefix, prefixLength);
  std::memcpy(word + prefixLength, stored.data(), stored.size());
  word[prefixLength + stored.size()] = 0;
  *tag = entries[i].tag;
  return true;
}

int CDictionary::BucketOf(const char* word) {
  int kind = CharKind(word);
  if (kind == Hanzi) {
    unsigned b1 = static_cast<unsigned char>(word[0]);
    unsigned b2 = static_cast<unsigned char>(word[1]);
    if (b2 < 0xA1 || b2 > 0xFE) return -1;
    return static_cast<int>((b1 - 0xB0) * 94 + (b2 - 0xA1));
  }
  if (kind == Delimiter) return kDelimiterBucket;
  return -1;
}

std::string CDictionary::BucketPrefix(int bucket) {
  if (bucket < 0 || bucket >= kBucketCount || bucket == kDelimiterBucket) {
    return std::string();
  }
  std::string prefix(2, 0);
  prefix[0] = static_cast<char>(0xB0 + bucket / 94);
  prefix[1] = static_cast<char>(0xA1 + bucket % 94);
  return prefix;
}

}  // namespace veldra
