#include "engine/segment/nshort_path.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace veldra {

namespace {

// The two kinds of edge lists the search reads: a column-first graph's
// cells (row -> col) and CNShortPath::Edge.
unsigned EdgeFrom(const Cell& cell) { return cell.row; }
unsigned EdgeTo(const Cell& cell) { return cell.col; }
double EdgeWeight(const Cell& cell) { return cell.value; }
unsigned EdgeFrom(const CNShortPath::Edge& edge) { return edge.from; }
unsigned EdgeTo(const CNShortPath::Edge& edge) { return edge.to; }
double EdgeWeight(const CNShortPath::Edge& edge) { return edge.weight; }

}  // namespace

CNShortPath::CNShortPath(const CDynamicArray& graph, unsigned rankCount)
    : graph_(&graph), rankCount_(std::max(rankCount, 1u)), vertexCount_(0) {
  Reset();
}

CNShortPath::CNShortPath(unsigned rankCount)
    : graph_(nullptr), rankCount_(std::max(rankCount, 1u)), vertexCount_(0) {
  ResetFor(0);
}

void CNShortPath::Reset() {
  ResetFor(graph_ == nullptr
               ? 0
               : std::max(graph_->maxCol(), graph_->maxRow()) + 1);
}

void CNShortPath::ResetFor(unsigned vertexCount) {
  pathCount_ = 0;
  vertexCount_ = vertexCount;
  const std::size_t slots =
      static_cast<std::size_t>(vertexCount_) * rankCount_;
  if (predecessors_.size() < slots) predecessors_.resize(slots);
  for (std::size_t i = 0; i < slots; ++i) predecessors_[i].Clear();
  bestWeights_.assign(slots, kAbsentValue);
  ranked_.assign(vertexCount_, 0);
}

CNShortPath::~CNShortPath() = default;

bool CNShortPath::Search() {
  if (vertexCount_ <= 1 || graph_ == nullptr) return true;
  if (rankCount_ == 1 && !graph_->rowFirst() &&
      SearchOneRank(graph_->cells())) {
    return true;
  }
  // The edges into a vertex are one run of the column-first list, by
  // ascending row. A row-first graph is brought into that order first.
  std::vector<Edge>& edges = edges_;
  edges.clear();
  edges.reserve(graph_->size());
  for (const Cell& cell : graph_->cells()) {
    edges.push_back(Edge{cell.row, cell.col, cell.value});
  }
  if (graph_->rowFirst()) {
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
      return a.to < b.to || (a.to == b.to && a.from < b.from);
    });
  }
  SearchRanks(edges);
  return true;
}

void CNShortPath::SearchEdges(const std::vector<Edge>& edges,
                              unsigned vertexCount) {
  ResetFor(vertexCount);
  if (vertexCount_ <= 1) return;
  if (rankCount_ == 1 && SearchOneRank(edges)) return;
  SearchRanks(edges);
}

void CNShortPath::SearchRanks(const std::vector<Edge>& edges) {
  for (unsigned v = 0; v < vertexCount_; ++v) {
    PredecessorQueue(v, 0).Clear();
    bestWeights_[v] = kAbsentValue;
    ranked_[v] = 0;
  }
  CQueue& candidates = candidates_;
  std::size_t next = 0;
  for (unsigned v = 1; v < vertexCount_; ++v) {
    candidates.Clear();
    while (next < edges.size() && edges[next].to < v) ++next;
    for (; next < edges.size() && edges[next].to == v; ++next) {
      const Edge& edge = edges[next];
      const unsigned u = edge.from;
      // Only forward edges carry weights: a vertex's weights are final
      // before any later vertex reads them. Other edges are ignored.
      if (u >= v) continue;
      if (u == 0) {
        candidates.Push(0, 0, edge.weight);
        continue;
      }
      for (unsigned j = 0; j < rankCount_ && j < ranked_[u]; ++j) {
        candidates.Push(u, j, edge.weight + BestWeight(u, j));
      }
    }

    unsigned k = 0;
    unsigned from = 0;
    unsigned rank = 0;
    double weight = 0;
    while (candidates.Pop(&from, &rank, &weight)) {
      double* best = &bestWeights_[v * rankCount_];
      if (ranked_[v] == 0) {
        best[0] = weight;
        ranked_[v] = 1;
      } else if (weight > best[k]) {
        ++k;
        if (k == rankCount_) break;
        best[k] = weight;
        ranked_[v] = k + 1;
      }
      PredecessorQueue(v, k).Push(from, rank, 0);
    }
  }
}

