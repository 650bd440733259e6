// CStopWords: the set of words left out of the output, read from
// stopwords.txt (white-space-separated GBK words) plus four fixed line-end
// entries. Membership is exact byte equality: nothing is trimmed or folded.
//
// Thread-safety: reading the set concurrently is safe; filling it is not.
#ifndef VELDRA_ENGINE_FACADE_STOP_WORDS_H_
#define VELDRA_ENGINE_FACADE_STOP_WORDS_H_

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace veldra {

// The longest word read from stopwords.txt; longer words are skipped.
constexpr size_t kMaxStopWordBytes = 259;

class CStopWords {
 public:
  CStopWords();
  virtual ~CStopWords();

  // Reads every word of an open stopwords.txt and adds "\r\n", " \r\n",
  // "\n" and " \n". The stream stays open. False when reading fails part way
  // (the words read so far and the fixed entries are still added).
  bool ReadStopWords(std::FILE* stream);
  bool Contains(std::string_view word) const;
  void Clear();
  size_t size() const { return words_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const {
      return std::hash<std::string_view>()(s);
    }
  };
  std::unordered_set<std::string, Hash, std::equal_to<>> words_;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_FACADE_STOP_WORDS_H_
