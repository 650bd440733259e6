/*
 * Flattens tagged sentences into arrays of word facts and gold tag indices, then passes over them
 * repeatedly, guessing each word's tag and moving weights wherever the guess is wrong. FeatureIds
 * turns 64-bit feature keys into dense ids, and Perceptron uses these as row numbers for its
 * weights per tag. A clock that advances once per word links the training loop to the lazy
 * averaging, so it must never run backwards. After the last pass the weights are averaged, scaled
 * to int16, thinned out and written.
 */
#include "tools/trainer/pos_training.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>

#include "engine/tagging/pos_features.h"
#include "engine/tagging/pos_tagger.h"
#include "tools/trainer/stopwatch.h"

namespace veldra {

namespace {

// Weights are quantized into int16 with the largest at this magnitude.
constexpr double kQuantizedMax = 32000;
// The order of the sentences is shuffled between passes from this seed.
constexpr uint32_t kShuffleSeed = 19980101;

// One weight while training, averaged lazily: `total` is its sum over the
// clock up to `stamp`.
struct TrainWeight {
  // An index into the sorted tag table, not the tag value itself.
  uint16_t tag = 0;
  int32_t value = 0;
  int64_t total = 0;
  // The clock at which `value` last changed; `total` lacks the time since then until Add or
  // Average accounts for it.
  int64_t stamp = 0;
};

// Feature keys to dense ids: open addressing, grown at half full.
class FeatureIds {
 public:
  // The size must stay a power of two, because probing wraps with size - 1 as a mask.
  FeatureIds() : keys_(1 << 16), ids_(1 << 16, 0) {}
  // The id of `key`, or -1.
  int Find(uint64_t key) const {
    // The search ends because Insert keeps at least half of the slots empty, so every probe run
    // meets an empty one.
    for (size_t i = Slot(key);; i = (i + 1) & (ids_.size() - 1)) {
      if (ids_[i] == 0) return -1;
      if (keys_[i] == key) return static_cast<int>(ids_[i] - 1);
    }
  }
  int Insert(uint64_t key) {
    const int found = Find(key);
    if (found >= 0) return found;
    // With 65536 slots the 32769th key triggers the growth. This has to come before Slot, whose
    // mask depends on the table size.
    if (2 * (count_ + 1) > ids_.size()) Grow();
    size_t i = Slot(key);
    while (ids_[i] != 0) i = (i + 1) & (ids_.size() - 1);
    keys_[i] = key;
    // Ids follow insertion order without gaps: the first key stores 1 and returns 0.
    ids_[i] = static_cast<uint32_t>(++count_);
    return static_cast<int>(count_ - 1);
  }
  // (key, id) of every feature.
  std::vector<std::pair<uint64_t, int>> All() const {
    std::vector<std::pair<uint64_t, int>> out;
    for (size_t i = 0; i < ids_.size(); ++i) {
      if (ids_[i] != 0) out.emplace_back(keys_[i], static_cast<int>(ids_[i] - 1));
    }
    return out;
  }

 private:
  size_t Slot(uint64_t key) const {
    // The low bits of the product depend only on the low bits of the key, so the shift brings down
    // better mixed ones.
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) &
           (ids_.size() - 1);
  }
  void Grow() {
    std::vector<uint64_t> keys(keys_.size() * 2);
    std::vector<uint32_t> ids(ids_.size() * 2, 0);
    // After the swaps the locals hold the old table and the members the larger empty one, so Slot
    // already uses the new mask.
    keys.swap(keys_);
    ids.swap(ids_);
    for (size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] == 0) continue;
      size_t j = Slot(keys[i]);
      while (ids_[j] != 0) j = (j + 1) & (ids_.size() - 1);
      // Old keys are distinct, so no comparison is needed, and ids move unchanged, which keeps the
      // rows of Perceptron valid.
      keys_[j] = keys[i];
      ids_[j] = ids[i];
    }
  }

  std::vector<uint64_t> keys_;
  std::vector<uint32_t> ids_;  // id + 1; 0 empty
  size_t count_ = 0;
};

// Holds one row of weights per feature id, listing just the tags an update has touched.
class Perceptron {
 public:
  // `scores` must already have one element per tag. Features not learned yet add nothing and are
  // not inserted.
  void Score(const uint64_t* keys, int count, std::vector<int32_t>* scores) const {
    std::fill(scores->begin(), scores->end(), 0);
    for (int f = 0; f < count; ++f) {
      const int id = ids_.Find(keys[f]);
      if (id < 0) continue;
      for (const TrainWeight& w : weights_[id]) (*scores)[w.tag] += w.value;
    }
  }

