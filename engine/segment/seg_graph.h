// CSegGraph: the atoms of one sentence (one Chinese character, one
// punctuation character, or a run of letters or digits of one kind) and its
// word net: a cell for every atom and for every dictionary word readable at
// some position. Rebuilt for every sentence.
//
// Limits: at most kMaxAtoms atoms of at most kAtomTextBytes - 1 bytes. A
// longer run of one-byte (or full-width) characters of one kind is cut into
// atoms of at most 99 bytes; a sentence that would need more atoms keeps its
// first kMaxAtoms - 1 atoms and its end marker, drops the text between, and
// reports it through the return value and truncated().
//
// Thread-safety: none; one owner at a time.
#ifndef VELDRA_ENGINE_SEGMENT_SEG_GRAPH_H_
#define VELDRA_ENGINE_SEGMENT_SEG_GRAPH_H_

#include <array>
#include <string>
#include <string_view>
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

  // Cuts `sentence` into atoms, clearing the word net. True unless text had
  // to be dropped because the sentence needs more than kMaxAtoms atoms; the
  // atoms are usable either way.
  bool SplitAtoms(const char* sentence);
  // Clears the word net, splits the atoms and places every atom and every
  // dictionary word in the net. Returns what SplitAtoms returned.
  bool BuildWordNet(const char* sentence, const CDictionary& coreDictionary);

  unsigned atomCount() const { return atomCount_; }
  // k < atomCount().
  const char* atomText(int k) const { return atomTexts_[k].data(); }
  int atomLength(int k) const { return atomLengths_[k]; }
  int atomKind(int k) const { return atomKinds_[k]; }
  // The bytes of atoms [s, e) (0 <= s <= e <= atomCount()) as one text: the
  // atoms' texts one after another. Valid until the next SplitAtoms; the
  // word net's cells view them.
  std::string_view AtomSpan(int s, int e) const {
    return std::string_view(atomBytes_.data() + atomStarts_[s],
                            atomStarts_[e] - atomStarts_[s]);
  }
  // True when the last SplitAtoms dropped text to stay within kMaxAtoms.
  bool truncated() const { return truncated_; }
  CDynamicArray& wordNet() { return wordNet_; }
  const CDynamicArray& wordNet() const { return wordNet_; }

 private:
  // The dictionary words of the candidates starting at atom `start`.
  void AddWordCells(int start, const CDictionary& coreDictionary);
  // Those of them found by walking the core dictionary's prefix trie over
  // the atoms' bytes, for a start whose first atom holds no space: -1 when
  // that found them all, else the end of the first candidate the general
  // lookups must take (the first with a space in it, or the start's own
  // when the trie does not cover its bucket).
  int WalkWordCells(int start, const CDictionary& coreDictionary);
  // CDictionary::BucketOf of atom k's text.
  int BucketOfAtom(int k) const;
  bool HasSpace(int k) const;
  // Whether `word`, starting at atom `start`, is 年 or 月 followed by one
  // of 末内中底前间初 right after a number: no word, nor any longer one.
  bool EndsPeriodAfterNumber(int start, std::string_view word) const;

  std::vector<std::array<char, kAtomTextBytes>> atomTexts_;
  std::vector<int> atomLengths_;
  std::vector<int> atomKinds_;
  // Every atom's text one after another, and where atom k begins (with the
  // end of the last one after it).
  std::string atomBytes_;
  std::vector<int> atomStarts_;
  unsigned atomCount_ = 0;
  bool truncated_ = false;
  CDynamicArray wordNet_{true};
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_SEGMENT_SEG_GRAPH_H_
