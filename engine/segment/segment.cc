#include "engine/segment/segment.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>


namespace veldra {

namespace {

// Core-dictionary tag under which a class word's prior frequency is stored.
constexpr int kClassWordFrequencyTag = 2;

// The two constants of the smoothed bigram probability:
// P = x (F_A + 1) / D + (1 - x) (c1 F_AB / (F_A + 1) + c2).
const double kC2 = 1.0 / kFrequencyCeiling;
const double kC1 = 1.0 - 1.0 / kFrequencyCeiling;

// A cell's bigram id when its pairs go to the dictionary's key lookup.
constexpr int kAskDictionary = -2;

// A listed edge's pair count while the bigram table is still to be asked.
constexpr int kProbePair = -1;

// Two-byte texts whose bigram ids a segmenter remembers: first byte
// 0x80-0xFF, any second byte.
constexpr std::size_t kCharIdSlots = 128 * 256;

// EdgeLogP remembers 2^kLogMemoBits logarithms.
constexpr int kLogMemoBits = 11;
constexpr std::size_t kLogMemoSlots = std::size_t{1} << kLogMemoBits;
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

}  // namespace

CSegment::CSegment() : results(kMaxResults) {}

CSegment::~CSegment() = default;

bool CSegment::BuildBigramGraph(const CDictionary& bigramDictionary,
                                const CDictionary& coreDictionary,
                                const CDynamicArray& source,
                                CDynamicArray* graph, double smoothing,
                                const std::vector<double>* cellCosts) {
  BuildGraph(bigramDictionary, coreDictionary, source, smoothing, cellCosts,
             false);
  graph->Clear();
  const std::vector<Cell>& cells = source.cells();
  for (const CNShortPath::Edge& edge : edges_) {
    graph->AppendCell(static_cast<int>(edge.from), static_cast<int>(edge.to),
                      edge.weight, cells[edge.from].tag);
  }
  return true;
}

void CSegment::BuildPassGraph(const CDictionary& bigramDictionary,
                              const CDictionary& coreDictionary,
                              CDynamicArray* source, double smoothing,
                              const std::vector<double>* cellCosts) {
  if (bigramTable_ != nullptr) {
    const std::vector<Cell>& cells = source->cells();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (cells[i].wordId == kUnknownWordId) {
        source->SetWordId(i, BigramWordId(cells[i].text));
      }
    }
  }
  BuildGraph(bigramDictionary, coreDictionary, *source, smoothing, cellCosts,
             bigramTable_ != nullptr);
}

void CSegment::BuildGraph(const CDictionary& bigramDictionary,
                          const CDictionary& coreDictionary,
                          const CDynamicArray& source, double smoothing,
                          const std::vector<double>* cellCosts,
                          bool cellIds) {
  const std::vector<Cell>& cells = source.cells();
  const int count = static_cast<int>(cells.size());
  wordKeys_.clear();
  wordKeys_.reserve(count);
  for (const Cell& cell : cells) wordKeys_.emplace_back(cell.row, cell.col);
  edges_.clear();
  if (count == 0) return;

  // Prior frequency of every word: its value, or for a class word (negative
  // tag) the frequency the core dictionary keeps for its class text.
  std::vector<double>& prior = prior_;
  prior.assign(count, 0);
  std::string buffer;
  for (int a = 0; a < count; ++a) {
    const Cell& cell = cells[a];
    if (cell.tag >= 0) {
      prior[a] = cell.value;
    } else {
      buffer = cell.text;
      prior[a] = coreDictionary.WordFrequency(buffer.data(),
                                              kClassWordFrequencyTag);
    }
  }

  // Predecessors of a word B are the words A that end where B starts. The
  // words are listed by end atom (then by position: a counting sort keeps
  // the order of equal ends), so all of B's predecessors are one run, and
  // the edges come out in column-first order. Only
  // edges to a later word are made (a word at col <= row, which no net
  // holds, would otherwise lead to itself).
  std::vector<int>& byEnd = byEnd_;
  std::vector<int>& endCounts = endCounts_;
  endCounts.assign(source.maxCol() + 2, 0);
  for (const Cell& cell : cells) ++endCounts[cell.col + 1];
  for (std::size_t c = 1; c < endCounts.size(); ++c) {
    endCounts[c] += endCounts[c - 1];
  }
  // endStarts[c]: where the words ending at atom c begin in byEnd.
  std::vector<int>& endStarts = endStarts_;
  endStarts.assign(endCounts.begin(), endCounts.end());
  byEnd.resize(count);
  for (int a = 0; a < count; ++a) byEnd[endCounts[cells[a].col]++] = a;

  LookUpBigramIds(cells, cellIds);
  ListEdges(bigramDictionary, cells, byEnd, endStarts);
  std::vector<double>& unseenWeight = unseenWeight_;
  std::vector<std::uint8_t>& unseenKnown = unseenKnown_;
  unseenWeight.resize(count);
  unseenKnown.assign(count, 0);
  for (std::size_t e = 0; e < edges_.size(); ++e) {
    CNShortPath::Edge& edge = edges_[e];
    const unsigned a = edge.from;
    const Cell& earlier = cells[a];
    // A negative stored count reads as no occurrence.
    const int pairCount =
        pairCounts_[e] == kProbePair
            ? std::max(0, bigramTable_->PairFrequency(firstIds_[a],
                                                      secondIds_[edge.to]))
            : pairCounts_[e];
    double weight = 0;
    if (pairCount != 0) {
      weight = EdgeWeight(earlier, EdgeLogP(prior[a], pairCount, smoothing),
                          cellCosts, a);
    } else if (unseenKnown[a]) {
      weight = unseenWeight[a];
    } else {
      // Most pairs were never seen: their probability depends on A alone,
      // so it is found once per word A.
      weight = EdgeWeight(earlier, EdgeLogP(prior[a], 0, smoothing),
                          cellCosts, a);
      unseenWeight[a] = weight;
      unseenKnown[a] = 1;
    }
    edge.weight = weight;
  }
}

