// CSegment: the segmentation driver. For one sentence (already wrapped in
// "始##始" and "末##末") the rough pass builds the word net, joins adjacent
// words into a bigram-weighted graph, takes every cheapest path (exact ties,
// at most ten) and composes each into a result with numbers and times
// merged; every result word is also collected in the candidate net. After
// the recognizers have added names to the candidate net, the refining pass
// runs the same machinery over it and replaces the results.
//
// Limits, and what happens beyond them:
// - at most kMaxAtoms atoms per sentence (CSegGraph drops the text beyond,
//   keeping the end marker; segGraph.truncated() tells);
// - at most kMaxResultWords words per result: a longer segmentation keeps
//   its first kMaxResultWords - 1 words and its last word (the end marker),
//   while the candidate net still receives every word. A sentence of at most
//   kMaxResultWords - 2 characters between its markers always fits;
// - a bigram key (two words joined by "@") longer than 99 bytes is an
//   absent bigram;
// - a merged number or time never grows beyond 99 bytes: the merge stops
//   before the word that would overflow it.
//
// Thread-safety: none; one CSegment per thread. The dictionaries passed in
// are only read.
#ifndef VELDRA_ENGINE_SEGMENT_SEGMENT_H_
#define VELDRA_ENGINE_SEGMENT_SEGMENT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/lexicon/bigram_table.h"
#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/split_words.h"
#include "engine/segment/dynamic_array.h"
#include "engine/segment/nshort_path.h"
#include "engine/segment/seg_graph.h"
#include "engine/segment/word_item.h"

namespace veldra {

// D and M of the edge weight formula.
constexpr double kBigramTotal = 2159997;
constexpr double kFrequencyCeiling = 2079997;
// The bigram dictionary's tag of word pairs.
constexpr int kBigramTag = 3;

// Composition keeps a numeral and the path word after it whole when they
// spell a number or time word of the core dictionary (tag m or t) that the
// corpus writes whole at least `ratio` times as often as split (百年: an m
// word, where the number rule would give 百 and 年).
struct WholeNumberWords {
  const CDictionary* core = nullptr;
  const CSplitWords* splits = nullptr;  // may be null: nothing split
  double ratio = 4;
};

class CSegment {
 public:
  CSegment();
  virtual ~CSegment();
  CSegment(const CSegment&) = delete;
  CSegment& operator=(const CSegment&) = delete;

  // `sentence` carries the begin and end markers. Always true.
  bool RoughSegment(const char* sentence, const CDictionary& coreDictionary,
                    const CDictionary& bigramDictionary, double smoothing);
  // Works on the candidate net and the atoms of the last rough pass. Always
  // true. `cellCosts` (may be null): a cost added to every edge leaving
  // each cell of the candidate net, one per cell in its order.
  bool RefineSegment(const CDictionary& bigramDictionary,
                     const CDictionary& coreDictionary, double smoothing,
                     const std::vector<double>* cellCosts = nullptr);
  // Builds the bigram word graph of `source` (row-first) into `graph`, which
  // is cleared first and should be column-first. Vertices are the positions
  // of the cells in `source`; an edge joins each word to every later word
  // that starts where it ends. Rebuilds the word keys. `cellCosts` as in
  // RefineSegment, for the cells of `source`. The cells' word ids are not
  // read: every text is looked up. Always true.
  bool BuildBigramGraph(const CDictionary& bigramDictionary,
                        const CDictionary& coreDictionary,
                        const CDynamicArray& source, CDynamicArray* graph,
                        double smoothing,
                        const std::vector<double>* cellCosts = nullptr);
  // Rewrites a path of word indices (ended by -1) into atom positions: the
  // first atom of every word, then the end atom of the last one, then -1.
  // The buffer grows when the extra entry needs room. False, path untouched,
  // when no graph with words was built yet.
  bool MapPathToAtoms(std::vector<int>* path) const;
  // Turns a path of atom positions (ended by -1) into results[r] and adds
  // one cell per produced word to the candidate net. r < kMaxResults.
  bool ComposeWords(const std::vector<int>& path, int r);

  // The pair counts of the bigram dictionary by word ids, built from the
  // dictionary the passes are given: the bigram graph then looks its edges
  // up there instead of by "A@B" keys (same answers). Null (the default)
  // keeps the key lookups. `table` must outlive its use. The passes write
  // each cell's id in this table into the nets (Cell::wordId), and a cell
  // copied from the word net into the candidate net, or composed from a
  // path word of the same text, keeps it: the refining pass looks up only
  // the cells that are new. So the table is set between sentences, never
  // between the two passes of one.
  void set_bigramTable(const CBigramTable* table) {
    bigramTable_ = table;
    charIds_.clear();
  }

  // The rule of WholeNumberWords for the compositions to come; null turns
  // it off (the default). `rule` must outlive its use.
  void set_wholeNumbers(const WholeNumberWords* rule) { wholeNumbers_ = rule; }

  // Number of words of the net the last bigram graph was built from.
  int wordKeyCount() const { return static_cast<int>(wordKeys_.size()); }

  // The results of the last pass; results[r] for r < resultCount.
  std::vector<Result> results;
  int resultCount = 0;
  // Its cells may view the atoms of segGraph: read them before the next
  // sentence's atoms are split (RoughSegment clears it then).
  CDynamicArray candidateNet{true};
  CSegGraph segGraph;

 private:
  // One word of a result while it is composed.
  struct Draft {
    std::string_view text;  // in the atoms or in numberBytes_
    int tag = 0;
    double weight = 0;
  };

