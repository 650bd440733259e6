#include "engine/tagging/path_features.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string_view>

#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

enum CellKind {
  kWordCell, kCharCell, kUnknownCell, kPersonCell, kPlaceCell, kNumberCell,
  kTimeCell, kStringCell, kPunctuationCell
};
const char* const kKindNames[kCellKinds] = {
    "word", "char", "unknown", "person", "place",
    "number", "time", "string", "punct"};

enum KindTemplate {
  kBias, kFormation, kStart, kEnd, kFrequency, kSplitRatio, kSplitRule,
  kRough
};
const char* const kTemplateNames[kKindTemplates] = {
    "bias", "formation", "start", "end", "frequency", "split-ratio",
    "split-rule", "rough"};
const char kTagTemplateName[] = "tag";
// The most features a cell has: one per kind template and its tag group.
constexpr std::size_t kMaxCellFeatures = kKindTemplates + 1;

// The tag groups of a dictionary word: its one tag among these, "other"
// for any other tag, "several" when the dictionary lists more than one.
constexpr int kOtherTagGroup = kTagGroups - 2;
constexpr int kSeveralTagsGroup = kTagGroups - 1;
const char* const kTagGroupNames[kTagGroups] = {
    "n", "v", "vn", "a", "d", "m", "q", "r", "u", "p", "c", "f", "t",
    "nr", "ns", "nz", "nt", "j", "y", "e", "l", "i", "b", "s",
    "other", "several"};

// Class-word tags and the kinds they make.
const struct {
  int tag;
  CellKind kind;
} kClassKinds[] = {
    {kTagNumberClass, kNumberCell}, {kTagTimeClass, kTimeCell},
    {kTagStringClass, kStringCell}, {kTagPersonClass, kPersonCell},
    {kTagPlaceClass, kPlaceCell},
};

CellKind KindOf(const Cell& cell) {
  if (cell.tag < 0) {
    for (const auto& c : kClassKinds) {
      if (c.tag == cell.tag) return c.kind;
    }
    return kUnknownCell;  // a proposal: minus its part of speech
  }
  if (cell.tag == kTagW) return kPunctuationCell;
  // A character's own cell keeps value 0 unless the dictionary lists it.
  if (cell.col == cell.row + 1 && cell.value == 0) return kCharCell;
  return kWordCell;
}

// The handles of the first kOtherTagGroup groups, in their order.
const int kGroupTags[kOtherTagGroup] = {
    TagHandle('n'), TagHandle('v'), TagHandle('v', 'n'), TagHandle('a'),
    TagHandle('d'), TagHandle('m'), TagHandle('q'), TagHandle('r'),
    TagHandle('u'), TagHandle('p'), TagHandle('c'), TagHandle('f'),
    TagHandle('t'), TagHandle('n', 'r'), TagHandle('n', 's'),
    TagHandle('n', 'z'), TagHandle('n', 't'), TagHandle('j'), TagHandle('y'),
    TagHandle('e'), TagHandle('l'), TagHandle('i'), TagHandle('b'),
    TagHandle('s')};

int TagGroup(int tag) {
  if (tag == 0) return kSeveralTagsGroup;
  for (int g = 0; g < kOtherTagGroup; ++g) {
    if (tag == kGroupTags[g]) return g;
  }
  return kOtherTagGroup;
}

int KindIndex(int templ, int kind, int lengthBucket) {
  return (templ * kCellKinds + kind) * kLengthBuckets + lengthBucket;
}

int TagIndex(int group, int lengthBucket) {
  return (kKindTemplates * kCellKinds + group) * kLengthBuckets + lengthBucket;
}

// The lexical templates: the letter that starts each key's hashed bytes.
enum LexicalTemplate : char {
  kSpanText = 'T', kFirstAtom = 'F', kLastAtom = 'L', kLeftAtom = '<',
  kRightAtom = '>', kProbabilityClass = 'P'
};
// The most keys a cell has: one per lexical template.
constexpr std::size_t kMaxCellKeys = 6;

