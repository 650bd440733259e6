/*
 * Turns segmented sentences into candidate nets held in flat arrays, then learns the weights that
 * make the annotated path the cheapest one. AddNets comes first and may be repeated, each call
 * appending its cells to the same arrays and numbering lexical keys across all calls. Train then
 * works on those arrays: per net it sums feature weights into cell costs, decodes a target and a
 * guessed path, and shifts the weights where the two differ. It leaves the nets as they are, so
 * several settings can be trained on them one after another. The decoding buffers are overwritten
 * by every BestPath call.
 */
#include "tools/trainer/scorer_training.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <unordered_map>
#include <utility>

#include "engine/facade/segmenter.h"
#include "engine/tagging/path_scorer.h"
#include "engine/text/tag_handle.h"
#include "tools/trainer/sentences.h"
#include "tools/trainer/stopwatch.h"
#include "tools/trainer/word_view.h"

namespace veldra {

namespace {

// The order of the nets is shuffled between passes from this seed.
constexpr uint32_t kShuffleSeed = 19980131;

// Lexical weights smaller than this are left out of the model.
constexpr double kMinLexicalWeight = 1e-3;

// The stages whose nets the scorer learns from: every stage that changes
// the words, with the scorer's own features.
constexpr uint16_t kScorerStages = kAllStages & ~STAGE_TAGGER;

// The annotated words of a sentence as atom spans [first, last) of its
// atoms (the markers are atoms 0 and atomCount - 1), each worth one word; a
// word whose edges fall inside an atom has none. A person name written as
// surname and given name is also one span worth its words: the person
// recognizer's cell over it comes out as those words (result adjustment
// splits it). The out-of-vocabulary words are those of ordinary text (no
// punctuation, numbers, times or letters) that `vocabulary` lacks, as the
// evaluation counts them.
struct GoldSpans {
  // Spans are half-open atom ranges, the same form as the row and col of a cell, so a cell is
  // looked up without conversion.
  std::set<std::pair<int, int>> words;
  std::map<std::pair<int, int>, int> names;
  std::vector<std::pair<int, int>> oov;

  GoldSpans(const Sentence& s, const CSegGraph& graph,
            const CDictionary& vocabulary) {
    // Atom 0 is the begin marker and takes no text, so offset 0 belongs to atom 1. The end marker
    // gets the offset just past the text, which gives the last token a valid right edge. With
    // three atoms of 2 bytes the map is 0 to 1, 2 to 2, 4 to 3 and 6 to 4, and a first word of 4
    // bytes becomes the span [1, 3).
    std::unordered_map<std::size_t, int> atomAt;  // text offset -> atom
    std::size_t offset = 0;
    const int atomCount = static_cast<int>(graph.atomCount());
    for (int k = 1; k < atomCount; ++k) {
      atomAt[offset] = k;
      offset += static_cast<std::size_t>(graph.atomLength(k));
    }
    std::vector<int> edges;  // atom of every token edge, -1 inside an atom
    std::size_t at = 0;
    auto atom = [&](std::size_t o) {
      auto it = atomAt.find(o);
      return it == atomAt.end() ? -1 : it->second;
    };
    // Token i runs from edges[i] to edges[i + 1], so there is one edge more than there are tokens.
    edges.push_back(atom(0));
    for (int i = 0; i < s.count; ++i) {
      at += s.token(i).word.size();
      edges.push_back(atom(at));
    }
    for (int i = 0; i < s.count; ++i) {
      if (edges[i] >= 0 && edges[i + 1] >= 0) {
        words.emplace(edges[i], edges[i + 1]);
        if (IsOutOfVocabulary(s.token(i), vocabulary)) {
          oov.emplace_back(edges[i], edges[i + 1]);
        }
      }
      // The run of nr tokens is taken as far as it goes from every start. Three in a row give a
      // span worth 3 from the first and one worth 2 from the second, but none for the first two
      // alone. A single nr token is already covered by `words`.
      int j = i;
      while (j < s.count && s.token(j).tag == kTagNr) ++j;
      if (j - i >= 2 && edges[i] >= 0 && edges[j] >= 0) {
        names[{edges[i], edges[j]}] = j - i;
      }
    }
  }

  // The annotated words a cell stands for.
  int Credit(const Cell& cell) const {
    const std::pair<int, int> span(static_cast<int>(cell.row),
                                   static_cast<int>(cell.col));
    // An exact word span is worth 1 whatever the tag of the cell; only a person cell can stand for
    // several words.
    if (words.count(span) > 0) return 1;
    if (cell.tag != kTagPersonClass) return 0;
    auto it = names.find(span);
    return it == names.end() ? 0 : it->second;
  }