  void Update(const uint64_t* keys, int count, int gold, int guess, long clock) {
    for (int f = 0; f < count; ++f) {
      const int id = ids_.Insert(keys[f]);
      // A new id equals the current row count, so appending one row keeps ids and rows in step.
      if (id == static_cast<int>(weights_.size())) weights_.emplace_back();
      Add(&weights_[id], gold, 1, clock);
      Add(&weights_[id], guess, -1, clock);
    }
  }

  // The averaged, quantized model; weights below minWeight left out.
  CPosTagger::Weights Averaged(long clock, int minWeight) const {
    // The tiny start value keeps the division below defined when there are no weights or all
    // averages are zero.
    double largest = 1e-9;
    for (const auto& row : weights_) {
      for (const TrainWeight& w : row) {
        largest = std::max(largest, std::fabs(Average(w, clock)));
      }
    }
    CPosTagger::Weights out;
    // If the largest average is 8, the scale is 4000; an average of 0.1 becomes 400 and falls
    // below the default minWeight of 800.
    out.scale = kQuantizedMax / largest;
    std::vector<std::pair<uint64_t, int>> features = ids_.All();
    std::sort(features.begin(), features.end());
    std::vector<PosWeight> row;
    for (const auto& [key, id] : features) {
      row.clear();
      for (const TrainWeight& w : weights_[id]) {
        const long q = std::lround(Average(w, clock) * out.scale);
        if (std::labs(q) < minWeight) continue;
        row.push_back(PosWeight{w.tag, static_cast<int16_t>(q)});
      }
      // A feature that lost all its weights leaves no key, so `keys` and `ends` stay parallel.
      if (row.empty()) continue;
      std::sort(row.begin(), row.end(),
                [](const PosWeight& a, const PosWeight& b) { return a.tag < b.tag; });
      out.keys.push_back(key);
      out.weights.insert(out.weights.end(), row.begin(), row.end());
      // One past the last weight of this key; its first weight is at the previous end, or 0. Rows
      // of 3 and 2 weights give the ends 3 and 5.
      out.ends.push_back(static_cast<uint32_t>(out.weights.size()));
    }
    return out;
  }

  long features() const { return static_cast<long>(weights_.size()); }

 private:
  static double Average(const TrainWeight& w, long clock) {
    // Adds the pending span without storing it, so the model stays unchanged.
    const int64_t total = w.total + static_cast<int64_t>(w.value) * (clock - w.stamp);
    return static_cast<double>(total) / static_cast<double>(clock);
  }
  static void Add(std::vector<TrainWeight>* row, int tag, int delta, long clock) {
    auto it = std::find_if(row->begin(), row->end(),
                           [tag](const TrainWeight& w) { return w.tag == tag; });
    if (it == row->end()) {
      row->push_back(TrainWeight{static_cast<uint16_t>(tag), 0, 0, clock});
      // push_back may move the row, so the iterator is taken anew.
      it = row->end() - 1;
    }
    // The old value must be credited for its time before it changes: +1 at clock 5 and -1 at clock
    // 9 leave a total of 4 and a value of 0.
    it->total += static_cast<int64_t>(it->value) * (clock - it->stamp);
    it->stamp = clock;
    it->value += delta;
  }

  FeatureIds ids_;
  std::vector<std::vector<TrainWeight>> weights_;
};

// Words of the training sentences with their facts and gold tag indices.
struct TrainingSet {
  // Sorted and without duplicates, so a binary search yields the index.
  std::vector<int32_t> tags;  // the tag table
  std::vector<PosWordFacts> facts;
  std::vector<uint16_t> gold;
  std::vector<std::pair<size_t, int>> sentences;  // first word, count
};

