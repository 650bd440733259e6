// Result ranking: the last step of the sentence pipeline. Every result of
// the refining pass is scored with the part-of-speech statistics, the
// results are ordered from the highest score down, and each is rewritten by
// the adjustment rules (person names split into surname and given name,
// reduplicated words joined, place names joined with a suffix word, letter
// strings joined into one run, u-tags reduced to u) into the ranked arrays.
//
// Thread-safety: the functions keep no state; they only read the model, so
// several threads may rank at once over the same loaded data as long as
// each writes its own output.
#ifndef VELDRA_ENGINE_FACADE_RESULT_RANKING_H_
#define VELDRA_ENGINE_FACADE_RESULT_RANKING_H_

#include <vector>

#include "engine/lexicon/context_stat.h"
#include "engine/lexicon/dictionary.h"
#include "engine/segment/word_item.h"
#include "engine/tagging/unknown_word.h"

namespace veldra {

// Size of each part buffer of SplitPersonName.
constexpr int kNamePartBytes = 12;

// What ranking and adjustment read: the part-of-speech statistics
// (lexical.ctx), the person recognizer (its role dictionary nr.dct and its
// given-name test) and the place role dictionary (ns.dct). Borrowed.
struct RankingModel {
  const CContextStat& posContext;
  const CUnknowWord& personRecognizer;
  const CDictionary& placeRoles;
};

// Sum of the word weights plus, for every pair of neighbouring words,
// ln(P(tag, next tag) + 1) - ln(F(tag) + 1). Higher is better; 0 for an
// empty result.
double ScoreResult(const Result& result, const CContextStat& posContext);

// Whether a word tagged nr is written as surname, second surname and given
// name; when true, the three buffers (kNamePartBytes each) hold the parts,
// any of which may be empty.
bool SplitPersonName(const char* word, const CUnknowWord& personRecognizer,
                     char* surname, char* secondSurname, char* givenName);

// Rewrites `input` by the adjustment rules into `output`, which then holds
// at most kMaxResultWords words and an empty-text end item (tag -1). Only
// the texts and tags of the output are written. Always true.
bool AdjustResult(const Result& input, const RankingModel& model,
                  Result* output);

// Scores results[0 .. resultCount - 1], orders them by an exchange sort
// (highest first) and writes each, adjusted, into ranked[k] with its score
// in scores[k]. Entries from resultCount on are left alone. Always true.
bool RankResults(const std::vector<Result>& results, int resultCount,
                 const RankingModel& model, std::vector<Result>* ranked,
                 double* scores);

}  // namespace veldra

#endif  // VELDRA_ENGINE_FACADE_RESULT_RANKING_H_
