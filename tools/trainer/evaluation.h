// Measuring segmentation accuracy against a held-out annotation: word
// precision, recall and F1, recall of out-of-vocabulary words and recall of
// person and place names. Not thread-safe per object.
#ifndef VELDRA_TOOLS_TRAINER_EVALUATION_H_
#define VELDRA_TOOLS_TRAINER_EVALUATION_H_

#include <cstdio>
#include <string>
#include <vector>

#include "engine/facade/segmenter.h"
#include "engine/lexicon/dictionary.h"
#include "tools/trainer/corpus_reader.h"
#include "tools/trainer/sentences.h"

namespace veldra {

struct Scores {
  long goldWords = 0;
  long outputWords = 0;
  long correct = 0;
  long oovWords = 0;     // gold words that are out of vocabulary
  long oovCorrect = 0;
  long personNames = 0;  // gold person names (surname and given name as one)
  long personCorrect = 0;
  long placeNames = 0;
  long placeCorrect = 0;
  long lines = 0;
  long misaligned = 0;   // lines whose output does not spell the gold text

  double Precision() const;
  double Recall() const;
  double F1() const;
  double OovRecall() const;
  double PersonRecall() const;
  double PlaceRecall() const;
  void Add(const Scores& other);
};

// Scores one line. The output words must spell the gold text, except that
// characters the output left out (white space, or characters a filter
// dropped) are left out of the gold words too. `vocabulary` (may be null)
// decides which gold words are out of vocabulary: those it lacks that are
// no punctuation, numbers, times or letter strings.
void ScoreLine(const std::vector<CorpusToken>& gold,
               const std::vector<std::string>& output,
               const CDictionary* vocabulary, Scores* scores);

// Reads a gold file (heldout.gold.txt) and a segmented file (one line per
// gold line, words separated by spaces) and scores them.
bool ScoreFiles(const std::string& goldPath, const std::string& segmentedPath,
                const CDictionary* vocabulary, Scores* scores, std::string* error);

// Segments the sentences of the gold paragraphs directly with `segmenter`
// (already loaded; its stage mask is used) and scores the best results.
// The segmented lines also go to `segmentedOut` when it is not null.
void EvaluateSegmenter(const std::vector<CorpusParagraph>& gold,
                       SentenceSplit split, CSegmenter* segmenter,
                       const CDictionary* vocabulary, Scores* scores,
                       std::FILE* segmentedOut = nullptr);

// One line of figures: P, R, F1, OOV recall, person and place recall.
void PrintScores(std::FILE* out, const std::string& label, const Scores& s);

}  // namespace veldra

#endif  // VELDRA_TOOLS_TRAINER_EVALUATION_H_
