#include "engine/segment/segment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>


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

}  // namespace

CSegment::CSegment() : results(kMaxResults) {}

CSegment::~CSegment() = default;

bool CSegment::BuildBigramGraph(const CDictionary& bigramDictionary,
                                const CDictionary& coreDictionary,
                                const CDynamicArray& source,
                                CDynamicArray* graph, double smoothing,
                                const std::vector<double>* cellCosts) {
  BuildGraph(bigramDictionary, coreDictionary, source, graph, smoothing,
             cellCosts, false);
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
        source->SetWordId(i, bigramTable_->WordId(cells[i].text));
      }
    }
  }
  BuildGraph(bigramDictionary, coreDictionary, *source, &graph_, smoothing,
             cellCosts, bigramTable_ != nullptr);
}

void CSegment::BuildGraph(const CDictionary& bigramDictionary,
                          const CDictionary& coreDictionary,
                          const CDynamicArray& source, CDynamicArray* graph,
                          double smoothing,
                          const std::vector<double>* cellCosts,
                          bool cellIds) {
  const std::vector<Cell>& cells = source.cells();
  const int count = static_cast<int>(cells.size());
  wordKeys_.clear();
  wordKeys_.reserve(count);
  for (const Cell& cell : cells) wordKeys_.emplace_back(cell.row, cell.col);
  graph->Clear();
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
  // the edges come out in column-first order: every SetCell appends. Only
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
  std::vector<double>& unseenLogP = unseenLogP_;
  std::vector<std::uint8_t>& unseenKnown = unseenKnown_;
  unseenLogP.resize(count);
  unseenKnown.assign(count, 0);
  char key[kMaxWordBytes];
  for (int b = 0; b < count; ++b) {
    const Cell& later = cells[b];
    auto run = later.row < endStarts.size() ? byEnd.begin() +
                                                  endStarts[later.row]
                                            : byEnd.end();
    for (; run != byEnd.end() && cells[*run].col == later.row && *run < b;
         ++run) {
      const int a = *run;
      const Cell& earlier = cells[a];
      // The pair's key is "A@B"; one that does not fit a word buffer is an
      // absent bigram.
      double pairFrequency = 0;
      const std::size_t keyLength =
          earlier.text.size() + 1 + later.text.size();
      if (keyLength >= sizeof(key)) {
        pairFrequency = 0;
      } else if (bigramTable_ != nullptr && firstIds_[a] != kAskDictionary &&
                 secondIds_[b] != kAskDictionary) {
        pairFrequency = std::max(
            0, bigramTable_->PairFrequency(firstIds_[a], secondIds_[b]));
      } else {
        std::memcpy(key, earlier.text.data(), earlier.text.size());
        key[earlier.text.size()] = '@';
        std::memcpy(key + earlier.text.size() + 1, later.text.data(),
                    later.text.size());
        key[keyLength] = 0;
        // A negative stored count reads as no occurrence.
        pairFrequency =
            std::max(0, bigramDictionary.WordFrequencyOf(
                            std::string_view(key, keyLength), kBigramTag));
      }
      // Most pairs were never seen: their probability depends on A alone,
      // so its logarithm is taken once per word A (the same expression on
      // the same values, so the same bits).
      const bool unseen = pairFrequency == 0;
      double logP = 0;
      if (unseen && unseenKnown[a]) {
        logP = unseenLogP[a];
      } else {
        const double fa = prior[a];
        const double p =
            smoothing * (fa + 1) / kBigramTotal +
            (1 - smoothing) * (kC1 * pairFrequency / (fa + 1) + kC2);
        logP = std::log(p);
        if (unseen) {
          unseenLogP[a] = logP;
          unseenKnown[a] = 1;
        }
      }
      double weight = -logP;
      if (earlier.tag < 0) weight = earlier.value - logP;
      if (cellCosts != nullptr) weight += (*cellCosts)[a];
      graph->AppendCell(a, b, weight, earlier.tag);
    }
  }
}

void CSegment::LookUpBigramIds(const std::vector<Cell>& cells, bool cellIds) {
  if (bigramTable_ == nullptr) return;
  firstIds_.resize(cells.size());
  secondIds_.resize(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::string_view text = cells[i].text;
    const int id = cellIds ? cells[i].wordId : bigramTable_->WordId(text);
    // A pair whose key the dictionary would trim goes to the key lookup.
    firstIds_[i] = CBigramTable::TrimmedAsFirst(text) ? kAskDictionary : id;
    secondIds_[i] = CBigramTable::TrimmedAsSecond(text) ? kAskDictionary : id;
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
  search_.Reset();
  search_.Search();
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
  // From here on the words are looked up among the candidates.
  segGraph.wordNet().CopyFrom(candidateNet);
  candidateNet.Clear();
  ComposeResults();
  return true;
}

}  // namespace veldra
