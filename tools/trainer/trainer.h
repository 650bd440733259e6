// The trainer: builds every data file the segmenter reads (coreDict.dct,
// BigramDict.dct, lexical.ctx, nr/ns/tr .dct and .ctx, wordform.mdl,
// postag.mdl, scorer.mdl, stopwords.txt, splitwords.txt) from
// an annotated corpus, optionally keeping part of it out for measurement.
// Training is deterministic: the same corpus and options give byte-identical
// files. Not thread-safe; runs on the calling thread.
#ifndef VELDRA_TOOLS_TRAINER_TRAINER_H_
#define VELDRA_TOOLS_TRAINER_TRAINER_H_

#include <cstdio>
#include <string>
#include <vector>

#include "tools/trainer/corpus_reader.h"
#include "tools/trainer/formation_training.h"
#include "tools/trainer/lexicon_counts.h"
#include "tools/trainer/pos_training.h"
#include "tools/trainer/role_counts.h"
#include "tools/trainer/scorer_training.h"
#include "tools/trainer/sentences.h"

namespace veldra {

// Which paragraphs are kept out of training.
struct HoldoutSpec {
  enum class Kind { kNone, kEveryArticle, kDays, kPages };
  Kind kind = Kind::kNone;
  int every = 0;     // kEveryArticle: articles n-1, 2n-1, ... (0-based order)
  int firstDay = 0;  // kDays: days of the month, inclusive
  int lastDay = 0;
  // kPages: the pages held out, ascending (a page of the paper is one of
  // its sections, so every article of a subject is kept out at once).
  std::vector<int> pages;
};

// "none", "every:N" (every N-th article), "days:A-B" or "pages:P,Q,..."
// (every article of those pages, 1 to 99).
bool ParseHoldout(const std::string& text, HoldoutSpec* spec, std::string* error);
std::string HoldoutName(const HoldoutSpec& spec);

// Splits paragraphs into training and held-out parts (pointers into `all`).
void PartitionCorpus(const std::vector<CorpusParagraph>& all,
                     const HoldoutSpec& spec,
                     std::vector<const CorpusParagraph*>* training,
                     std::vector<const CorpusParagraph*>* heldOut);

struct TrainOptions {
  std::string outDir;
  HoldoutSpec holdout;
  // Where the held-out raw text and annotation go (heldout.raw.txt,
  // heldout.gold.txt); the output folder when empty.
  std::string heldOutDir;
  SentenceSplit split = SentenceSplit::kPunctuation;
  LexiconOptions lexicon;
  RoleOptions roles;
  // The rough segmentation that role training aligns with uses a core
  // dictionary without the person and place readings (tags nr and ns), so
  // that the names of the corpus look to the role models as names the
  // dictionary does not know look at run time.
  bool rolesWithoutNameWords = true;
  // Every count of every file is multiplied by this (rounded, and a count
  // above 0 stays above 0); the bigram counts also by bigramScale.
  double frequencyScale = 1;
  double bigramScale = 1;
  // Experiment: plain words seen at most this often are also taught to the
  // place model as unknown words (0: off).
  int unknownAsPlaces = 0;
  // The word-formation model (wordform.mdl) and the unknown-word class.
  FormationOptions formation;
  // The part-of-speech tagger (postag.mdl).
  PosTrainingOptions tagger;
  // The path scorer (scorer.mdl).
  ScorerOptions scorer;
};

// Trains from the paragraphs of a corpus. Progress and counts go to `log`
// (may be null). False with *error naming the file and the cause.
bool Train(const std::vector<CorpusParagraph>& corpus, const TrainOptions& options,
           std::FILE* log, std::string* error);

// Writes held-out paragraphs: one line each, the words joined (raw) or as
// "word/tag" separated by two spaces (gold).
bool WriteHeldOut(const std::vector<const CorpusParagraph*>& paragraphs,
                  const std::string& rawPath, const std::string& goldPath,
                  std::string* error);

}  // namespace veldra

#endif  // VELDRA_TOOLS_TRAINER_TRAINER_H_