double CSegment::EdgeLogP(double prior, int pairCount, double smoothing) {
  const auto priorBits = std::bit_cast<std::uint64_t>(prior);
  const auto smoothingBits = std::bit_cast<std::uint64_t>(smoothing);
  if (logMemo_.empty() || memoSmoothing_ != smoothingBits) {
    logMemo_.assign(kLogMemoSlots, LogMemo{});
    memoSmoothing_ = smoothingBits;
  }
  const std::uint64_t hash =
      (priorBits ^ (static_cast<std::uint64_t>(pairCount) << 40)) * kGolden;
  LogMemo& memo = logMemo_[hash >> (64 - kLogMemoBits)];
  if (memo.pairCount == pairCount && memo.prior == priorBits) {
    return memo.logP;
  }
  const double fab = pairCount;
  const double p = smoothing * (prior + 1) / kBigramTotal +
                   (1 - smoothing) * (kC1 * fab / (prior + 1) + kC2);
  memo = LogMemo{priorBits, pairCount, std::log(p)};
  return memo.logP;
}

int CSegment::BigramWordId(std::string_view text) {
  if (text.size() != 2 || static_cast<unsigned char>(text[0]) < 0x80) {
    return bigramTable_->WordId(text);
  }
  if (charIds_.empty()) charIds_.assign(kCharIdSlots, kUnknownWordId);
  const std::size_t slot =
      (static_cast<std::size_t>(static_cast<unsigned char>(text[0])) - 0x80) *
          256 +
      static_cast<unsigned char>(text[1]);
  int& id = charIds_[slot];
  if (id == kUnknownWordId) id = bigramTable_->WordId(text);
  return id;
}

void CSegment::LookUpBigramIds(const std::vector<Cell>& cells, bool cellIds) {
  if (bigramTable_ == nullptr) return;
  firstIds_.resize(cells.size());
  secondIds_.resize(cells.size());
  secondsOf_.resize(cells.size());
  firstsOf_.resize(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::string_view text = cells[i].text;
    const int id = cellIds ? cells[i].wordId : BigramWordId(text);
    // A pair whose key the dictionary would trim goes to the key lookup.
    firstIds_[i] = CBigramTable::TrimmedAsFirst(text) ? kAskDictionary : id;
    secondIds_[i] = CBigramTable::TrimmedAsSecond(text) ? kAskDictionary : id;
    secondsOf_[i] = bigramTable_->SecondsOf(firstIds_[i]);
    firstsOf_[i] = bigramTable_->FirstsOf(secondIds_[i]);
  }
}

