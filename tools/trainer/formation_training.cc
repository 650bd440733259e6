/*
 * Learns to tag atoms as S, B, M or E from annotated sentences and writes the quantized weights
 * with a table of tags by last character. FoldDictionary comes first: it assigns articles to
 * folds, and TrainFormation asks it what a dictionary without the sentence's own fold would know.
 * TrainFormation then turns sentences into labels and feature keys, replaces the keys by indices
 * of the frequent ones, runs the Perceptron over the examples for several epochs, and averages,
 * prunes and writes the result. Labels, keys and indices are flat arrays in the same atom order,
 * which ties the steps together.
 */
#include "tools/trainer/formation_training.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

#include "engine/segment/seg_graph.h"
#include "engine/tagging/word_formation.h"
#include "engine/text/class_words.h"
#include "engine/text/gbk.h"
#include "engine/text/tag_handle.h"
#include "tools/trainer/stopwatch.h"
#include "tools/trainer/word_view.h"

namespace veldra {

namespace {

// Tags an unknown ordinary word never gets: names, organizations, foreign
// strings, numbers, times, punctuation.
const int kExcludedTags[] = {kTagNr, kTagNs, kTagNt, kTagNx,
                             kTagM,  kTagT,  kTagW};

// Least number of unknown words ending in a character for the suffix table
// to list its tag.
constexpr int kMinSuffixCount = 3;

// Weights are quantized into int16 with the largest at this magnitude.
constexpr double kQuantizedMax = 32000;

// After B or M a word is open and only M or E may follow; after S or E it is closed and only S or
// B may. This leaves 8 of the 16 tag pairs.
bool Allowed(int previous, int current) {
  const bool open = previous == kAtomB || previous == kAtomM;
  return open == (current == kAtomM || current == kAtomE);
}

// One training sentence: its atoms' gold tags and feature indices
// (kFormationFeatures per atom, -1 for a feature not learned).
struct Example {
  // Counted in atoms, so the feature array is entered at first * kFormationFeatures. An offset
  // stays valid while the shared vectors still grow; a pointer would not.
  std::size_t first = 0;  // into the shared label and feature arrays
  int length = 0;
};

// Gold atom tags from the token edges of `s`; false when the sentence has
// no atoms.
bool AtomsAndTags(const Sentence& s, CSegGraph* graph,
                  std::vector<uint32_t>* symbols, std::vector<uint8_t>* tags) {
  std::string text = kBeginMarker;
  text += s.Text();
  text += kEndMarker;
  graph->SplitAtoms(text.c_str());
  const int atomCount = static_cast<int>(graph->atomCount());
  // Two of the atoms are the begin and end markers, so a sentence with content has at least three.
  // Decode relies on this, since it reads the row of atom n - 1.
  if (atomCount < 3) return false;
  CWordFormation::AtomSymbols(*graph, 1, atomCount - 1, symbols);
  std::vector<std::size_t> edges;  // byte offsets of token edges
  std::size_t at = 0;
  edges.push_back(0);
  for (int k = 0; k < s.count; ++k) {
    at += s.token(k).word.size();
    edges.push_back(at);
  }
  tags->clear();
  std::size_t offset = 0;
  // Skips both markers, so `offset` counts from the start of the sentence text, like `edges`,
  // which is ascending as the binary search needs. Tokens of 4 and 2 bytes give the edges 0, 4, 6;
  // three two-byte atoms then start and end at 0-2, 2-4 and 4-6 and are tagged B, E, S.
  for (int k = 1; k + 1 < atomCount; ++k) {
    const std::size_t end = offset + graph->atomLength(k);
    const bool starts = std::binary_search(edges.begin(), edges.end(), offset);
    const bool ends = std::binary_search(edges.begin(), edges.end(), end);
    tags->push_back(starts ? (ends ? kAtomS : kAtomB) : (ends ? kAtomE : kAtomM));
    offset = end;
  }
  return true;
}

// Linear model with one weight per feature and tag, plus transition weights whose row 0 stands for
// the sentence start and row p + 1 for previous tag p. Beside each weight a total of its changes
// multiplied by the clock is kept, from which the average is computed at the end without storing
// the weights of every step. The work vectors are members so that Decode reuses their memory.
class Perceptron {
 public:
  explicit Perceptron(std::size_t features)
      : weights_(features * kFormationTags, 0),
        totals_(features * kFormationTags, 0) {}

