// CSegment: the segmentation driver. For one sentence (already wrapped in
// "始##始" and "末##末") the rough pass builds the word net, joins adjacent
// words into a bigram-weighted graph, takes every cheapest path (exact ties,
// at most ten) and composes each into a result with numbers and times
// merged; every result word is also collected in the candidate net. After
// the recognizers have added names to the candidate net, the refining pass
// runs the same machinery over it and replaces the results.
//
// Thread-safety: none; one CSegment per thread. The dictionaries passed in
// are only read.
#ifndef VELDRA_ENGINE_SEGMENT_SEGMENT_H_
#define VELDRA_ENGINE_SEGMENT_SEGMENT_H_

#include <vector>

#include "engine/lexicon/dictionary.h"
#include "engine/segment/dynamic_array.h"
#include "engine/segment/seg_graph.h"
#include "engine/segment/word_item.h"

namespace veldra {

// D and M of the edge weight formula.
constexpr double kBigramTotal = 2159997;
constexpr double kFrequencyCeiling = 2079997;

class CSegment {
 public:
  CSegment();
  virtual ~CSegment();
  CSegment(const CSegment&) = delete;
  CSegment& operator=(const CSegment&) = delete;

  bool RoughSegment(const char* sentence, const CDictionary& coreDictionary,
                    const CDictionary& bigramDictionary, double smoothing);
  bool RefineSegment(const CDictionary& bigramDictionary,
                     const CDictionary& coreDictionary, double smoothing);
  // `graph` must be an empty column-first array; `source` row-first.
  bool BuildBigramGraph(const CDictionary& bigramDictionary,
                        const CDictionary& coreDictionary,
                        const CDynamicArray& source, CDynamicArray* graph,
                        double smoothing);
  // Rewrites a path of word indices (ended by -1) into atom positions.
  bool MapPathToAtoms(int* path) const;
  // Turns path buffer `paths[r]` (atom positions) into results[r].
  bool ComposeWords(std::vector<std::vector<int>>& paths, int r);
  static bool IsYearNumber(const char* text);

  // The results of the last pass; results[r] for r < resultCount.
  std::vector<Result> results;
  int resultCount = 0;
  CDynamicArray candidateNet{true};
  CSegGraph segGraph;

 private:
  std::vector<int> wordKeys_;  // row * 2000 + col of each cell of the last source net
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_SEGMENT_SEGMENT_H_
