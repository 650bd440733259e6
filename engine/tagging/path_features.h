// The features of the trained path scorer (stage 128): what one cell of the
// refined candidate net looks like to the scorer, as a short list of
// (weight index, value) pairs whose weighted sum is the cell's cost. A cell
// is classed by kind (dictionary word, character the dictionary lacks,
// proposed unknown word, person or place name, number, time, letter string,
// punctuation) and by its length in atoms; each template has one weight per
// kind and length:
//
//   bias        1
//   formation   -ln P(the span is one word) of the word-formation model
//   start, end  -ln P(its first atom starts a word), P(its last ends one)
//   split-ratio ln((split + 1) / (whole + 1)) of a word the corpus writes
//               split (splitwords.txt)
//   split-rule  1 for a word the joint decision's split rule makes dearer
//   rough       1 for a cell the rough pass, a recognizer or a proposal gave
//               (not one of the word net's other words)
//
// The frequency template has its weights per kind and class of ln(1 + the
// cell's value), a dictionary word's frequency or a class word's own cost
// (below 2, 4, 6, 8, and above), in place of the length; and a dictionary
// word's part of speech (one tag, or "several") has a weight per tag group
// and length. The trainer (tools/trainer) and the
// segmenter compute the features here only.
//
// Lexical features name what the cell holds, each a 64-bit key worth 1
// (PathCellKeys): the text of its span with its kind; for a cell of two
// atoms or more its first and its last atom with kind and length; the
// atoms just outside its two edges with its kind; and the class of the
// word-formation model's probability P that the span is one word, by
// 1 - P (above 0.5, 0.3, 0.1, 0.03, 0.01, 0.001, and below), with kind and
// length: a proposal's P is at least 0.5, where -ln P alone hardly moves. Their weights are found
// by key (the model keeps the few the training moved).
//
// Stateless functions over caller-owned buffers; thread-safe.
#ifndef VELDRA_ENGINE_TAGGING_PATH_FEATURES_H_
#define VELDRA_ENGINE_TAGGING_PATH_FEATURES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "engine/lexicon/split_words.h"
#include "engine/segment/dynamic_array.h"
#include "engine/segment/seg_graph.h"
#include "engine/tagging/joint_costs.h"
#include "engine/tagging/word_formation.h"

namespace veldra {

constexpr int kCellKinds = 9;
constexpr int kLengthBuckets = 5;  // 1, 2, 3, 4, 5 or more atoms
constexpr int kKindTemplates = 8;
constexpr int kTagGroups = 26;
constexpr int kPathWeights =
    (kKindTemplates * kCellKinds + kTagGroups) * kLengthBuckets;

struct CellFeature {
  int index = 0;  // into the weights, below kPathWeights
  double value = 0;
};

// The features of every cell of a net: cell k's are
// features[first[k] .. first[k + 1]). The sentence markers have none. The
// buffers features and keys are kept from sentence to sentence: past the
// last cell's end they hold what an earlier sentence left.
struct PathFeatureScratch {
  std::vector<int> first;
  std::vector<CellFeature> features;
  // The lexical keys of cell k: keys[firstKey[k] .. firstKey[k + 1]).
  std::vector<int> firstKey;
  std::vector<uint64_t> keys;
  std::vector<double> startLp, endLp;  // per atom, working arrays
  // Per cell, ln P that its span is one word, as PathCellFeatures computed
  // it for the formation template (empty when the lattice was empty).
  std::vector<double> spanLp;
};

// The features of every cell of `net` (row-first, atomCount atoms with the
// markers). `lattice`: the word-formation lattice of the sentence (n 0:
// the formation templates are 0). `splitWords` may be null. `added`: per
// cell, 1 when it came from the word net alone (MergeWordNet); empty when
// none did. `settings` gives the split rule and the floor of ln P.
void PathCellFeatures(const CDynamicArray& net, int atomCount,
                      const WordFormationScratch& lattice,
                      const CSplitWords* splitWords,
                      const std::vector<uint8_t>& added,
                      const JointSettings& settings, PathFeatureScratch* out);

// The lexical keys of every cell of `net`, whose atoms `atoms` holds (with
// the markers), `lattice` the sentence's word-formation lattice (n 0: no
// probability classes); the sentence markers have none.
// `spanLogProbabilities`: the spanLp PathCellFeatures left for the same net
// and lattice, so that no span's probability is computed twice; null (or
// not one per cell): computed here.
void PathCellKeys(const CDynamicArray& net, const CSegGraph& atoms,
                  const WordFormationScratch& lattice, PathFeatureScratch* out,
                  const std::vector<double>* spanLogProbabilities = nullptr);

// The name of weight `index` as the model file writes it: "TEMPLATE KIND
// LENGTH" ("formation word 2", "tag v 1").
std::string PathWeightName(int index);
// The index of a name PathWeightName gives, or -1.
int PathWeightIndex(const std::string& templateName,
                     const std::string& kindName, int length);

// The weights that give the joint decision's costs of stage 64 under
// `settings`: the formation weight for every cell, the split cost for a
// word under the split rule.
std::vector<double> JointPathWeights(const JointSettings& settings);

}  // namespace veldra

#endif  // VELDRA_ENGINE_TAGGING_PATH_FEATURES_H_
