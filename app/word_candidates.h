// The candidate words of one document, gathered while it is segmented: every
// span the word-formation stage proposes as an unknown ordinary word and
// every place name the recognizer finds, with what the best result made of
// each occurrence (one word, or pieces; word ends at both edges or not), the
// proposal's probability and the characters beside it. A corpus-adaptive run gathers them in its
// first pass and sums them over the corpus (app/candidate_table.h).
//
// Thread-safety: GatherCandidates touches only the segmenter and the map it
// is given; any number of threads may gather at once, each with its own.
#ifndef VELDRA_APP_WORD_CANDIDATES_H_
#define VELDRA_APP_WORD_CANDIDATES_H_

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/facade/segmenter.h"

namespace veldra {

// The characters seen beside a candidate, as counts of the first
// kNeighborSlots distinct ones (a character of a sentence's end, and any
// character that is no Chinese character, count as one kind each) and of
// all others together. A candidate whose neighbor on one side is nearly
// always the same character is a piece of a longer word.
constexpr int kNeighborSlots = 4;
struct Neighbors {
  std::array<uint16_t, kNeighborSlots> code{};
  std::array<uint32_t, kNeighborSlots> count{};
  uint32_t others = 0;

  void Add(uint16_t neighbor, uint32_t n);
  void Add(const Neighbors& other);
  // The count of the most frequent neighbor.
  uint32_t Most() const;
};
// The neighbor codes of a sentence's end and of a character that is not
// Chinese; a Chinese character's code is its two GBK bytes.
constexpr uint16_t kSentenceEnd = 0;
constexpr uint16_t kNotChinese = 1;

// The evidence for one candidate: in one document, or summed over many.
struct CandidateCounts {
  uint32_t occurrences = 0;  // times proposed or recognized
  uint32_t whole = 0;        // of them, times the best result kept it whole
  uint32_t edges = 0;        // times the best result had a word end at both
                             // of its edges (whole or in pieces inside)
  uint32_t places = 0;       // times the place recognizer found it
  uint32_t documents = 0;    // documents it occurs in
  double probability = 0;    // sum of the proposals' probabilities
  int tag = 0;               // part of speech (a positive tag handle)
  Neighbors left, right;     // the characters before and after it

  void Add(const CandidateCounts& other);
};

// GBK text -> counts; sorted, so that everything built from it is in one
// order whatever the threads.
using CandidateMap = std::map<std::string, CandidateCounts, std::less<>>;

// The shortest and longest candidates, in characters.
constexpr int kMinCandidateChars = 2;
constexpr int kMaxCandidateChars = 8;

// Segments the GBK `text` (no zero bytes) chunk by chunk as a batch run does
// (app/chunker.h), and adds the candidates of every sentence to *document,
// each with documents = 1. `segmenter` keeps its stage mask: the candidates
// are those of the run's own stages (16 for proposals, 2 for places).
void GatherCandidates(CSegmenter& segmenter, std::string_view text,
                      CandidateMap* document);

// Adds the candidates of the sentence the segmenter's last SegmentSentence
// read (`sentence`, without markers) to *document, without counting
// documents: the proposals and place names the refining pass read. A
// sentence whose best result does not spell it adds nothing.
void AddSentenceCandidates(const CSegmenter& segmenter,
                           std::string_view sentence, CandidateMap* document);

}  // namespace veldra

#endif  // VELDRA_APP_WORD_CANDIDATES_H_
