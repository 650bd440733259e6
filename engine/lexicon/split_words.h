// CSplitWords: dictionary words that the training corpus writes as several
// words more often than as one (新 世纪 beside 新世纪), with both counts,
// read from splitwords.txt: one word a line, "WORD SPLIT WHOLE" (GBK, counts
// in decimal). The joint decision (stage 64) makes such words dearer.
//
// Thread-safety: reading concurrently is safe; loading is not.
#ifndef VELDRA_ENGINE_LEXICON_SPLIT_WORDS_H_
#define VELDRA_ENGINE_LEXICON_SPLIT_WORDS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veldra {

struct SplitCounts {
  int split = 0;  // written as two or more words
  int whole = 0;  // written as this word
};

class CSplitWords {
 public:
  // Reads `path`. A missing file is no error (the table stays empty and
  // missingFile names it); an unreadable or malformed one is: false with
  // *error naming the file and line.
  bool Load(const std::string& path, std::string* error);
  void Clear();
  // The counts of `word`, or null when the corpus never split it.
  const SplitCounts* Find(std::string_view word) const;
  const std::string& missingFile() const { return missingFile_; }
  std::size_t size() const { return words_.size(); }

 private:
  static constexpr std::size_t kPairWords = 65536 / 64;

  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const {
      return std::hash<std::string_view>()(s);
    }
  };
  // Whether a word of the table begins with the two bytes (a bit per
  // pair): most texts asked about begin with no word's pair, or are
  // shorter or longer than every word, and are answered without hashing.
  bool MayHold(std::string_view word) const;

  std::unordered_map<std::string, SplitCounts, Hash, std::equal_to<>> words_;
  std::vector<uint64_t> firstPairs_ = std::vector<uint64_t>(kPairWords, 0);
  std::size_t shortest_ = 0;
  std::size_t longest_ = 0;
  std::string missingFile_;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_LEXICON_SPLIT_WORDS_H_
