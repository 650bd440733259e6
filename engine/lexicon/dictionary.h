// CDictionary: the read-only word store behind the core dictionary, the
// bigram dictionary and the three role dictionaries (.dct files).
//
// Words are grouped into 6768 buckets by their first character: a Chinese
// character's bucket is its GB2312 row and cell, (b1 - 0xB0) * 94 +
// (b2 - 0xA1); every delimiter shares bucket 3755. Within a bucket entries are
// sorted by stored text (plain unsigned byte order) and then by tag. A word in
// a Chinese bucket is stored without its first character.
//
// Lookups take the caller's zero-terminated buffer and trim leading and
// trailing spaces from it in place, whatever the outcome. They go through a
// hash index (CWordIndex) built at load, and through a binary search in a
// bucket that is not strictly sorted, with the same answers. The entries
// and the index are flat arrays (CDictEntries), built from the file or
// read in place from compiled tables (LoadTables).
//
// Thread-safety: loading, Clear, IndexPrefixes, SkipIndex, AddWords and ShareFrom need
// exclusive access to the object; the lookups are const and may run
// concurrently, also on dictionaries that share their contents.
#ifndef VELDRA_ENGINE_LEXICON_DICTIONARY_H_
#define VELDRA_ENGINE_LEXICON_DICTIONARY_H_

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lexicon/dict_entries.h"
#include "engine/lexicon/word_index.h"
#include "engine/lexicon/word_trie.h"

namespace veldra {

// A whole word (its first character included) with one tag and frequency,
// as handed to CDictionary::AddWords.
struct DictWord {
  std::string word;  // GBK
  int tag = 0;
  int frequency = 0;
};

class CDictionary {
 public:
  CDictionary();
  virtual ~CDictionary();
  CDictionary(const CDictionary&) = delete;
  CDictionary& operator=(const CDictionary&) = delete;

  // Reads a whole .dct file from `stream` and closes it. A file that ends
  // before the last bucket or goes on after it, holds a negative entry count
  // or length, or holds a word longer than kMaxWordBytes - 1 bytes (lookups
  // could not hand it out) is rejected: the dictionary is left empty, false is returned and *error
  // (when given) says what is wrong and at which byte offset. A bucket count
  // that the rest of the file cannot hold is refused before anything is
  // allocated for it.
  bool ReadFrom(std::FILE* stream, std::string* error = nullptr);
  // Reads the file at `path` (ReadFileBytes) as ReadFrom does; errors name
  // the file. A directory is refused like a file that cannot be opened.
  bool Load(const std::string& path, std::string* error = nullptr);
  void Clear();
  bool loaded() const { return loaded_; }
  // The entries and (when the dictionary keeps one) the index as tables
  // (engine/lexicon/table_file.h), and back: LoadTables reads them in place
  // instead of a .dct file, every offset checked (false, the reader's error
  // naming `what`, when they are malformed or carry another kind of
  // index; the dictionary is then empty).
  void SaveTables(CTableWriter* out) const;
  bool LoadTables(CTableReader* in, const char* what);
  // Indexes every prefix of every word too (now, and at every later load),
  // which makes ProbeWord and FirstWordWithPrefix one hash probe each, and
  // builds the prefix trie that ProbeWord with a WordProbe walks.
  void IndexPrefixes();
  // Keeps no hash index (now, and at every later load): lookups go by
  // binary search, with the same answers. For a dictionary read mostly
  // through a table of its own (the bigram dictionary through
  // CBigramTable), where the index would cost load time and memory for the
  // few lookups left to it. IndexPrefixes undoes it.
  void SkipIndex();
  // Whether any bucket holds an entry.
  bool HasWords() const;

  // Sets the frequency of every (word, tag) of `words` in memory, adding the
  // entries the dictionary lacks; when `words` names the same word and tag
  // more than once, the last one counts. Words that no bucket can hold
  // (BucketOf < 0) or that are longer than kMaxWordBytes - 1 bytes are
  // skipped. Returns the number of words applied. Sorting is redone once
  // per touched bucket, so a large batch costs O(n log n).
  int AddWords(const std::vector<DictWord>& words);

