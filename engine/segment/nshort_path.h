// CNShortPath: the cheapest paths from vertex 0 to the last vertex of a
// weighted graph held in a CDynamicArray (a cell at row u, col v with value w
// is an edge u -> v of weight w). For every vertex it keeps the N best
// distinct path weights (N = rankCount) and, for each, every predecessor that
// reaches it exactly; paths are then enumerated by backtracking, at most
// kMaxPaths of them. With N = 1 the output is every path of minimal total
// weight (exact floating-point ties), the lighter predecessor vertex first.
//
// Calling order: construct, Search, CollectPaths; after the graph changed,
// Reset, Search, CollectPaths again. The graph is read during Search only
// and must outlive the object. A graph may also be given as a list of edges
// (SearchEdges, then CollectPaths), to an object built without a graph.
//
// Thread-safety: none; one owner at a time.
#ifndef VELDRA_ENGINE_SEGMENT_NSHORT_PATH_H_
#define VELDRA_ENGINE_SEGMENT_NSHORT_PATH_H_

#include <vector>

#include "engine/segment/dynamic_array.h"
#include "engine/segment/queue.h"

namespace veldra {

constexpr int kMaxPaths = 10;

class CNShortPath {
 public:
  // Sizes the per-vertex tables from the graph's extent. `rankCount` is N;
  // the segmenter always uses 1.
  explicit CNShortPath(const CDynamicArray& graph, unsigned rankCount = 1);
  // Without a graph: searches only through SearchEdges.
  explicit CNShortPath(unsigned rankCount);
  virtual ~CNShortPath();
  CNShortPath(const CNShortPath&) = delete;
  CNShortPath& operator=(const CNShortPath&) = delete;

  // Sizes the tables again from the graph's present extent and empties
  // them, keeping their storage, so that one object serves a graph that is
  // rebuilt sentence after sentence. The constructor does this once.
  void Reset();
  // Fills the best weights and predecessor lists. Always true.
  bool Search();

  // An edge from -> to of weight `weight`.
  struct Edge {
    unsigned from;
    unsigned to;
    double weight;
  };
  // Reset and Search over the graph of `vertexCount` vertices whose edges
  // are `edges`, listed column-first (by `to`, then by `from`): the same
  // weights, predecessors and order as over that graph in a column-first
  // CDynamicArray. `edges` is read during the call only.
  void SearchEdges(const std::vector<Edge>& edges, unsigned vertexCount);
  // Writes up to kMaxPaths paths into (*paths)[0..]: vertex numbers from 0
  // to the last vertex, ascending, followed by -1. Resizes *paths to
  // kMaxPaths buffers of at least vertexCount() + 1 entries, all -1 where no
  // path is written. *count receives the number of paths. Always true.
  bool CollectPaths(std::vector<std::vector<int>>* paths, int* count);
  // Enumerates the paths that end in rank `rank` of vertex `end` into
  // (*paths)[pathCount()...], adding to pathCount().
  void TracePaths(unsigned end, unsigned rank,
                  std::vector<std::vector<int>>* paths);

  int pathCount() const { return pathCount_; }
  unsigned rankCount() const { return rankCount_; }
  unsigned vertexCount() const { return vertexCount_; }
  // The k-th best distinct path weight into vertex v (1 <= v <
  // vertexCount()), or 10000 when there is none.
  double BestWeight(unsigned v, unsigned k) const {
    return bestWeights_[v * rankCount_ + k];
  }
  // Number of ranks of vertex v that hold a path weight.
  unsigned RankedCount(unsigned v) const { return ranked_[v]; }
  const CQueue& Predecessors(unsigned v, unsigned k) const {
    return predecessors_[v * rankCount_ + k];
  }

 private:
  // Sizes and empties the tables for `vertexCount` vertices.
  void ResetFor(unsigned vertexCount);
  // Search with one rank over column-first `edges` (the graph's cells or
  // a list of Edge) without the candidate list; false, the tables part
  // filled, for a NaN weight, which the general search takes.
  template <typename EdgeList>
  bool SearchOneRank(const EdgeList& edges);
  // The general search over column-first `edges`, from empty tables.
  void SearchRanks(const std::vector<Edge>& edges);
  CQueue& PredecessorQueue(unsigned v, unsigned k) {
    return predecessors_[v * rankCount_ + k];
  }

  int pathCount_ = 0;
  const CDynamicArray* graph_;  // null: SearchEdges only
  unsigned rankCount_;
  unsigned vertexCount_;
  // Indexed v * rankCount + k; the entries of vertex 0 are unused.
  std::vector<CQueue> predecessors_;  // may hold unused queues beyond
  std::vector<double> bestWeights_;
  // How many ranks of each vertex hold a weight. Reachability is kept apart
  // from the weights, so a path weight of 10000 or more (a long sentence of
  // rare words) is still a path.
  std::vector<unsigned> ranked_;
  // Search's working storage, kept between searches.
  std::vector<Edge> edges_;
  CQueue candidates_;
  std::vector<unsigned> ties_;  // SearchOneRank's lightest predecessors
  CQueue stack_;                // TracePaths' backtracking stack
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_SEGMENT_NSHORT_PATH_H_
