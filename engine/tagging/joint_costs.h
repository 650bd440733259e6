// The joint decision of stage 64: every cell of the candidate net gets a
// cost from the word-formation model's view of its span (how probable it
// is that the span is one word, its edges word edges) and from the corpus's
// own habit of writing a dictionary word split, added to the bigram cost of
// every edge that leaves it; the refining pass then picks the cheapest
// path under both models. The whole dictionary word net of the rough pass
// joins the candidate net first (MergeWordNet), so that a word the rough
// path passed over can still win.
//
// Stateless functions; thread-safe.
#ifndef VELDRA_ENGINE_TAGGING_JOINT_COSTS_H_
#define VELDRA_ENGINE_TAGGING_JOINT_COSTS_H_

#include <cstdint>
#include <vector>

#include "engine/lexicon/split_words.h"
#include "engine/segment/dynamic_array.h"
#include "engine/tagging/word_formation.h"

namespace veldra {

// The weights of the joint decision, chosen on a development split of the
// corpus that shares no article with the held-out measurements
// (docs/accuracy.md).
struct JointSettings {
  // Cost per unit of -ln P(span is one word), for every cell.
  double formationWeight = 0.25;
  // Lowest ln P counted, so that one impossible span cannot outweigh the
  // rest of the sentence.
  double floorLogProbability = -20;
  // A word the corpus writes split at least minSplit times and at least
  // splitRatio times as often as whole costs splitCost more (0: off).
  double splitCost = 3;
  int minSplit = 3;
  double splitRatio = 1;
  // Composition keeps number and time words whole that the corpus writes
  // whole at least this many times as often as split (0: off;
  // engine/segment/segment.h, WholeNumberWords).
  double wholeNumberRatio = 4;
};

// Appends to `candidateNet` every cell of `wordNet` it lacks (both
// row-first). `added` (may be null) receives, per cell of the merged net in
// its order, 1 for a cell that came from the word net alone, 0 for one the
// candidate net held already.
void MergeWordNet(const CDynamicArray& wordNet, CDynamicArray* candidateNet,
                  std::vector<uint8_t>* added = nullptr);

// The cost of every cell of `net` (in its order) into *costs. `scratch`
// holds the word-formation lattice of the sentence (n 0: no formation
// costs); `splitWords` may be null; `atomCount` counts the markers.
void JointCellCosts(const CDynamicArray& net, int atomCount,
                    const WordFormationScratch& scratch,
                    const CSplitWords* splitWords,
                    const JointSettings& settings, std::vector<double>* costs);

}  // namespace veldra

#endif  // VELDRA_ENGINE_TAGGING_JOINT_COSTS_H_