  // Whether a cell overlaps an out-of-vocabulary annotated word.
  bool OverlapsOov(const Cell& cell) const {
    const int first = static_cast<int>(cell.row);
    const int last = static_cast<int>(cell.col);
    for (const auto& [a, b] : oov) {
      // Half-open ranges that merely touch do not overlap: [2, 4) meets [3, 5) but not [4, 6).
      if (first < b && a < last) return true;
    }
    return false;
  }

  static bool IsOutOfVocabulary(const CorpusToken& token,
                                const CDictionary& vocabulary) {
    if (token.tag == kTagW ||
        ClassifyText(token.word) != WordClass::kPlain) {
      return false;
    }
    // A word of kMaxWordBytes or more counts as out of vocabulary without a lookup.
    return token.word.size() >= static_cast<std::size_t>(kMaxWordBytes) ||
           !vocabulary.ContainsWordOf(token.word, -1);
  }
};

}  // namespace

void CScorerTrainer::AddNets(
    const ModelPtr& model,
    const std::vector<const CorpusParagraph*>& paragraphs) {
  CSegmenter segmenter(model, kScorerStages);
  auto builder = std::make_unique<CSegment>();
  builder->set_bigramTable(model->bigramTable());
  CDynamicArray graph(false);
  std::vector<Sentence> lines;
  for (const CorpusParagraph* p : paragraphs) {
    lines.clear();
    SplitSentences(*p, SentenceSplit::kLine, &lines);
    for (const Sentence& s : lines) {
      if (s.count == 0) continue;
      const std::string text = s.Text();
      if (text.size() > static_cast<std::size_t>(kMaxChunkBytes) ||
          !segmenter.SegmentSentence(text.c_str())) {
        continue;
      }
      const CSegGraph& atoms = segmenter.core().segGraph;
      const CDynamicArray& net = atoms.wordNet();
      const PathFeatureScratch& features = segmenter.pathFeatures();
      const std::vector<Cell>& cells = net.cells();
      const int atomCount = static_cast<int>(atoms.atomCount());
      // Only complete nets are kept. BestPath takes the first cell as its source and the last as
      // its sink, so these must touch atom 0 and the end of the atoms. The feature ranges need one
      // entry more than there are cells, because the loop below reads entry k + 1 for the last
      // cell too.
      if (atoms.truncated() || cells.size() < 2 ||
          features.first.size() != cells.size() + 1 ||
          features.firstKey.size() != cells.size() + 1 || cells[0].row != 0 ||
          static_cast<int>(cells.back().col) != atomCount) {
        continue;
      }
      const GoldSpans spans(s, atoms, model->coreDict());
      builder->BuildBigramGraph(model->bigramDict(), model->coreDict(), net,
                                &graph, kSmoothFactor, nullptr);
      // The graph is column-first: the edges into each cell are one run.
      const std::vector<Cell>& graphEdges = graph.cells();
      Net n;
      n.firstCell = gold_.size();
      n.cells = static_cast<int>(cells.size());
      std::size_t e = 0;
      long goldCells = 0;
      for (std::size_t k = 0; k < cells.size(); ++k) {
        const Cell& c = cells[k];
        // Markers get credit 1 so that AugmentCosts never makes them cheaper; RightWords takes
        // these two off again.
        const bool marker = c.row == 0 || static_cast<int>(c.col) == atomCount;
        const int credit = marker ? 1 : spans.Credit(c);
        if (!marker) goldCells += credit;
        gold_.push_back(static_cast<uint8_t>(credit));
        overOov_.push_back(credit == 0 && spans.OverlapsOov(c) ? 1 : 0);
        // The start is stored before the edges are added, so the range of a cell ends at the start
        // stored for the next one. `e` only moves forward over the column-ordered edges, which
        // makes this one linear merge per net.
        edgeStart_.push_back(edges_.size());
        while (e < graphEdges.size() && graphEdges[e].col < k) ++e;
        for (; e < graphEdges.size() && graphEdges[e].col == k; ++e) {
          edges_.push_back({static_cast<int>(graphEdges[e].row),
                            static_cast<float>(graphEdges[e].value)});
        }
        featureStart_.push_back(features_.size());
        for (int f = features.first[k]; f < features.first[k + 1]; ++f) {
          features_.push_back({features.features[f].index,
                               static_cast<float>(features.features[f].value)});
        }
        for (int i = features.firstKey[k]; i < features.firstKey[k + 1]; ++i) {
          const uint64_t key = features.keys[i];
          // A key met before keeps its number, in later nets and later AddNets calls too, so all
          // its cells share one weight. A new key takes the current size of keys_: the third one
          // met gets number 2 and feature index kPathWeights + 2.
          auto [it, added] =
              keyIndex_.emplace(key, static_cast<int>(keys_.size()));
          if (added) {
            keys_.push_back(key);
            keyCells_.push_back(0);
          }
          ++keyCells_[it->second];
          features_.push_back({kPathWeights + it->second, 1.0f});
        }
      }
      if (goldCells == s.count) ++reachable_;
      goldWords_ += s.count;
      nets_.push_back(n);
    }
  }
  // All four per-cell arrays grow by one entry here, which belongs to no net. They must stay
  // equally long, since gold_.size() gives the firstCell that indexes every one of them.
  edgeStart_.push_back(edges_.size());
  featureStart_.push_back(features_.size());
  // The sentinels above close the last net; the next AddNets continues
  // after them, so every cell's ranges end where the next entry starts.
  gold_.push_back(0);
  overOov_.push_back(0);
}

// One pass in cell order is enough because edges lead only from earlier cells to later ones, and
// it also copes with the negative costs that margins can produce. Without `gold` every reached
// cell has a count of 0, so cost alone decides. The path comes out from end to begin, and is empty
// when the end marker is unreached.
void CScorerTrainer::BestPath(const Net& net, const std::vector<double>& costs,
                              bool gold, std::vector<int>* path) {
  const int n = net.cells;
  const std::size_t base = net.firstCell;
  best_.assign(n, std::numeric_limits<double>::infinity());
  good_.assign(n, -1);  // annotated words on the best path; -1 unreached
  back_.assign(n, -1);
  best_[0] = 0;
  good_[0] = 0;
  for (int b = 1; b < n; ++b) {
    const int own = gold ? gold_[base + b] : 0;
    for (std::size_t e = edgeStart_[base + b]; e < edgeStart_[base + b + 1];
         ++e) {
      const int a = edges_[e].from;
      if (a >= b || good_[a] < 0) continue;
      // A cell's own cost is paid on leaving it. That of the end marker is never added, which
      // changes no choice since every complete path ends there.
      const double cost = best_[a] + edges_[e].weight + costs[a];
      const int g = good_[a] + own;
      // Word count outranks cost: with `gold`, 5 annotated words at cost 40 beat 4 at cost 10. On
      // a full tie the earlier edge stays, which keeps the result repeatable.
      if (g > good_[b] || (g == good_[b] && cost < best_[b])) {
        good_[b] = g;
        best_[b] = cost;
        back_[b] = a;
      }
    }
  }
  path->clear();
  for (int c = n - 1; c >= 0 && good_[n - 1] >= 0; c = back_[c]) {
    path->push_back(c);
    if (c == 0) break;
  }
}

void CScorerTrainer::CellCosts(const Net& net,
                               const std::vector<double>& weights,
                               std::vector<double>* costs) const {
  costs->resize(net.cells);
  for (int c = 0; c < net.cells; ++c) {
    const std::size_t k = net.firstCell + static_cast<std::size_t>(c);
    double cost = 0;
    for (std::size_t f = featureStart_[k]; f < featureStart_[k + 1]; ++f) {
      cost += weights[features_[f].index] * features_[f].value;
    }
    (*costs)[c] = cost;
  }
}

void CScorerTrainer::AugmentCosts(const Net& net, const ScorerOptions& options,
                                  std::vector<double>* costs) const {
  if (options.wrongCost == 0 && options.oovCost == 0) return;
  for (int c = 0; c < net.cells; ++c) {
    const std::size_t k = net.firstCell + static_cast<std::size_t>(c);
    if (gold_[k] != 0) continue;
    (*costs)[c] -= options.wrongCost + (overOov_[k] ? options.oovCost : 0);
  }
}

long CScorerTrainer::RightWords(const std::vector<double>& weights) {
  std::vector<double> costs;
  std::vector<int> path;
  long right = 0;
  for (const Net& net : nets_) {
    CellCosts(net, weights, &costs);
    BestPath(net, costs, false, &path);
    for (int c : path) right += gold_[net.firstCell + c];
    right -= 2;  // the markers
  }
  return right;
}

bool CScorerTrainer::Train(const ScorerOptions& options,
                           const std::string& path, ScorerStats* stats,
                           std::string* error) {
  Stopwatch timer;
  const double rate = options.rate;
  // Training starts from the weights of the joint decision; lexical weights start at 0.
  std::vector<double> weights = JointPathWeights(JointSettings());
  weights.resize(kPathWeights + keys_.size(), 0);
  const long rightBefore = stats != nullptr ? RightWords(weights) : 0;
  // The step of every weight relative to `rate`: 0 for a lexical key left
  // out.
  std::vector<double> steps(weights.size(), 1);
  // Dividing by `rate` cancels the factor that `update` applies, so a lexical weight moves by
  // lexicalRate itself: 0.1 / 0.003 * 0.003 = 0.1. `rate` must therefore not be 0.
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    steps[kPathWeights + i] = keyCells_[i] >= options.minKeyCells
                                  ? options.lexicalRate / rate
                                  : 0;
  }
  std::vector<double> totals(weights.size(), 0);
  std::vector<std::size_t> order(nets_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Seeded anew in each call, so every setting trained on the same nets sees them in the same
  // order.
  std::mt19937 random(kShuffleSeed);
  std::vector<double> costs;
  std::vector<int> guess, target;
  long clock = 1;
  long updates = 0;
  long cells = 0;
  for (const Net& net : nets_) cells += net.cells;
  auto update = [&](const Net& net, const std::vector<int>& cellsOnPath,
                    double step) {
    for (int c : cellsOnPath) {
      const std::size_t k = net.firstCell + static_cast<std::size_t>(c);
      for (std::size_t f = featureStart_[k]; f < featureStart_[k + 1]; ++f) {
        const double d =
            step * steps[features_[f].index] * features_[f].value;
        weights[features_[f].index] += d;
        totals[features_[f].index] += d * static_cast<double>(clock);
      }
    }
  };
  for (int epoch = 0; epoch < options.epochs; ++epoch) {
    for (std::size_t i = order.size(); i > 1; --i) {
      // Shuffled by hand because the standard fixes the output of mt19937 but not the algorithm of
      // std::shuffle, whose order may differ between libraries.
      std::swap(order[i - 1], order[random() % i]);
    }
    updates = 0;
    for (std::size_t i : order) {
      const Net& net = nets_[i];
      CellCosts(net, weights, &costs);
      BestPath(net, costs, true, &target);
      // The margins go in only after the target is decoded, so they bear on the guess alone and
      // the target is chosen by true costs.
      AugmentCosts(net, options, &costs);
      BestPath(net, costs, false, &guess);
      // Cells on both paths are raised and lowered by the same amount, so only the cells where the
      // paths differ have an effect. Two empty paths compare equal and change nothing.
      if (guess != target) {
        // Costs: the guessed path's cells dearer, the target's cheaper.
        update(net, guess, rate);
        update(net, target, -rate);
        ++updates;
      }
      // Counts every net, updated or not, since the average below weighs each update by how long
      // it was in force.
      ++clock;
    }
  }
  // Gives the average of the weights over all steps without storing them. With 4 nets and one pass
  // the clock ends at 5: a change d made at the first net keeps d - d * 1 / 5 = 0.8 d, one made at
  // the last keeps 0.2 d. The starting weights are not in `totals` and stay whole.
  for (std::size_t i = 0; i < weights.size(); ++i) {
    weights[i] -= totals[i] / static_cast<double>(clock);
  }
  std::vector<std::pair<uint64_t, double>> lexical;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const double w = weights[kPathWeights + i];
    // Keys with too few cells had a step of 0, so their weight is still 0 and they drop out here.
    if (std::fabs(w) >= kMinLexicalWeight) lexical.emplace_back(keys_[i], w);
  }
  std::sort(lexical.begin(), lexical.end());
  if (!CPathScorer::Write(weights, path, error, lexical)) return false;
  if (stats != nullptr) {
    stats->sentences = static_cast<long>(nets_.size());
    stats->cells = cells;
    stats->reachable = reachable_;
    stats->lastPassUpdates = updates;
    stats->rightBefore = rightBefore;
    // Decoded with the averaged weights in full, including the small lexical ones left out of the
    // written model.
    stats->rightAfter = RightWords(weights);
    stats->goldWords = goldWords_;
    stats->lexicalKeys = static_cast<long>(keys_.size());
    stats->lexicalKept = static_cast<long>(lexical.size());
    stats->seconds = timer.Seconds();
  }
  return true;
}

}  // namespace veldra