template <typename EdgeList>
bool CNShortPath::SearchOneRank(const EdgeList& edges) {
  // One rank: a vertex keeps its lightest weight and every predecessor that
  // reaches it with exactly that weight. The candidate list would pop them
  // lightest first, the latest edge first among equals, and push each onto
  // the predecessor stack: so the stack lists them by ascending vertex, and
  // the best weight is the latest edge's among the equal ones.
  std::vector<unsigned>& ties = ties_;
  std::size_t next = 0;
  for (unsigned v = 1; v < vertexCount_; ++v) {
    while (next < edges.size() && EdgeTo(edges[next]) < v) ++next;
    ties.clear();
    double best = 0;
    for (; next < edges.size() && EdgeTo(edges[next]) == v; ++next) {
      const unsigned u = EdgeFrom(edges[next]);
      if (u >= v || (u > 0 && ranked_[u] == 0)) continue;
      const double weight = u == 0 ? EdgeWeight(edges[next])
                                   : EdgeWeight(edges[next]) + bestWeights_[u];
      // A NaN has no place in the order: the general search keeps the
      // list's own.
      if (std::isnan(weight)) return false;
      if (ties.empty() || weight < best) {
        ties.clear();
      } else if (weight > best) {
        continue;
      }
      best = weight;
      ties.push_back(u);
    }
    if (ties.empty()) continue;
    bestWeights_[v] = best;
    ranked_[v] = 1;
    CQueue& predecessors = PredecessorQueue(v, 0);
    for (auto u = ties.rbegin(); u != ties.rend(); ++u) {
      predecessors.Push(*u, 0, 0);
    }
  }
  return true;
}

bool CNShortPath::CollectPaths(std::vector<std::vector<int>>* paths,
                               int* count) {
  pathCount_ = 0;
  *count = 0;
  const std::size_t length = std::max<std::size_t>(vertexCount_ + 1, 3);
  paths->resize(kMaxPaths);
  for (std::vector<int>& path : *paths) path.assign(length, -1);

  if (vertexCount_ < 2) {
    (*paths)[0][0] = 0;
    (*paths)[0][1] = 1;
    *count = 1;
    return true;
  }
  const unsigned last = vertexCount_ - 1;
  for (unsigned j = 0; j < rankCount_ && j < ranked_[last]; ++j) {
    TracePaths(last, j, paths);
    *count = pathCount_;
    if (pathCount_ >= kMaxPaths) break;
  }
  return true;
}

void CNShortPath::TracePaths(unsigned end, unsigned rank,
                             std::vector<std::vector<int>>* paths) {
  if (pathCount_ >= kMaxPaths) return;
  if (end >= vertexCount_ || rank >= rankCount_) return;
  const std::size_t length = vertexCount_ + 1;
  for (std::vector<int>& path : *paths) {
    if (path.size() < length) path.resize(length, -1);
  }
  (*paths)[pathCount_][0] = -1;

  // The stack: its head is the pair nearest vertex 0.
  CQueue& stack = stack_;
  stack.Clear();
  stack.Push(end, rank, 0);
  unsigned vertex = end;
  unsigned current = rank;
  while (!stack.IsEmpty()) {
    // Extend along the first predecessor down to vertex 0.
    while (vertex > 0) {
      unsigned u = 0;
      unsigned j = 0;
      // Every traced rank holds a weight, so its queue is never empty; the
      // check only keeps a broken graph from looping.
      if (!PredecessorQueue(vertex, current).ReadFirst(&u, &j)) return;
      vertex = u;
      current = j;
      if (vertex > 0) stack.Push(vertex, current, 0);
    }
    // Emit: 0, then the stack from its head down, then -1.
    std::vector<int>& path = (*paths)[pathCount_];
    std::size_t n = 0;
    path[n++] = 0;
    for (std::size_t i = 0; i < stack.size(); ++i) {
      path[n++] = static_cast<int>(stack.At(i).vertex);
    }
    path[n] = -1;
    ++pathCount_;
    if (pathCount_ >= kMaxPaths) return;
    (*paths)[pathCount_][0] = -1;

    // Backtrack to the nearest pair with an unread predecessor.
    while (!stack.IsEmpty()) {
      const QueueEntry& top = stack.At(0);
      CQueue& queue = PredecessorQueue(top.vertex, top.rank);
      if (!queue.HasOneEntry() && !queue.IsExhausted()) break;
      unsigned u = 0;
      unsigned j = 0;
      stack.Pop(&u, &j);
    }
    if (!stack.IsEmpty()) {
      const QueueEntry& top = stack.At(0);
      unsigned u = 0;
      unsigned j = 0;
      PredecessorQueue(top.vertex, top.rank).ReadNext(&u, &j);
      vertex = u;
      current = j;
      if (vertex > 0) stack.Push(vertex, current, 0);
    }
  }
}

}  // namespace veldra