  // The bigram graph of a pass over its own net, as edges_: the cells'
  // word ids are looked up where unknown and written into `source` first.
  void BuildPassGraph(const CDictionary& bigramDictionary,
                      const CDictionary& coreDictionary, CDynamicArray* source,
                      double smoothing, const std::vector<double>* cellCosts);
  // The edges of BuildBigramGraph's graph into edges_, in its order,
  // reading the cells' word ids when `cellIds`.
  void BuildGraph(const CDictionary& bigramDictionary,
                  const CDictionary& coreDictionary,
                  const CDynamicArray& source, double smoothing,
                  const std::vector<double>* cellCosts, bool cellIds);
  // bigramTable_->WordId(text); the answers for texts of one two-byte
  // character are remembered (most cells are one character).
  int BigramWordId(std::string_view text);
  // firstIds_ and secondIds_ of `cells` (nothing without a bigram table),
  // from their word ids when `cellIds`, else from their texts.
  void LookUpBigramIds(const std::vector<Cell>& cells, bool cellIds);
  // Lists the edges of the graph of `cells` into edges_ (byEnd and
  // endStarts as BuildGraph lists the words by end atom), in the graph's
  // order, their pair counts into pairCounts_, or kProbePair when the
  // table's filter lets the pair through: the slots of those pairs are
  // fetched meanwhile, so that their misses overlap instead of coming one
  // edge at a time.
  void ListEdges(const CDictionary& bigramDictionary,
                 const std::vector<Cell>& cells, const std::vector<int>& byEnd,
                 const std::vector<int>& endStarts);
  // The weight of an edge leaving cell a (`cell`) whose pair has
  // logarithm `logP`: one expression, so the same bits wherever taken.
  static double EdgeWeight(const Cell& cell, double logP,
                           const std::vector<double>* cellCosts,
                           std::size_t a) {
    double weight = -logP;
    if (cell.tag < 0) weight = cell.value - logP;
    if (cellCosts != nullptr) weight += (*cellCosts)[a];
    return weight;
  }
  // -ln of the smoothed probability of a pair A, B seen `pairCount` times,
  // A of prior frequency `prior`: the same expression on the same values,
  // so the same bits, whether taken now or remembered (logMemo_).
  double EdgeLogP(double prior, int pairCount, double smoothing);
  // Path search over edges_ into paths_ and resultCount.
  void FindPaths();
  // Maps and composes every path found into the results.
  void ComposeResults();
  // ComposeWords, reading word i's value and tag from cell (*cells)[i] of
  // the word net when that is the cell over the word's atoms, instead of
  // searching the net for it. `cells` may be null.
  bool ComposePath(const std::vector<int>& path, int r,
                   const std::vector<int>* cells);
  // Whether path words i and i + 1 make a word kept whole; its tag and
  // frequency into *tag and *frequency.
  bool IsWholeNumberWord(std::size_t i, int* tag, double* frequency) const;
  // Text of the path word over atoms [s, e), at most 99 bytes: a view of
  // the atoms.
  std::string_view WordText(int s, int e) const;

  // (row, col) of each cell of the last source net, in its order.
  std::vector<std::pair<unsigned, unsigned>> wordKeys_;
  std::vector<double> prior_;  // BuildBigramGraph's working arrays
  std::vector<int> byEnd_;
  std::vector<int> endCounts_;
  std::vector<int> endStarts_;
  // The bigram graph of the last pass, column-first (by later word, then
  // by earlier word), its storage reused from sentence to sentence; while
  // it is built, each edge's pair count (or kProbePair) in pairCounts_.
  std::vector<CNShortPath::Edge> edges_;
  std::vector<int> pairCounts_;
  // Per cell A: the weight of every edge A, B whose pair was never seen
  // (it depends on A alone), once unseenKnown_ marks it computed.
  std::vector<double> unseenWeight_;
  std::vector<std::uint8_t> unseenKnown_;
  // Logarithms taken by EdgeLogP for memoSmoothing_, one slot per hash of
  // (prior, pair count), the latest kept: most edges of a text join the
  // same frequent words.
  struct LogMemo {
    std::uint64_t prior = 0;  // the bits of the prior frequency
    int pairCount = -1;       // -1: empty
    double logP = 0;
  };
  std::vector<LogMemo> logMemo_;
  std::uint64_t memoSmoothing_ = 0;  // the bits of the smoothing
  // Per cell, its bigram word id as the first and as the second word of a
  // pair, or kAskDictionary for a pair that needs the key lookup.
  std::vector<int> firstIds_;
  std::vector<int> secondIds_;
  // Per cell, the bigram table's filter masks: SecondsOf its first id and
  // FirstsOf its second id.
  std::vector<std::uint64_t> secondsOf_;
  std::vector<std::uint64_t> firstsOf_;
  const CBigramTable* bigramTable_ = nullptr;
  // Per two-byte text with a high first byte, (first - 0x80) * 256 +
  // second, its id in bigramTable_ once asked, else kUnknownWordId; empty
  // until the first such text after set_bigramTable.
  std::vector<int> charIds_;
  CNShortPath search_{1u};  // over edges_, its storage reused
  std::vector<std::vector<int>> paths_;
  std::vector<int> pathCells_;  // the path being composed, as cell indices
  // Texts of the path being composed, views of the atoms.
  std::vector<std::string_view> pathWords_;
  std::vector<Draft> drafts_;
  // The texts of the path's merged numbers and times, one after another;
  // room for all of them is reserved before a path is composed, so the
  // drafts' views of it stay valid.
  std::string numberBytes_;
  const WholeNumberWords* wholeNumbers_ = nullptr;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_SEGMENT_SEGMENT_H_
