#include "engine/segment/nshort_path.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/segment/queue.h"
#include "gtest/gtest.h"

namespace veldra {
namespace {

using Path = std::vector<int>;

struct Edge {
  int from;
  int to;
  double weight;
};

CDynamicArray Graph(const std::vector<Edge>& edges) {
  CDynamicArray graph(false);
  for (const Edge& e : edges) graph.SetCell(e.from, e.to, e.weight, 0, nullptr);
  return graph;
}

// The first n path buffers without their -1 terminators.
std::vector<Path> Trimmed(const std::vector<std::vector<int>>& buffers, int n) {
  std::vector<Path> out;
  for (int i = 0; i < n; ++i) {
    Path path;
    for (std::size_t j = 0; j < buffers[i].size() && buffers[i][j] != -1; ++j) {
      path.push_back(buffers[i][j]);
    }
    out.push_back(path);
  }
  return out;
}

// Runs the search and returns the paths (without their -1 terminators).
std::vector<Path> Paths(const CDynamicArray& graph, unsigned ranks = 1,
                        int* count = nullptr) {
  CNShortPath search(graph, ranks);
  EXPECT_TRUE(search.Search());
  std::vector<std::vector<int>> buffers;
  int n = -1;
  EXPECT_TRUE(search.CollectPaths(&buffers, &n));
  if (count != nullptr) *count = n;
  EXPECT_EQ(buffers.size(), static_cast<std::size_t>(kMaxPaths));
  // Buffers past the last path stay empty.
  for (int i = std::max(n, 0); i < kMaxPaths; ++i) EXPECT_EQ(buffers[i][0], -1);
  return Trimmed(buffers, n);
}

TEST(QueueTest, KeepsAscendingWeightsWithTheNewestFirstAmongEquals) {
  CQueue queue;
  queue.Push(1, 0, 2.0);
  queue.Push(2, 0, 1.0);
  queue.Push(3, 0, 2.0);
  queue.Push(4, 0, 1.0);
  queue.Push(5, 0, 3.0);
  std::vector<unsigned> order;
  unsigned vertex = 0;
  unsigned rank = 0;
  double weight = 0;
  while (queue.Pop(&vertex, &rank, &weight)) order.push_back(vertex);
  EXPECT_EQ(order, (std::vector<unsigned>{4, 2, 3, 1, 5}));
  EXPECT_FALSE(queue.Pop(&vertex, &rank, &weight));
}

// Zero weights push onto the head as a stack does; a negative or positive
// weight among them still finds its place by weight.
TEST(QueueTest, StackPushesKeepTheOrderAmongOtherWeights) {
  CQueue queue;
  queue.Push(1, 0, 0);
  queue.Push(2, 0, 0);
  queue.Push(3, 0, -1);
  queue.Push(4, 0, 0);
  queue.Push(5, 0, 2);
  queue.Push(6, 0, -0.0);
  queue.Push(7, 0, -2);
  std::vector<unsigned> order;
  unsigned vertex = 0;
  unsigned rank = 0;
  while (queue.Pop(&vertex, &rank)) order.push_back(vertex);
  EXPECT_EQ(order, (std::vector<unsigned>{7, 3, 6, 4, 2, 1, 5}));
  queue.Clear();
  queue.Push(1, 0, 3);
  queue.Push(2, 0, 0);
  queue.Push(3, 0, 0);
  order.clear();
  while (queue.Pop(&vertex, &rank)) order.push_back(vertex);
  EXPECT_EQ(order, (std::vector<unsigned>{3, 2, 1}));
}

TEST(QueueTest, CursorReadsWithoutRemoving) {
  CQueue queue;
  unsigned vertex = 9;
  unsigned rank = 9;
  EXPECT_FALSE(queue.ReadFirst(&vertex, &rank));
  EXPECT_TRUE(queue.IsExhausted());
  queue.Push(1, 0);
  queue.Push(2, 1);  // all weights 0: a stack
  ASSERT_TRUE(queue.ReadFirst(&vertex, &rank));
  EXPECT_EQ(vertex, 2u);
  EXPECT_EQ(rank, 1u);
  EXPECT_FALSE(queue.IsExhausted());
  EXPECT_FALSE(queue.HasOneEntry());
  ASSERT_TRUE(queue.ReadNext(&vertex, &rank));
  EXPECT_EQ(vertex, 1u);
  EXPECT_TRUE(queue.IsExhausted());
  EXPECT_FALSE(queue.ReadNext(&vertex, &rank));
  EXPECT_EQ(queue.size(), 2u);
}

TEST(NShortPathTest, SmallGraphs) {
  int count = 0;
  // A chain.
  EXPECT_EQ(Paths(Graph({{0, 1, 1}, {1, 2, 1}}), 1, &count),
            (std::vector<Path>{{0, 1, 2}}));
  EXPECT_EQ(count, 1);
  // Two equal routes: the smaller predecessor first.
  EXPECT_EQ(Paths(Graph({{0, 1, 1}, {0, 2, 1}, {1, 3, 1}, {2, 3, 1}})),
            (std::vector<Path>{{0, 1, 3}, {0, 2, 3}}));
  // No edges at all: the path 0, 1.
  CDynamicArray empty(false);
  EXPECT_EQ(Paths(empty, 1, &count), (std::vector<Path>{{0, 1}}));
  EXPECT_EQ(count, 1);
  // The last vertex is unreachable: no path.
  EXPECT_TRUE(Paths(Graph({{0, 1, 1}, {2, 3, 1}}), 1, &count).empty());
  EXPECT_EQ(count, 0);
}

TEST(NShortPathTest, WeightsThatDifferInTheLastBitAreNotTied) {
  const double w = 0.7;
  const double heavier = std::nextafter(w, 1.0);
  EXPECT_EQ(Paths(Graph({{0, 1, 1}, {0, 2, 1}, {1, 3, heavier}, {2, 3, w}})),
            (std::vector<Path>{{0, 2, 3}}));
}

TEST(NShortPathTest, TwelveTiedRoutesGiveTen) {
  std::vector<Edge> edges;
  for (int v = 1; v <= 12; ++v) {
    edges.push_back({0, v, 1});
    edges.push_back({v, 13, 1});
  }
  int count = 0;
  std::vector<Path> paths = Paths(Graph(edges), 1, &count);
  EXPECT_EQ(count, 10);
  ASSERT_EQ(paths.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(paths[i], (Path{0, i + 1, 13}));
}

// A path weighing more than 10000 (a long sentence of rare words) is still
// a path.
TEST(NShortPathTest, HeavyPathsAreFound) {
  std::vector<Edge> edges;
  for (int v = 0; v < 1500; ++v) edges.push_back({v, v + 1, 14.5});
  int count = 0;
  std::vector<Path> paths = Paths(Graph(edges), 1, &count);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].size(), 1501u);
}

// Backward edges and self-loops carry no weight; they cannot loop the trace.
TEST(NShortPathTest, EdgesThatDoNotGoForwardAreIgnored) {
  EXPECT_EQ(Paths(Graph({{0, 1, 1}, {1, 1, 0}, {2, 1, 0}, {1, 2, 1}})),
            (std::vector<Path>{{0, 1, 2}}));
}

// A weight that is no number (a cost gone wrong upstream) keeps the order
// the candidate lists give it: pushed first, it stays at the head, the
// vertex's best weight is NaN, and the route after it ties with it.
TEST(NShortPathTest, ANaNWeightKeepsTheListOrder) {
  const double nan = std::nan("");
  for (const unsigned ranks : {1u, 2u}) {
    EXPECT_EQ(Paths(Graph({{0, 1, 1}, {0, 2, 1}, {1, 3, nan}, {2, 3, 1}}),
                    ranks),
              (std::vector<Path>{{0, 2, 3}, {0, 1, 3}}))
        << ranks;
    CDynamicArray graph = Graph({{0, 1, 1}, {0, 2, 1}, {1, 3, nan}, {2, 3, 1}});
    CNShortPath search(graph, ranks);
    search.Search();
    EXPECT_TRUE(std::isnan(search.BestWeight(3, 0)));
    EXPECT_EQ(search.BestWeight(2, 0), 1);
  }
}

// The paths of the last search, without their -1 terminators.
std::vector<Path> Collected(CNShortPath* search) {
  std::vector<std::vector<int>> buffers;
  int n = -1;
  search->CollectPaths(&buffers, &n);
  return Trimmed(buffers, n);
}

// A graph given as a list of edges is searched as the same graph in a
// column-first array: weights, ties, order, a NaN's fallback to the general
// search, and one object reused across graphs of different sizes.
TEST(NShortPathTest, SearchEdgesAgreesWithTheArraysSearch) {
  std::mt19937 random(20261218);
  const double nan = std::nan("");
  for (const unsigned ranks : {1u, 2u}) {
    CNShortPath listed(ranks);
    listed.SearchEdges({}, 1);
    EXPECT_EQ(Collected(&listed), (std::vector<Path>{{0, 1}}));
    for (int round = 0; round < 400; ++round) {
      const int vertexCount = 2 + static_cast<int>(random() % 9);
      std::vector<CNShortPath::Edge> edges;
      std::vector<Edge> cells;
      for (int v = 1; v < vertexCount; ++v) {
        for (int u = 0; u < v; ++u) {
          if (random() % 3 == 0 && u + 1 != v) continue;
          const double weight = round % 10 == 0 && random() % 4 == 0
                                    ? nan
                                    : 0.25 * static_cast<int>(random() % 9);
          edges.push_back({static_cast<unsigned>(u),
                           static_cast<unsigned>(v), weight});
          cells.push_back({u, v, weight});
        }
      }
      const CDynamicArray graph = Graph(cells);
      CNShortPath search(graph, ranks);
      search.Search();
      listed.SearchEdges(edges, static_cast<unsigned>(vertexCount));
      ASSERT_EQ(listed.vertexCount(), search.vertexCount());
      for (int v = 1; v < vertexCount; ++v) {
        for (unsigned k = 0; k < ranks; ++k) {
          const double want = search.BestWeight(v, k);
          const double got = listed.BestWeight(v, k);
          ASSERT_TRUE(want == got || (std::isnan(want) && std::isnan(got)))
              << "round " << round << " vertex " << v << " rank " << k;
        }
        ASSERT_EQ(listed.RankedCount(v), search.RankedCount(v));
      }
      ASSERT_EQ(Collected(&listed), Collected(&search))
          << "round " << round << " ranks " << ranks;
    }
  }
}

// ---- Differential test against a brute-force enumeration ----

struct BruteForce {
  std::vector<Path> paths;         // in the expected output order
  std::vector<double> bestWeight;  // per vertex, rank 0 (10000 if none)
};

// Every path from 0 to the last vertex, weights summed along the path in
// the search's order. With N ranks, a path comes out when its weight at
// every vertex is among that vertex's N best distinct weights; paths are
// ordered by their (vertex, rank) sequence read from the end, and at most
// ten are kept.
BruteForce Enumerate(int vertexCount, const std::vector<Edge>& edges,
                     unsigned ranks) {
  std::vector<std::vector<std::pair<int, double>>> out(vertexCount);
  for (const Edge& e : edges) out[e.from].push_back({e.to, e.weight});
  // All paths from 0 with their prefix weights.
  std::vector<std::pair<Path, std::vector<double>>> all;
  std::vector<std::pair<Path, std::vector<double>>> stack = {{{0}, {0.0}}};
  while (!stack.empty()) {
    auto [path, weights] = stack.back();
    stack.pop_back();
    all.push_back({path, weights});
    for (auto [to, w] : out[path.back()]) {
      Path p = path;
      std::vector<double> ws = weights;
      p.push_back(to);
      ws.push_back(path.size() == 1 ? w : w + weights.back());
      stack.push_back({p, ws});
    }
  }
  // Distinct weights into each vertex, ascending.
  std::vector<std::set<double>> distinct(vertexCount);
  for (auto& [path, weights] : all) {
    if (path.size() > 1) distinct[path.back()].insert(weights.back());
  }
  auto rankOf = [&](int v, double w) {
    return static_cast<unsigned>(
        std::distance(distinct[v].begin(), distinct[v].find(w)));
  };
  BruteForce result;
  result.bestWeight.assign(vertexCount, 10000);
  for (int v = 1; v < vertexCount; ++v) {
    if (!distinct[v].empty()) result.bestWeight[v] = *distinct[v].begin();
  }
  const int last = vertexCount - 1;
  std::vector<std::pair<std::vector<std::pair<int, unsigned>>, Path>> keyed;
  for (auto& [path, weights] : all) {
    if (path.back() != last || path.size() < 2) continue;
    std::vector<std::pair<int, unsigned>> key;
    bool ranked = true;
    for (std::size_t i = path.size(); i-- > 1;) {
      unsigned r = rankOf(path[i], weights[i]);
      ranked = ranked && r < ranks;
      key.push_back({path[i], r});
    }
    if (ranked) keyed.push_back({key, path});
  }
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t i = 0; i < keyed.size() && i < 10; ++i) {
    result.paths.push_back(keyed[i].second);
  }
  return result;
}