// The classes of 1 - P, P the probability that a span is one word.
const double kMissBounds[] = {0.5, 0.3, 0.1, 0.03, 0.01, 0.001};

// ln(1 - bound) of each bound: 1 - P reaches a bound where ln P is at most
// its value.
const double kMissBoundLogs[] = {
    -0.6931471805599453,   -0.35667494393873234, -0.10536051565782631,
    -0.030459207484708546, -0.010050335853501442, -0.0010005003335835335};

std::string_view ProbabilityClass(double logProbability) {
  static const char* const kNames[] = {"0", "1", "2", "3", "4", "5", "6"};
  static_assert(std::size(kMissBounds) == std::size(kMissBoundLogs));
  // ln P is compared with the bounds' logarithms; near one (relatively
  // within 1e-6, far beyond expm1's error), or NaN, 1 - P is computed.
  int c = 0;
  for (const double boundLog : kMissBoundLogs) {
    if (!(std::abs(logProbability - boundLog) > -1e-6 * boundLog)) {
      const double miss = -std::expm1(logProbability);
      c = 0;
      for (double bound : kMissBounds) {
        if (miss >= bound) break;
        ++c;
      }
      return kNames[c];
    }
    if (logProbability <= boundLog) break;
    ++c;
  }
  return kNames[c];
}

// The class of ln(1 + value) the frequency template reads: the number of
// the bounds 2, 4, 6 and 8 it reaches (kLengthBuckets - 1 at most), or -1
// for a value of at most 0. A value near a bound's e^bound - 1 (relatively
// within 1e-6, far beyond log1p's error) takes the logarithm; any other is
// compared with the values, with the same answer.
int FrequencyClass(double value) {
  static_assert(kLengthBuckets == 5, "one bound per class above the first");
  static constexpr double kBoundValues[kLengthBuckets - 1] = {
      6.38905609893065, 53.598150033144236, 402.4287934927351,
      2979.9579870417283};
  const double v = std::max(0.0, value);
  if (!(v > 0)) return -1;
  int c = 0;
  for (const double bound : kBoundValues) {
    if (std::abs(v - bound) <= 1e-6 * bound) {
      return std::min(static_cast<int>(std::log1p(v) / 2), kLengthBuckets - 1);
    }
    if (v > bound) ++c;
  }
  return c;
}

// FNV-1a over the template, the kind, the length bucket and the text: the
// same key on every machine.
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

constexpr uint64_t FnvMix(uint64_t h, unsigned char byte) {
  return (h ^ byte) * kFnvPrime;
}

// The lexical templates in the order of LexicalPrefixes' rows.
constexpr LexicalTemplate kLexicalTemplates[] = {
    kSpanText, kFirstAtom, kLastAtom, kLeftAtom, kRightAtom,
    kProbabilityClass};
constexpr int kLexicalTemplateCount = std::size(kLexicalTemplates);
static_assert(kMaxCellKeys == kLexicalTemplateCount);

// The hash of every key's first three bytes (template, kind, length
// bucket), by template row, kind and bucket: a key hashes its text only.
using LexicalPrefixTable =
    std::array<uint64_t, kLexicalTemplateCount * kCellKinds * kLengthBuckets>;
constexpr LexicalPrefixTable LexicalPrefixes() {
  LexicalPrefixTable prefixes{};
  for (int t = 0; t < kLexicalTemplateCount; ++t) {
    for (int kind = 0; kind < kCellKinds; ++kind) {
      for (int bucket = 0; bucket < kLengthBuckets; ++bucket) {
        uint64_t h = FnvMix(kFnvOffset,
                            static_cast<unsigned char>(kLexicalTemplates[t]));
        h = FnvMix(h, static_cast<unsigned char>(kind));
        prefixes[(t * kCellKinds + kind) * kLengthBuckets + bucket] =
            FnvMix(h, static_cast<unsigned char>(bucket));
      }
    }
  }
  return prefixes;
}
constexpr LexicalPrefixTable kLexicalPrefixes = LexicalPrefixes();

