// Counting the core dictionary, the bigram dictionary, the part-of-speech
// statistics and the stop-word list over annotated sentences, in the view
// of the segmenter (word_view.h). Not thread-safe; one instance per training.
#ifndef VELDRA_TOOLS_TRAINER_LEXICON_COUNTS_H_
#define VELDRA_TOOLS_TRAINER_LEXICON_COUNTS_H_

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/lexicon/context_stat.h"
#include "engine/lexicon/dictionary_writer.h"
#include "tools/trainer/sentences.h"
#include "tools/trainer/word_view.h"

namespace veldra {

// How a name enters the bigram dictionary.
enum class NameBigrams {
  kClass,   // as its class word, "未##人" or "未##地"
  kTokens,  // as its corpus words
  kBoth,    // both
};
bool ParseNameBigrams(const std::string& name, NameBigrams* out);
const char* NameBigramsName(NameBigrams n);

struct LexiconOptions {
  NameBigrams personBigrams = NameBigrams::kBoth;
  NameBigrams placeBigrams = NameBigrams::kBoth;
  // How numbers and times enter the bigram dictionary: as their class word
  // only, or also as the cells the rough pass builds for them (tokens).
  NameBigrams numberBigrams = NameBigrams::kBoth;
  // "始##始" (tag 1) and "末##末" (tag 4) with their sentence counts.
  bool markersInCore = true;
  // Person-name words (tag nr) in the core dictionary.
  bool personWordsInCore = true;
  // Punctuation words in the core dictionary (otherwise punctuation atoms
  // keep their fixed weight in the word net).
  bool punctuationInCore = true;
  // Given names (the tokens after the surname of a person name) that are
  // also words with another tag keep only that tag in the core dictionary
  // when every nr reading of them was a given name (同盟 of 张 同盟).
  bool givenNameReadings = true;
  // Least count of a bigram to be stored.
  int minBigramCount = 3;
};

class LexiconCounts {
 public:
  explicit LexiconCounts(const LexiconOptions& options);

  // Ordinary words counted also as the class word "未##它" in the bigrams
  // (see FoldUnknownWords); null or empty for none. Set before counting.
  void SetUnknownWords(const std::unordered_set<std::string>* words) {
    unknownWords_ = words;
  }

  void AddSentence(const Sentence& sentence);
  // Counts a punctuation word that the sentences left out.
  void AddPunctuation(const CorpusToken& token);

  // The core dictionary: every storable word with each tag and its count,
  // the class words with tag 2 ("未##它" counting the unknown words) and, when chosen, the markers.
  std::vector<WordRecord> CoreWords() const;
  // "A@B" keys with tag 3.
  std::vector<WordRecord> BigramKeys() const;
  // The part-of-speech statistics: one record.
  void PosStatistics(std::vector<int>* tagTable, ContextRecord* record) const;
  // The stop words, sorted (see stop word rules in the .cc).
  std::vector<std::string> StopWords() const;

  long sentences() const { return sentences_; }
  long tokens() const { return tokens_; }
  long viewWords() const { return viewWords_; }
  long unstorable() const { return unstorable_; }

 private:
  void CountBigram(const std::string& a, const std::string& b);

  LexiconOptions options_;
  long sentences_ = 0;
  long tokens_ = 0;
  long viewWords_ = 0;
  long unstorable_ = 0;
  std::unordered_map<std::string, std::map<int, int>> words_;  // word -> tag -> count
  std::map<WordClass, int> classCounts_;
  std::unordered_map<std::string, int> givenNames_;  // nr readings as given names
  const std::unordered_set<std::string>* unknownWords_ = nullptr;
  int unknownCount_ = 0;
  std::unordered_map<std::string, int> bigrams_;
  std::map<int, int> tagCounts_;
  std::map<std::pair<int, int>, int> transitions_;
};

}  // namespace veldra

#endif  // VELDRA_TOOLS_TRAINER_LEXICON_COUNTS_H_