TEST(NShortPathTest, AgreesWithBruteForceOnRandomGraphs) {
  std::mt19937 random(20240601);
  int tiedCases = 0;
  int cappedCases = 0;
  for (int round = 0; round < 1500; ++round) {
    const unsigned ranks = 1 + (round / 3) % 3;
    std::vector<Edge> edges;
    int vertexCount = 0;
    if (round % 3 == 0) {
      // Layers of up to three vertices joined layer to layer with weights
      // 1 and 2: many routes tie, often more than ten.
      std::vector<std::vector<int>> layers = {{0}};
      const int depth = 2 + static_cast<int>(random() % 4);
      vertexCount = 1;
      for (int l = 0; l < depth; ++l) {
        layers.emplace_back();
        const int width = 1 + static_cast<int>(random() % 3);
        for (int w = 0; w < width; ++w) layers.back().push_back(vertexCount++);
      }
      layers.push_back({vertexCount++});
      for (std::size_t l = 0; l + 1 < layers.size(); ++l) {
        for (int u : layers[l]) {
          for (int v : layers[l + 1]) {
            if (random() % 6 != 0) {
              edges.push_back({u, v, random() % 5 == 0 ? 2.0 : 1.0});
            }
          }
        }
      }
    } else {
      // Any forward edges; quarter steps keep every sum exact, so ties are
      // real.
      vertexCount = 2 + static_cast<int>(random() % 9);
      const int density = 2 + static_cast<int>(random() % 5);
      for (int u = 0; u < vertexCount; ++u) {
        for (int v = u + 1; v < vertexCount; ++v) {
          if (static_cast<int>(random() % 8) < density) {
            edges.push_back({u, v, 0.25 * static_cast<int>(random() % 9)});
          }
        }
      }
    }
    // The last vertex must be the graph's extent.
    if (std::none_of(edges.begin(), edges.end(), [&](auto& e) {
          return e.to == vertexCount - 1;
        })) {
      edges.push_back({static_cast<int>(random() % (vertexCount - 1)),
                       vertexCount - 1, 1.0});
    }
    CDynamicArray graph = Graph(edges);
    BruteForce expected = Enumerate(vertexCount, edges, ranks);

    CNShortPath search(graph, ranks);
    ASSERT_EQ(search.vertexCount(), static_cast<unsigned>(vertexCount));
    search.Search();
    for (int v = 1; v < vertexCount; ++v) {
      ASSERT_EQ(search.BestWeight(v, 0), expected.bestWeight[v])
          << "round " << round << " vertex " << v;
    }
    int count = -1;
    std::vector<std::vector<int>> buffers;
    search.CollectPaths(&buffers, &count);
    std::vector<Path> got;
    for (int i = 0; i < count; ++i) {
      Path p;
      for (int x : buffers[i]) {
        if (x == -1) break;
        p.push_back(x);
      }
      got.push_back(p);
    }
    ASSERT_EQ(got, expected.paths) << "round " << round << " ranks " << ranks;
    if (expected.paths.size() > 1) ++tiedCases;
    if (expected.paths.size() == 10) ++cappedCases;
  }
  // The generator must exercise ties and the cap, not just single paths.
  EXPECT_GT(tiedCases, 100);
  EXPECT_GT(cappedCases, 10);
}

}  // namespace
}  // namespace veldra