  // Best tag sequence of an example under the current weights.
  void Decode(const int32_t* features, int n, std::vector<uint8_t>* out) {
    scores_.assign(static_cast<std::size_t>(n) * kFormationTags, 0);
    for (int i = 0; i < n; ++i) {
      for (int f = 0; f < kFormationFeatures; ++f) {
        const int32_t idx = features[i * kFormationFeatures + f];
        if (idx < 0) continue;
        for (int t = 0; t < kFormationTags; ++t) {
          scores_[i * kFormationTags + t] += weights_[idx * kFormationTags + t];
        }
      }
    }
    // Marks an unreachable state. It lies far below any real score, and the loops test for it
    // instead of adding to it.
    constexpr int64_t kNone = INT64_MIN / 4;
    best_.assign(static_cast<std::size_t>(n) * kFormationTags, kNone);
    back_.assign(static_cast<std::size_t>(n) * kFormationTags, 0);
    for (int t = 0; t < kFormationTags; ++t) {
      // A sentence can only begin with a whole word or the start of one.
      if (t == kAtomS || t == kAtomB) {
        best_[t] = transitions_[0][t] + scores_[t];
      }
    }
    for (int i = 1; i < n; ++i) {
      for (int t = 0; t < kFormationTags; ++t) {
        int64_t b = kNone;
        int arg = 0;
        for (int p = 0; p < kFormationTags; ++p) {
          const int64_t prev = best_[(i - 1) * kFormationTags + p];
          if (prev == kNone || !Allowed(p, t)) continue;
          const int64_t v = prev + transitions_[p + 1][t];
          // The strict comparison keeps the lowest previous tag on a tie, which makes the result
          // repeatable.
          if (b == kNone || v > b) {
            b = v;
            arg = p;
          }
        }
        if (b == kNone) continue;
        best_[i * kFormationTags + t] = b + scores_[i * kFormationTags + t];
        back_[i * kFormationTags + t] = static_cast<uint8_t>(arg);
      }
    }
    // A sentence must end on S or E. S is always reachable, by tagging every atom S, so it is a
    // sound default; E wins only with a strictly higher score. For n = 1, E is unreachable and S
    // remains.
    int last = kAtomS;
    const int64_t* row = &best_[(n - 1) * kFormationTags];
    if (row[kAtomE] != kNone && (row[kAtomS] == kNone || row[kAtomE] > row[kAtomS])) {
      last = kAtomE;
    }
    out->assign(n, 0);
    for (int i = n - 1; i >= 0; --i) {
      (*out)[i] = static_cast<uint8_t>(last);
      last = back_[i * kFormationTags + last];
    }
  }

  // Moves the weights towards `gold` and away from `guess`.
  void Update(const int32_t* features, const uint8_t* gold,
              const std::vector<uint8_t>& guess, int n, long clock) {
    for (int i = 0; i < n; ++i) {
      const int prevGold = i == 0 ? -1 : gold[i - 1];
      const int prevGuess = i == 0 ? -1 : guess[i - 1];
      if (gold[i] != guess[i]) {
        for (int f = 0; f < kFormationFeatures; ++f) {
          const int32_t idx = features[i * kFormationFeatures + f];
          if (idx < 0) continue;
          Add(idx * kFormationTags + gold[i], 1, clock);
          Add(idx * kFormationTags + guess[i], -1, clock);
        }
      }
      // A transition differs when either of its ends does. With gold B E S and guess S S S, the
      // last tags agree, yet E to S gains 1 and S to S loses 1, while the feature weights of that
      // atom stay unchanged.
      if (gold[i] != guess[i] || prevGold != prevGuess) {
        AddTransition(prevGold + 1, gold[i], 1, clock);
        AddTransition(prevGuess + 1, guess[i], -1, clock);
      }
    }
  }

