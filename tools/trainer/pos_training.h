// Training the part-of-speech tagger (engine/tagging/pos_tagger.h): an
// averaged perceptron over the corpus words with their tags as the corpus
// writes them, decoding greedily left to right as the tagger does at run
// time. The dictionary features of a word come from the core dictionary,
// except for words no other fold of the training articles holds: those
// look unlisted, and their text is left out, as an unknown word's is at run
// time. Deterministic: fixed order, integer updates. Not thread-safe; runs
// on the calling thread.
#ifndef VELDRA_TOOLS_TRAINER_POS_TRAINING_H_
#define VELDRA_TOOLS_TRAINER_POS_TRAINING_H_

#include <string>
#include <vector>

#include "engine/lexicon/dictionary.h"
#include "tools/trainer/formation_training.h"
#include "tools/trainer/sentences.h"

namespace veldra {

struct PosTrainingOptions {
  int epochs = 6;
  // Quantized weights (the largest is 32000) below this are dropped.
  int minWeight = 800;
  // Words no other fold holds go without their text (the features of an
  // unknown word).
  bool hideFoldUnknownText = true;
};

struct PosTrainingStats {
  long sentences = 0;
  long words = 0;
  long tags = 0;
  long features = 0;      // learned
  long keptFeatures = 0;  // written
  long weights = 0;       // written
  double lastPassAccuracy = 0;
  double seconds = 0;
};

// Trains on `sentences` and writes the model to `path`; false with *error
// naming the file when it cannot be written.
bool TrainPosTagger(const std::vector<Sentence>& sentences,
                    const FoldDictionary& folds, const CDictionary& dictionary,
                    const PosTrainingOptions& options, const std::string& path,
                    PosTrainingStats* stats, std::string* error);

}  // namespace veldra

#endif  // VELDRA_TOOLS_TRAINER_POS_TRAINING_H_
