// Training the word-formation model (engine/tagging/word_formation.h): an
// averaged perceptron over the atom tags S, B, M, E of the training
// sentences, and the part-of-speech table of unknown words by their last
// character. Also decides which words count as unknown for the class word
// "未##它": over folds of the training articles, the ordinary words that no
// other fold contains. Deterministic: fixed order, integer updates. Not
// thread-safe; runs on the calling thread.
#ifndef VELDRA_TOOLS_TRAINER_FORMATION_TRAINING_H_
#define VELDRA_TOOLS_TRAINER_FORMATION_TRAINING_H_

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tools/trainer/corpus_reader.h"
#include "tools/trainer/sentences.h"

namespace veldra {

struct FormationOptions {
  int epochs = 6;
  int folds = 5;            // at least 2; at most 32
  int minFeatureCount = 3;  // features seen fewer times are not learned
  int minWeight = 2;        // quantized weights below this are dropped
};

// True when a corpus token is an ordinary word the recognizer of unknown
// words may produce: two or more Chinese characters, no name, number, time
// or punctuation.
bool IsOrdinaryWord(const CorpusToken& token);

// The words of `paragraphs` by the folds (articles taken round-robin) they
// occur in: what a dictionary built without one fold would know.
class FoldDictionary {
 public:
  FoldDictionary(const std::vector<const CorpusParagraph*>& paragraphs,
                 int folds);
  int FoldOf(const CorpusParagraph* paragraph) const;
  // Whether `word` occurs outside fold `fold`.
  bool KnowsOutside(const std::string& word, int fold) const;
  // The ordinary words whose occurrences all lie in one fold.
  std::unordered_set<std::string> UnknownWords() const;

 private:
  int folds_;
  std::unordered_map<const CorpusParagraph*, int> foldOf_;
  std::unordered_map<std::string, uint32_t> masks_;  // bit f: seen in fold f
  std::unordered_set<std::string> ordinary_;
};

struct FormationStats {
  long sentences = 0;
  long atoms = 0;
  long features = 0;      // learned
  long keptFeatures = 0;  // written
  double seconds = 0;
};

// Trains on `sentences` and writes the model to `path`. The dictionary
// features of a sentence see the words of the other folds; the suffix table
// is counted over the occurrences of `unknownWords`.
bool TrainFormation(const std::vector<Sentence>& sentences,
                    const FoldDictionary& dictionary,
                    const std::unordered_set<std::string>& unknownWords,
                    const FormationOptions& options, const std::string& path,
                    FormationStats* stats, std::string* error);

}  // namespace veldra

#endif  // VELDRA_TOOLS_TRAINER_FORMATION_TRAINING_H_