  // Averaged weight of slot k (feature * 4 + tag) after `clock` examples.
  double Average(std::size_t k, long clock) const {
    // A change d made at clock u contributes d * (1 - u / clock). A change of +1 at clock 2, read
    // at clock 5, gives 1 - 2/5 = 0.6: the mean over the starting zero and the weights after four
    // examples, three of which include the change.
    return weights_[k] - static_cast<double>(totals_[k]) / clock;
  }
  double AverageTransition(int p, int t, long clock) const {
    return transitions_[p][t] -
           static_cast<double>(transitionTotals_[p][t]) / clock;
  }

 private:
  void Add(std::size_t k, int d, long clock) {
    weights_[k] += d;
    // Widened before the multiplication, so the product is computed in 64 bits.
    totals_[k] += static_cast<int64_t>(d) * clock;
  }
  void AddTransition(int p, int t, int d, long clock) {
    transitions_[p][t] += d;
    transitionTotals_[p][t] += static_cast<int64_t>(d) * clock;
  }

  std::vector<int32_t> weights_;
  std::vector<int64_t> totals_;
  std::array<std::array<int64_t, kFormationTags>, kFormationTags + 1>
      transitions_{};
  std::array<std::array<int64_t, kFormationTags>, kFormationTags + 1>
      transitionTotals_{};
  std::vector<int64_t> scores_, best_;
  std::vector<uint8_t> back_;
};

}  // namespace

bool IsOrdinaryWord(const CorpusToken& token) {
  // Four bytes are two GBK characters. The final ClassifyText test also turns away words whose
  // text is of a special class although their tag is not excluded.
  if (token.word.size() < 4 || !IsAllHanzi(token.word.c_str())) return false;
  for (int tag : kExcludedTags) {
    if (token.tag == tag) return false;
  }
  return ClassifyText(token.word) == WordClass::kPlain;
}

// The upper limit of 32 folds matches the 32 bits of a mask. With a single fold no word would ever
// be known outside it, hence the lower limit of 2. The map is keyed by address, so the paragraphs
// must stay where they are for as long as FoldOf is used.
FoldDictionary::FoldDictionary(
    const std::vector<const CorpusParagraph*>& paragraphs, int folds)
    : folds_(std::max(2, std::min(32, folds))) {
  std::string lastArticle;
  long article = -1;
  for (const CorpusParagraph* p : paragraphs) {
    const std::string key = p->ArticleKey();
    // Only neighbouring paragraphs with the same key share an article; a key that returns after
    // another one opens a new article. With 5 folds, articles 0 to 6 go to folds 0, 1, 2, 3, 4, 0,
    // 1.
    if (article < 0 || key != lastArticle) {
      ++article;
      lastArticle = key;
    }
    const int fold = static_cast<int>(article % folds_);
    foldOf_[p] = fold;
    for (const CorpusToken& t : p->tokens) {
      // All words enter the masks, whatever their tag, so an ordinary word also counts as seen
      // where it occurs as, for instance, a name.
      masks_[t.word] |= 1u << fold;
      if (IsOrdinaryWord(t)) ordinary_.insert(t.word);
    }
  }
}

int FoldDictionary::FoldOf(const CorpusParagraph* paragraph) const {
  auto it = foldOf_.find(paragraph);
  return it == foldOf_.end() ? 0 : it->second;
}

bool FoldDictionary::KnowsOutside(const std::string& word, int fold) const {
  auto it = masks_.find(word);
  // Clears the bit of `fold` and looks for others. Mask 101 (binary) with fold 2 leaves 001, so
  // the word is known; mask 100 leaves nothing.
  return it != masks_.end() && (it->second & ~(1u << fold)) != 0;
}

std::unordered_set<std::string> FoldDictionary::UnknownWords() const {
  std::unordered_set<std::string> out;
  for (const std::string& w : ordinary_) {
    const uint32_t m = masks_.at(w);
    // m & (m - 1) removes the lowest set bit, so zero means a single fold. How often the word
    // occurs there makes no difference. The mask exists and is not zero, because the constructor
    // sets it before it fills ordinary_.
    if ((m & (m - 1)) == 0) out.insert(w);
  }
  return out;
}

bool TrainFormation(const std::vector<Sentence>& sentences,
                    const FoldDictionary& dictionary,
                    const std::unordered_set<std::string>& unknownWords,
                    const FormationOptions& options, const std::string& path,
                    FormationStats* stats, std::string* error) {
  Stopwatch timer;
  auto graph = std::make_unique<CSegGraph>();
  std::vector<uint32_t> symbols;
  std::vector<uint8_t> tags;
  std::vector<uint8_t> labels;
  std::vector<uint64_t> keys;  // kFormationFeatures per atom
  std::vector<Example> examples;
  uint64_t buffer[kFormationFeatures];
  std::vector<uint32_t> codes;
  std::string word;
  char text[2 * kDictionaryAtoms + 1];
  for (const Sentence& s : sentences) {
    if (s.count == 0 || !AtomsAndTags(s, graph.get(), &symbols, &tags)) continue;
    const int fold = dictionary.FoldOf(s.paragraph);
    // Looks words up as if the sentence's own fold were absent from the dictionary. Otherwise
    // every training word would be found through its own occurrence, and the model would not learn
    // how unknown words look.
    CWordFormation::DictionaryCodes(
        symbols,
        [&](int first, int count) {
          CWordFormation::SymbolText(symbols, first, count, text);
          word.assign(text);
          return dictionary.KnowsOutside(word, fold);
        },
        &codes);
    Example e;
    e.first = labels.size();
    e.length = static_cast<int>(tags.size());
    for (int i = 0; i < e.length; ++i) {
      CWordFormation::Features(symbols, codes, i, buffer);
      keys.insert(keys.end(), buffer, buffer + kFormationFeatures);
    }
    labels.insert(labels.end(), tags.begin(), tags.end());
    examples.push_back(e);
  }
  graph.reset();

  // Feature indices in key order, for the features seen often enough.
  std::vector<uint64_t> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  std::vector<uint64_t> learned;
  // Runs of equal keys give the counts. With minFeatureCount 3, the sorted keys 5, 5, 5, 9 leave
  // only 5 in `learned`, at index 0, and each 9 becomes -1 below. `learned` stays ascending, which
  // lower_bound depends on.
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    if (static_cast<int>(j - i) >= options.minFeatureCount) {
      learned.push_back(sorted[i]);
    }
    i = j;
  }
  // Swapping with an empty vector gives the memory back at once, which clear() would not do.
  std::vector<uint64_t>().swap(sorted);
  std::vector<int32_t> indices(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    auto it = std::lower_bound(learned.begin(), learned.end(), keys[k]);
    indices[k] = it != learned.end() && *it == keys[k]
                     ? static_cast<int32_t>(it - learned.begin())
                     : -1;
  }
  std::vector<uint64_t>().swap(keys);