// The row of `templ` in kLexicalPrefixes.
constexpr int LexicalTemplateRow(LexicalTemplate templ) {
  for (int t = 0; t < kLexicalTemplateCount; ++t) {
    if (kLexicalTemplates[t] == templ) return t;
  }
  return -1;
}

template <LexicalTemplate kTempl>
uint64_t LexicalKey(int kind, int lengthBucket, std::string_view text) {
  constexpr int row = LexicalTemplateRow(kTempl);
  static_assert(row >= 0);
  uint64_t h =
      kLexicalPrefixes[(row * kCellKinds + kind) * kLengthBuckets + lengthBucket];
  for (char c : text) h = FnvMix(h, static_cast<unsigned char>(c));
  return h;
}

}  // namespace

void PathCellFeatures(const CDynamicArray& net, int atomCount,
                      const WordFormationScratch& lattice,
                      const CSplitWords* splitWords,
                      const std::vector<uint8_t>& added,
                      const JointSettings& settings, PathFeatureScratch* out) {
  const std::vector<Cell>& cells = net.cells();
  // The edge marginals of every atom, once per sentence.
  out->startLp.assign(atomCount + 1, 0);
  out->endLp.assign(atomCount + 1, 0);
  if (lattice.n > 0) {
    for (int a = 1; a + 1 < atomCount; ++a) {
      out->startLp[a] = std::max(settings.floorLogProbability,
                                 CWordFormation::StartLogProbability(lattice, a));
      out->endLp[a] = std::max(settings.floorLogProbability,
                               CWordFormation::EndLogProbability(lattice, a));
    }
  }
  // Room for every cell's features, written in place; the buffer only
  // grows, so that a sentence does not clear what it will overwrite.
  out->first.resize(cells.size() + 1);
  if (out->features.size() < cells.size() * kMaxCellFeatures) {
    out->features.resize(cells.size() * kMaxCellFeatures);
  }
  CellFeature* const begin = out->features.data();
  CellFeature* at = begin;
  auto add = [&at](int index, double value) {
    if (value != 0) *at++ = CellFeature{index, value};
  };
  out->spanLp.assign(lattice.n > 0 ? cells.size() : 0, 0);
  out->first[0] = 0;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const Cell& cell = cells[k];
    const int row = static_cast<int>(cell.row);
    const int col = static_cast<int>(cell.col);
    if (row >= 1 && col <= atomCount - 1 && col > row) {
      const int kind = KindOf(cell);
      const int length = std::min(col - row, kLengthBuckets) - 1;
      add(KindIndex(kBias, kind, length), 1);
      if (lattice.n > 0) {
        out->spanLp[k] = CWordFormation::SpanLogProbability(lattice, row, col);
        add(KindIndex(kFormation, kind, length),
            -std::max(settings.floorLogProbability, out->spanLp[k]));
        add(KindIndex(kStart, kind, length), -out->startLp[row]);
        add(KindIndex(kEnd, kind, length), -out->endLp[col - 1]);
      }
      // The frequency template is one weight per kind and class of
      // ln(1 + value) (below 2, 4, 6, 8, and above) instead of length.
      const int frequencyClass = FrequencyClass(cell.value);
      if (frequencyClass >= 0) {
        add(KindIndex(kFrequency, kind, frequencyClass), 1);
      }
      if (splitWords != nullptr && cell.tag >= 0) {
        const SplitCounts* counts = splitWords->Find(cell.text);
        if (counts != nullptr) {
          add(KindIndex(kSplitRatio, kind, length),
              std::log((counts->split + 1.0) / (counts->whole + 1.0)));
          if (counts->split >= settings.minSplit &&
              counts->split >= settings.splitRatio * counts->whole) {
            add(KindIndex(kSplitRule, kind, length), 1);
          }
        }
      }
      if (added.empty() || added[k] == 0) add(KindIndex(kRough, kind, length), 1);
      if (kind == kWordCell) add(TagIndex(TagGroup(cell.tag), length), 1);
    }
    out->first[k + 1] = static_cast<int>(at - begin);
  }
}

