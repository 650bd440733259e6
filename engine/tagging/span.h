// CSpan: a first-order hidden-Markov tagger over one segmentation result.
// Kind Pos gives every word a part-of-speech tag from the core dictionary
// and writes it back into the items; the role kinds (Person, Place,
// Transliteration) give every word a name role from a role dictionary and
// turn the best role sequence into found name spans. A result is tagged in
// segments that end after every word with a single candidate tag.
//
// Thread-safety: none; the per-call state lives in the object's own tables,
// so one call at a time per object.
#ifndef VELDRA_ENGINE_TAGGING_SPAN_H_
#define VELDRA_ENGINE_TAGGING_SPAN_H_

#include "engine/lexicon/context_stat.h"
#include "engine/lexicon/dictionary.h"
#include "engine/segment/word_item.h"

namespace veldra {

enum TaggerKind : int { Pos = 0, Person = 1, Place = 2, Transliteration = 3 };

constexpr int kMaxPositions = 120;
constexpr int kMaxCandidates = 20;  // slots, the end mark included
constexpr int kMaxFoundSpans = 200;

struct FoundSpan {
  int start = 0;  // byte offsets from the start of the result, end exclusive
  int end = 0;
  double weight = 0;  // a cost: smaller is better
};

class CSpan {
 public:
  CSpan();
  virtual ~CSpan();
  CSpan(const CSpan&) = delete;
  CSpan& operator=(const CSpan&) = delete;

  // Kind Pos rewrites the items' tags (and some weights); role kinds leave
  // the items alone and fill the found spans. `items` ends with an empty text.
  bool TagSentence(WordItem* items, const CDictionary& coreDictionary,
                   const CDictionary& tagDictionary);

  int foundCount() const { return foundCount_; }
  const FoundSpan& foundSpan(int i) const { return foundSpans_[i]; }

  TaggerKind kind = Pos;
  CContextStat context;

 private:
  // Implementation-defined; see span.cc.
  struct Slot {
    int tag = -1;
    double cost = 0;
    signed char back = 0;
  };
  struct Position {
    char word[kWordTextBytes] = {};
    int startOffset = 0;
    Slot candidates[kMaxCandidates];
    int bestTag = -1;
  };
  Position positions_[kMaxPositions];
  int length_ = 1;
  int endOffset_ = 0;
  FoundSpan foundSpans_[kMaxFoundSpans];
  int foundCount_ = 0;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_TAGGING_SPAN_H_