  Perceptron model(learned.size());
  std::vector<uint8_t> guess;
  // Starts at 1 so that averaging never divides by zero, even without examples. It also advances
  // on examples guessed correctly, so weights that last longer count for more.
  long clock = 1;
  for (int epoch = 0; epoch < options.epochs; ++epoch) {
    for (const Example& e : examples) {
      const int32_t* f = &indices[e.first * kFormationFeatures];
      const uint8_t* gold = &labels[e.first];
      model.Decode(f, e.length, &guess);
      if (!std::equal(guess.begin(), guess.end(), gold)) {
        model.Update(f, gold, guess, e.length, clock);
      }
      ++clock;
    }
  }

  // Averaged weights, quantized; features whose weights all round to less
  // than minWeight are left out.
  double largest = 1e-9;
  // Features and transitions share one scale, as Decode adds them together; separate scales would
  // change which tag sequence wins. The tiny start value of `largest` avoids a division by zero
  // when all weights are zero.
  for (std::size_t k = 0; k < learned.size() * kFormationTags; ++k) {
    largest = std::max(largest, std::fabs(model.Average(k, clock)));
  }
  for (int p = 0; p <= kFormationTags; ++p) {
    for (int t = 0; t < kFormationTags; ++t) {
      largest = std::max(largest, std::fabs(model.AverageTransition(p, t, clock)));
    }
  }
  CWordFormation::Weights out;
  out.scale = kQuantizedMax / largest;
  auto quantize = [&](double w) {
    // With a largest weight of 8 the scale is 4000, so 0.5 becomes 2000 and 0.0003 becomes 1. The
    // largest magnitude is 32000, within the int16 range.
    return static_cast<int16_t>(std::lround(w * out.scale));
  };
  for (std::size_t f = 0; f < learned.size(); ++f) {
    std::array<int16_t, kFormationTags> q;
    int strongest = 0;
    for (int t = 0; t < kFormationTags; ++t) {
      q[t] = quantize(model.Average(f * kFormationTags + t, clock));
      strongest = std::max(strongest, std::abs(static_cast<int>(q[t])));
    }
    // A feature stays if one of its tags is strong enough, and then keeps its weak weights too.
    // Transitions are not pruned.
    if (strongest < options.minWeight) continue;
    out.keys.push_back(learned[f]);
    out.weights.push_back(q);
  }
  for (int p = 0; p <= kFormationTags; ++p) {
    for (int t = 0; t < kFormationTags; ++t) {
      out.transitions[p][t] = quantize(model.AverageTransition(p, t, clock));
    }
  }