  bool ContainsWord(char* word, int tag) const;
  // The same lookups on a word left as it is: the answers ContainsWord,
  // WordFrequency and ListTags give for a copy of its first
  // kMaxWordBytes - 1 bytes, without the copy when no space trims it.
  bool ContainsWordOf(std::string_view word, int tag) const;
  int WordFrequencyOf(std::string_view word, int tag) const;
  bool ListTagsOf(std::string_view word, int* tags, int* frequencies,
                  int capacity, int* count) const;
  int WordFrequency(char* word, int tag) const;
  // Writes up to `capacity` (tag, frequency) pairs of `word` in stored order.
  bool ListTags(char* word, int* tags, int* frequencies, int capacity,
                int* count) const;
  // The smallest stored word that begins with `text`; `word` receives it
  // (kMaxWordBytes buffer) and `tag` its tag handle; false and tag -1 if none.
  bool FirstWordWithPrefix(char* text, char* word, int* tag) const;
  // Looks `word` (zero-terminated, `length` bytes) up as it is, spaces and
  // all, in one probe of the prefix index: *bucket receives its bucket and
  // *run which entries of Bucket(*bucket) hold it and whether a longer word
  // begins with it (all empty when neither). False when the probe cannot
  // answer (no prefix index, a bucket that is not indexed, a word without
  // a bucket): the caller then asks FirstWordWithPrefix and ListTags.
  bool ProbeWord(const char* word, std::size_t length, int* bucket,
                 WordRun* run) const;
  // What ProbeWord finds, for a word that grows at its end from one call
  // to the next: the bucket is found at the first call and the probe
  // follows only the bytes appended, through the prefix trie (or, in a
  // bucket the trie leaves to the index, hashing them). A fresh WordProbe
  // starts a word.
  class WordProbe {
   private:
    friend class CDictionary;
    bool started_ = false;
    bool indexed_ = false;  // the bucket is the index's
    bool walking_ = false;  // through the trie
    int bucket_ = -1;
    DictBucket entries_;
    CWordIndex::GrowingKey key_;
    std::uint32_t node_ = 0;
    std::size_t walked_ = 0;  // bytes of the stored text behind node_
  };
  // Inlined into the callers, which probe every position of a sentence:
  // the walk of the appended bytes is a few loads.
  [[gnu::always_inline]] bool ProbeWord(const char* word, std::size_t length,
                                        WordProbe* probe, int* bucket,
                                        WordRun* run) const {
    if (!prefixIndex_) return false;
    if (!probe->started_) StartProbe(word, probe);
    *bucket = probe->bucket_;
    if (!probe->indexed_) return false;
    const std::size_t prefixLength = StoredPrefixLength(*bucket);
    if (length < prefixLength) return false;
    const char* stored = word + prefixLength;
    const std::size_t storedLength = length - prefixLength;
    if (!probe->walking_) {
      ProbeIndex(std::string_view(stored, storedLength), probe, run);
      return true;
    }
    // A word shorter than the one walked so far is walked again.
    if (probe->walked_ == 0 || probe->walked_ > storedLength) {
      probe->node_ = CWordTrie::Root(*bucket);
      probe->walked_ = 0;
    }
    const CWordTrie& trie = contents_->trie;
    trie.Walk(std::string_view(stored + probe->walked_,
                               storedLength - probe->walked_),
              &probe->node_);
    probe->walked_ = storedLength;
    *run = trie.Describe(probe->node_);
    return true;
  }

  // The prefix trie's node of the empty stored text of `bucket` when
  // ProbeWord with a WordProbe walks that bucket through the trie, else
  // CWordTrie::kNoNode. A caller holding its candidates as bytes walks them
  // from there with trie() itself, with ProbeWord's answers.
  std::uint32_t TrieRoot(int bucket) const {
    return prefixIndex_ && bucket >= 0 && contents_->index.indexed(bucket) &&
                   contents_->trie.covers(bucket)
               ? CWordTrie::Root(bucket)
               : CWordTrie::kNoNode;
  }
  const CWordTrie& trie() const { return contents_->trie; }
  // The bytes of a bucket's first character that its stored texts omit.
  static constexpr std::size_t StoredPrefixLength(int bucket) {
    return bucket == kDelimiterBucket ? 0 : 2;
  }

  // Bucket of a word's first character, or -1 when it has none.
  static int BucketOf(const char* word);
  // The first character restored in front of a bucket's stored text.
  static std::string BucketPrefix(int bucket);
  DictBucket Bucket(int bucket) const {
    return contents_->entries.Bucket(bucket);
  }
  // Whether this dictionary reads the same contents as `other` (ShareFrom).
  bool SharesContentsWith(const CDictionary& other) const {
    return contents_ == other.contents_;
  }
  // Makes this dictionary read the entries and index of `other` without
  // copying them: loaded data is immutable, so dictionaries of segmenters
  // on several threads can share one copy. A later load, Clear or AddWords
  // on either side gives that side contents of its own.
  void ShareFrom(const CDictionary& other);

 private:
  // The contents of a whole .dct file, checked as ReadFrom says.
  bool ReadBytes(std::string_view bytes, std::string* error);
  // Position of (stored, tag) in the bucket (with tag -1 the first entry
  // of the text), or -1.
  int Find(int bucket, std::string_view stored, int tag) const;
  // The first ProbeWord of a WordProbe: its bucket and how it is probed.
  void StartProbe(const char* word, WordProbe* probe) const;
  // ProbeWord in a bucket the trie leaves to the index.
  void ProbeIndex(std::string_view stored, WordProbe* probe,
                  WordRun* run) const;
  // ListTags of a located word.
  bool ListLocated(int bucket, std::string_view stored, int* tags,
                   int* frequencies, int capacity, int* count) const;

  // The entries by bucket, their index and (with prefixes) their trie,
  // never changed once built.
  struct Contents {
    CDictEntries entries;
    CWordIndex index;
    CWordTrie trie;
  };
  static std::shared_ptr<const Contents> EmptyContents();

  std::shared_ptr<const Contents> contents_;
  bool hashIndex_ = true;
  bool prefixIndex_ = false;
  bool loaded_ = false;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_LEXICON_DICTIONARY_H_
