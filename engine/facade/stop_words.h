// CStopWords: the set of words left out of the output, read from
// stopwords.txt (white-space-separated GBK words) plus four fixed line-end
// entries. Membership is exact byte equality.
//
// Thread-safety: reading the set concurrently is safe; filling it is not.
#ifndef VELDRA_ENGINE_FACADE_STOP_WORDS_H_
#define VELDRA_ENGINE_FACADE_STOP_WORDS_H_

#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>

namespace veldra {

class CStopWords {
 public:
  CStopWords();
  virtual ~CStopWords();

  // Reads every word of an open stopwords.txt and adds "\r\n", " \r\n",
  // "\n" and " \n".
  void ReadStopWords(std::FILE* stream);
  bool Contains(std::string_view word) const;
  void Clear();
  size_t size() const { return words_.size(); }

 private:
  std::unordered_set<std::string> words_;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_FACADE_STOP_WORDS_H_