void CSegment::ListEdges(const CDictionary& bigramDictionary,
                         const std::vector<Cell>& cells,
                         const std::vector<int>& byEnd,
                         const std::vector<int>& endStarts) {
  edges_.clear();
  pairCounts_.clear();
  const int count = static_cast<int>(cells.size());
  char key[kMaxWordBytes];
  for (int b = 0; b < count; ++b) {
    const Cell& later = cells[b];
    if (later.row >= endStarts.size()) continue;
    // The pairs go to the table unless their key would be trimmed.
    const bool secondById =
        bigramTable_ != nullptr && secondIds_[b] != kAskDictionary;
    for (auto run = byEnd.begin() + endStarts[later.row];
         run != byEnd.end() && cells[*run].col == later.row && *run < b;
         ++run) {
      const int a = *run;
      const Cell& earlier = cells[a];
      // The pair's key is "A@B"; one that does not fit a word buffer is an
      // absent bigram.
      int pairCount = 0;
      const std::size_t keyLength =
          earlier.text.size() + 1 + later.text.size();
      if (keyLength >= sizeof(key)) {
        pairCount = 0;
      } else if (secondById && firstIds_[a] != kAskDictionary) {
        // The filter answers most pairs never seen without a probe.
        if (CBigramTable::MayHold(firstIds_[a], secondsOf_[a], secondIds_[b],
                                  firstsOf_[b])) {
          bigramTable_->PrefetchPair(firstIds_[a], secondIds_[b]);
          pairCount = kProbePair;
        }
      } else {
        std::memcpy(key, earlier.text.data(), earlier.text.size());
        key[earlier.text.size()] = '@';
        std::memcpy(key + earlier.text.size() + 1, later.text.data(),
                    later.text.size());
        key[keyLength] = 0;
        pairCount =
            std::max(0, bigramDictionary.WordFrequencyOf(
                            std::string_view(key, keyLength), kBigramTag));
      }
      edges_.push_back(CNShortPath::Edge{static_cast<unsigned>(a),
                                         static_cast<unsigned>(b), 0});
      pairCounts_.push_back(pairCount);
    }
  }
}

bool CSegment::MapPathToAtoms(std::vector<int>* path) const {
  if (wordKeys_.empty()) return false;
  std::vector<int>& p = *path;
  const int count = static_cast<int>(wordKeys_.size());
  std::size_t i = 0;
  int last = -1;
  while (i < p.size() && p[i] >= 0 && p[i] < count) {
    last = p[i];
    p[i] = static_cast<int>(wordKeys_[last].first);
    ++i;
  }
  if (last >= 0 && (wordKeys_[last].first > 0 || wordKeys_[last].second > 0)) {
    if (p.size() < i + 1) p.resize(i + 1, -1);
    p[i++] = static_cast<int>(wordKeys_[last].second);
  }
  if (p.size() < i + 1) p.resize(i + 1, -1);
  p[i] = -1;
  return true;
}

void CSegment::FindPaths() {
  // The graph's vertices: up to its last edge's later word (column-first,
  // the largest), or vertex 0 alone.
  search_.SearchEdges(edges_, edges_.empty() ? 1 : edges_.back().to + 1);
  search_.CollectPaths(&paths_, &resultCount);
}

void CSegment::ComposeResults() {
  for (int r = 0; r < resultCount; ++r) {
    // The path's cells are those of the net the words are then read from
    // (the word net, or the candidate net copied into it).
    pathCells_ = paths_[r];
    if (!MapPathToAtoms(&paths_[r])) {
      // No words at all (an empty net): there is nothing to compose.
      resultCount = 0;
      return;
    }
    ComposePath(paths_[r], r, &pathCells_);
  }
}

bool CSegment::RoughSegment(const char* sentence,
                            const CDictionary& coreDictionary,
                            const CDictionary& bigramDictionary,
                            double smoothing) {
  segGraph.BuildWordNet(sentence, coreDictionary);
  BuildPassGraph(bigramDictionary, coreDictionary, &segGraph.wordNet(),
                 smoothing, nullptr);
  FindPaths();
  candidateNet.Clear();
  ComposeResults();
  return true;
}

bool CSegment::RefineSegment(const CDictionary& bigramDictionary,
                             const CDictionary& coreDictionary,
                             double smoothing,
                             const std::vector<double>* cellCosts) {
  BuildPassGraph(bigramDictionary, coreDictionary, &candidateNet, smoothing,
                 cellCosts);
  FindPaths();
  // From here on the words are looked up among the candidates: the
  // candidate net becomes the word net (its cells and the blocks of its
  // texts move, no text is copied), and the word net's storage serves the
  // candidates to come.
  std::swap(segGraph.wordNet(), candidateNet);
  candidateNet.Clear();
  ComposeResults();
  return true;
}

}  // namespace veldra