// Needs two passes, since gold indices can be computed only once the tag table is complete.
TrainingSet Describe(const std::vector<Sentence>& sentences,
                     const FoldDictionary& folds, const CDictionary& dictionary,
                     const PosTrainingOptions& options) {
  TrainingSet set;
  for (const Sentence& s : sentences) {
    for (int k = 0; k < s.count; ++k) set.tags.push_back(s.token(k).tag);
  }
  std::sort(set.tags.begin(), set.tags.end());
  set.tags.erase(std::unique(set.tags.begin(), set.tags.end()), set.tags.end());
  int tags[kMaxPosDictionaryTags];
  int frequencies[kMaxPosDictionaryTags];
  for (const Sentence& s : sentences) {
    if (s.count == 0) continue;
    const int fold = folds.FoldOf(s.paragraph);
    set.sentences.emplace_back(set.facts.size(), s.count);
    for (int k = 0; k < s.count; ++k) {
      const CorpusToken& token = s.token(k);
      const std::string_view text =
          std::string_view(token.word).substr(0, kMaxWordBytes - 1);
      // The lookup uses the whole word, while the dictionary and the features get the shortened
      // text.
      const bool known = folds.KnowsOutside(token.word, fold);
      // Stays 0 for a held-out word; the arrays may then still contain entries of an earlier word.
      int count = 0;
      if (known) {
        dictionary.ListTagsOf(text, tags, frequencies, kMaxPosDictionaryTags,
                              &count);
      }
      set.facts.push_back(DescribeWord(
          text, tags, frequencies, count,
          known || !options.hideFoldUnknownText));
      set.gold.push_back(static_cast<uint16_t>(
          std::lower_bound(set.tags.begin(), set.tags.end(), token.tag) -
          set.tags.begin()));
    }
  }
  return set;
}

// Ties go to the lowest index: {3, 5, 5} gives 1, and all zeros give 0.
int Best(const std::vector<int32_t>& scores) {
  int best = 0;
  for (int t = 1; t < static_cast<int>(scores.size()); ++t) {
    if (scores[t] > scores[best]) best = t;
  }
  return best;
}

}  // namespace

bool TrainPosTagger(const std::vector<Sentence>& sentences,
                    const FoldDictionary& folds, const CDictionary& dictionary,
                    const PosTrainingOptions& options, const std::string& path,
                    PosTrainingStats* stats, std::string* error) {
  Stopwatch timer;
  const TrainingSet set = Describe(sentences, folds, dictionary, options);
  const int tagCount = static_cast<int>(set.tags.size());
  Perceptron model;
  std::vector<size_t> order(set.sentences.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::mt19937 random(kShuffleSeed);
  std::vector<PosWordFacts> padded;
  std::vector<int32_t> scores(static_cast<size_t>(tagCount));
  uint64_t keys[kPosFeatures];
  // Starting at 1 keeps the averaging from dividing by zero when no word is seen.
  long clock = 1;
  long right = 0, seen = 0;
  for (int epoch = 0; epoch < options.epochs; ++epoch) {
    // Fisher-Yates from the generator's own numbers, the same everywhere.
    for (size_t i = order.size(); i > 1; --i) {
      // Each pass shuffles the order left by the pass before, not the original one.
      std::swap(order[i - 1], order[random() % i]);
    }
    // Reset here so that the reported accuracy covers the last pass alone.
    right = seen = 0;
    for (size_t s : order) {
      const auto [first, count] = set.sentences[s];
      PadSentence(&set.facts[first], count, &padded);
      int previous = kPosNoTag, beforePrevious = kPosNoTag;
      for (int i = 0; i < count; ++i) {
        StaticFeatures(padded, i, keys);
        TagFeatures(padded, i, previous, beforePrevious,
                    keys + kPosStaticFeatures);
        model.Score(keys, kPosFeatures, &scores);
        const int guess = Best(scores);
        const int gold = set.gold[first + i];
        if (guess != gold) model.Update(keys, kPosFeatures, gold, guess, clock);
        right += guess == gold;
        ++seen;
        // Advances on right guesses too, so weights that stay good for long count for more in the
        // average.
        ++clock;
        beforePrevious = previous;
        // The guess, not the gold tag, becomes the history, so training meets the same wrong
        // contexts as greedy decoding.
        previous = set.tags[guess];
      }
    }
  }
  CPosTagger::Weights out = model.Averaged(clock, options.minWeight);
  out.tags = set.tags;
  if (!CPosTagger::Write(out, path, error)) return false;
  if (stats != nullptr) {
    stats->sentences = static_cast<long>(set.sentences.size());
    stats->words = static_cast<long>(set.facts.size());
    stats->tags = tagCount;
    stats->features = model.features();
    stats->keptFeatures = static_cast<long>(out.keys.size());
    stats->weights = static_cast<long>(out.weights.size());
    stats->lastPassAccuracy = seen > 0 ? static_cast<double>(right) / seen : 0;
    stats->seconds = timer.Seconds();
  }
  return true;
}

}  // namespace veldra
