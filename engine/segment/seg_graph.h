// CSegGraph: the atoms of one sentence (one Chinese character, one
// punctuation character, or a run of letters or digits of one kind) and its
// word net: a cell for every atom and for every dictionary word readable at
// some position. Rebuilt for every sentence.
//
// Thread-safety: none; one owner at a time.
#ifndef VELDRA_ENGINE_SEGMENT_SEG_GRAPH_H_
#define VELDRA_ENGINE_SEGMENT_SEG_GRAPH_H_

#include <array>
#include <vector>

#include "engine/lexicon/dictionary.h"
#include "engine/segment/dynamic_array.h"

namespace veldra {

constexpr int kMaxAtoms = 2000;
constexpr int kAtomTextBytes = 100;  // at most 99 bytes and a terminator

class CSegGraph {
 public:
  CSegGraph();
  virtual ~CSegGraph();
  CSegGraph(const CSegGraph&) = delete;
  CSegGraph& operator=(const CSegGraph&) = delete;

  bool SplitAtoms(const char* sentence);
  bool BuildWordNet(const char* sentence, const CDictionary& coreDictionary);

  unsigned atomCount() const { return atomCount_; }
  const char* atomText(int k) const { return atomTexts_[k].data(); }
  int atomLength(int k) const { return atomLengths_[k]; }
  int atomKind(int k) const { return atomKinds_[k]; }
  CDynamicArray& wordNet() { return wordNet_; }
  const CDynamicArray& wordNet() const { return wordNet_; }

 private:
  std::vector<std::array<char, kAtomTextBytes>> atomTexts_;
  std::vector<int> atomLengths_;
  std::vector<int> atomKinds_;
  unsigned atomCount_ = 0;
  CDynamicArray wordNet_{true};
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_SEGMENT_SEG_GRAPH_H_