void PathCellKeys(const CDynamicArray& net, const CSegGraph& atoms,
                  const WordFormationScratch& lattice, PathFeatureScratch* out,
                  const std::vector<double>* spanLogProbabilities) {
  const std::vector<Cell>& cells = net.cells();
  const int atomCount = static_cast<int>(atoms.atomCount());
  if (spanLogProbabilities != nullptr &&
      spanLogProbabilities->size() != cells.size()) {
    spanLogProbabilities = nullptr;
  }
  // Room for every cell's keys, written in place; the buffer only grows.
  out->firstKey.resize(cells.size() + 1);
  if (out->keys.size() < cells.size() * kMaxCellKeys) {
    out->keys.resize(cells.size() * kMaxCellKeys);
  }
  uint64_t* const begin = out->keys.data();
  uint64_t* at = begin;
  out->firstKey[0] = 0;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const Cell& cell = cells[k];
    const int row = static_cast<int>(cell.row);
    const int col = static_cast<int>(cell.col);
    if (row >= 1 && col <= atomCount - 1 && col > row) {
      const int kind = KindOf(cell);
      const int length = std::min(col - row, kLengthBuckets) - 1;
      *at++ = LexicalKey<kSpanText>(kind, 0, atoms.AtomSpan(row, col));
      if (col - row >= 2) {
        *at++ =
            LexicalKey<kFirstAtom>(kind, length, atoms.AtomSpan(row, row + 1));
        *at++ =
            LexicalKey<kLastAtom>(kind, length, atoms.AtomSpan(col - 1, col));
      }
      *at++ = LexicalKey<kLeftAtom>(kind, 0, atoms.AtomSpan(row - 1, row));
      *at++ = LexicalKey<kRightAtom>(kind, 0, atoms.AtomSpan(col, col + 1));
      if (lattice.n > 0) {
        const double lp =
            spanLogProbabilities != nullptr
                ? (*spanLogProbabilities)[k]
                : CWordFormation::SpanLogProbability(lattice, row, col);
        *at++ = LexicalKey<kProbabilityClass>(kind, length, ProbabilityClass(lp));
      }
    }
    out->firstKey[k + 1] = static_cast<int>(at - begin);
  }
}

std::string PathWeightName(int index) {
  const int length = index % kLengthBuckets + 1;
  const int rest = index / kLengthBuckets;
  if (rest < kKindTemplates * kCellKinds) {
    return std::string(kTemplateNames[rest / kCellKinds]) + " " +
           kKindNames[rest % kCellKinds] + " " + std::to_string(length);
  }
  return std::string(kTagTemplateName) + " " +
         kTagGroupNames[rest - kKindTemplates * kCellKinds] + " " +
         std::to_string(length);
}

int PathWeightIndex(const std::string& templateName,
                    const std::string& kindName, int length) {
  if (length < 1 || length > kLengthBuckets) return -1;
  if (templateName == kTagTemplateName) {
    for (int g = 0; g < kTagGroups; ++g) {
      if (kindName == kTagGroupNames[g]) return TagIndex(g, length - 1);
    }
    return -1;
  }
  for (int t = 0; t < kKindTemplates; ++t) {
    if (templateName != kTemplateNames[t]) continue;
    for (int k = 0; k < kCellKinds; ++k) {
      if (kindName == kKindNames[k]) return KindIndex(t, k, length - 1);
    }
  }
  return -1;
}

std::vector<double> JointPathWeights(const JointSettings& settings) {
  std::vector<double> weights(kPathWeights, 0);
  for (int kind = 0; kind < kCellKinds; ++kind) {
    for (int length = 0; length < kLengthBuckets; ++length) {
      weights[KindIndex(kFormation, kind, length)] = settings.formationWeight;
      weights[KindIndex(kSplitRule, kind, length)] = settings.splitCost;
    }
  }
  return weights;
}

}  // namespace veldra