  // Part of speech of unknown words by their last character.
  std::map<uint16_t, std::map<int, int>> suffixCounts;
  for (const Sentence& s : sentences) {
    for (int k = 0; k < s.count; ++k) {
      const CorpusToken& t = s.token(k);
      // The check also guarantees at least four bytes, so reading the last two is in range. They
      // are joined with the lead byte high: 0xBB and 0xAF give 0xBBAF.
      if (!IsOrdinaryWord(t) || unknownWords.count(t.word) == 0) continue;
      const std::size_t n = t.word.size();
      const uint16_t ch = static_cast<uint16_t>(
          (static_cast<unsigned char>(t.word[n - 2]) << 8) |
          static_cast<unsigned char>(t.word[n - 1]));
      ++suffixCounts[ch][t.tag];
    }
  }
  for (const auto& [ch, counts] : suffixCounts) {
    int total = 0, bestTag = kTagN, bestCount = 0;
    for (const auto& [tag, count] : counts) {
      total += count;
      // Tags come in ascending order, so on a tie the lower handle stays.
      if (count > bestCount) {
        bestCount = count;
        bestTag = tag;
      }
    }
    // The threshold applies to all occurrences together, not to the winning tag: two of one tag
    // and one of another reach 3. Characters whose best tag is kTagN get no entry.
    if (total >= kMinSuffixCount && bestTag != kTagN) {
      out.suffixTags.emplace_back(ch, bestTag);
    }
  }

  // `stats` is filled only after the model has been written, so a failed write leaves it
  // unchanged.
  if (!CWordFormation::Write(out, path, error)) return false;
  if (stats != nullptr) {
    stats->sentences = static_cast<long>(examples.size());
    stats->atoms = static_cast<long>(labels.size());
    stats->features = static_cast<long>(learned.size());
    stats->keptFeatures = static_cast<long>(out.keys.size());
    stats->seconds = timer.Seconds();
  }
  return true;
}

}  // namespace veldra
