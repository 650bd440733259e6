// Counting how the corpus writes its words of two or more Chinese
// characters: as one token (whole) or as a run of two or more tokens that
// spell the word (split: 新 世纪 beside 新世纪). The words written split at
// least a few times go to splitwords.txt
// (engine/lexicon/split_words.h), which the joint decision reads. Not
// thread-safe; one instance per training.
#ifndef VELDRA_TOOLS_TRAINER_SPLIT_COUNTS_H_
#define VELDRA_TOOLS_TRAINER_SPLIT_COUNTS_H_

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/lexicon/split_words.h"
#include "tools/trainer/sentences.h"

namespace veldra {

class SplitCounter {
 public:
  // Counts every sentence; call once with all of them, since a run is only
  // known to spell a word once every word has been seen.
  void Count(const std::vector<Sentence>& sentences);
  // The counts of `word` (zero when unseen).
  SplitCounts Of(const std::string& word) const;
  // Writes the words split at least `minSplit` times, in byte order, one
  // "WORD SPLIT WHOLE" line each.
  bool Write(const std::string& path, int minSplit, std::string* error) const;

 private:
  std::unordered_map<std::string, SplitCounts> counts_;
};

}  // namespace veldra

#endif  // VELDRA_TOOLS_TRAINER_SPLIT_COUNTS_H_
