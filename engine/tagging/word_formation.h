// CWordFormation: the character-level word-formation model. A linear
// tagger marks every atom of a sentence as a word of its own (S) or as the
// begin, middle or end (B, M, E) of a longer word, from hashed features of
// the atoms around it. The recognizer of unknown ordinary words asks it how
// probable each run of Chinese characters is as one word (forward-backward
// over the tag lattice) and adds the confident ones that the candidate net
// lacks as cells of the class word "未##它".
//
// The feature templates live here only; the trainer (tools/trainer) builds
// its features through AtomSymbols and Features too.
//
// The loaded model (its table of keys and weights, transitions, scale and
// suffix table) is compiled into a data folder's tables.bin (SaveTables)
// and read back in place (LoadTables) with the same answers.
//
// Thread-safety: the model is read-only after Load, and Propose keeps its
// per-sentence state in the caller's WordFormationScratch, so one loaded
// model may serve several threads, each with its own scratch.
#ifndef VELDRA_ENGINE_TAGGING_WORD_FORMATION_H_
#define VELDRA_ENGINE_TAGGING_WORD_FORMATION_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/large_table.h"
#include "engine/lexicon/table_array.h"
#include "engine/lexicon/table_file.h"
#include "engine/segment/dynamic_array.h"
#include "engine/segment/seg_graph.h"

namespace veldra {

// The four atom tags.
enum FormationTag { kAtomS = 0, kAtomB = 1, kAtomM = 2, kAtomE = 3 };
constexpr int kFormationTags = 4;
// Features per atom (Features writes exactly this many).
constexpr int kFormationFeatures = 13;
// Longest dictionary word (in atoms) the dictionary features look for.
constexpr int kDictionaryAtoms = 6;

// How confident a proposal must be, and what its cell costs.
struct FormationSettings {
  double minProbability = 0.5;  // of the run being one word
  double costScale = 1.0;       // cell value = costScale * -ln p + costBase
  double costBase = 8.0;
  int maxAtoms = 5;             // longest run proposed
};

// Per-sentence buffers of Propose.
struct WordFormationScratch {
  std::vector<uint32_t> symbols;
  std::vector<uint32_t> dictionary;
  std::vector<uint32_t> wordLengths;  // bit k: a word of k atoms starts here
  std::vector<std::array<double, kFormationTags>> emission, alpha, beta;
  std::vector<uint64_t> features;
  // The tag lattice of the last Analyze: transition scores (row 0 after the
  // sentence start), ln Z, and its length (0: no lattice).
  std::array<std::array<double, kFormationTags>, kFormationTags + 1>
      transitions{};
  double logZ = 0;
  int n = 0;
};

class CWordFormation {
 public:
  // Symbols of atoms [first, last) of `graph`: a double-byte atom is its two
  // bytes, any other atom a code for its kind.
  static void AtomSymbols(const CSegGraph& graph, int first, int last,
                          std::vector<uint32_t>* symbols);
  // Dictionary code of every position of `symbols`: the longest word of
  // two or more Chinese characters (at most kDictionaryAtoms) that starts
  // there, ends there and covers it inside, as far as `isWord(first, count)`
  // knows words.
  template <typename IsWord>
  static void DictionaryCodes(const std::vector<uint32_t>& symbols,
                              IsWord isWord, std::vector<uint32_t>* codes);
  // Whether a symbol is a Chinese character.
  static bool IsHanziSymbol(uint32_t symbol);
  // The text of symbols [first, first + count), all double-byte.
  static void SymbolText(const std::vector<uint32_t>& symbols, int first,
                         int count, char* out);
  // The kFormationFeatures feature keys of position i of `symbols` with
  // their dictionary codes.
  static void Features(const std::vector<uint32_t>& symbols,
                       const std::vector<uint32_t>& dictionary, int i,
                       uint64_t* out);
  // The same keys for every position, one after another: symbols.size()
  // times kFormationFeatures of them.
  static void SentenceFeatures(const std::vector<uint32_t>& symbols,
                               const std::vector<uint32_t>& dictionary,
                               uint64_t* out);

  // Loads a model file. A missing file is no error (the model stays empty,
  // proposes nothing, and missingFile names it); one that is there but
  // cannot be opened, or is malformed, is: false, *error names it.
  bool Load(const std::string& path, std::string* error = nullptr);
  void Clear();
  // The loaded model as tables (engine/lexicon/table_file.h), and back, the
  // table of keys read in place. A model read is checked so that every
  // probe ends (a table of a power of two slots with an empty one) and its
  // suffix table is in order; false, with the reader's error, when it is
  // malformed. The weights themselves are the file's to give. SaveTables
  // of an empty model writes nothing.
  void SaveTables(CTableWriter* out) const;
  bool LoadTables(CTableReader* in);
  // The file the last Load found missing, or empty.
  const std::string& missingFile() const { return missingFile_; }
  bool empty() const { return data_ == nullptr || data_->featureCount == 0; }
  // Shares `other`'s loaded contents, which are never changed after
  // loading, so segmenters on several threads hold one copy.
  void ShareFrom(const CWordFormation& other) {
    data_ = other.data_;
    missingFile_ = other.missingFile_;
  }

  // Adds to `candidateNet` a cell for every run of two or more Chinese
  // atoms of the sentence in `graph` (markers excluded) that is no core
  // dictionary word, has no cell yet and reads as one word with at least
  // settings.minProbability. The cell's tag is minus the run's part of
  // speech (from its last character), its text `classText`.
  void Propose(const CSegGraph& graph, const CDictionary& coreDictionary,
               const FormationSettings& settings, const char* classText,
               CDynamicArray& candidateNet,
               WordFormationScratch* scratch) const;

  // Runs forward-backward over the atoms of the sentence in `graph` into
  // `scratch`. False (scratch->n 0) without a model or a sentence of fewer
  // than two atoms between the markers. The dictionary features come from
  // the graph's word net when it holds one (BuildWordNet over
  // `coreDictionary`, before any refining pass replaces it), from lookups
  // in `coreDictionary` for a graph of atoms alone (SplitAtoms).
  bool Analyze(const CSegGraph& graph, const CDictionary& coreDictionary,
               WordFormationScratch* scratch) const;
  // Propose over the lattice of the last Analyze of the same sentence.
  void ProposeAnalyzed(const CSegGraph& graph,
                       const CDictionary& coreDictionary,
                       const FormationSettings& settings, const char* classText,
                       CDynamicArray& candidateNet,
                       const WordFormationScratch& scratch) const;
  // ln of the probability that atoms [row, col) of the analyzed sentence are
  // one word: its first atom starts a word, its last ends one, none between
  // does. 0 for a span that touches a marker or lies outside the sentence.
  static double SpanLogProbability(const WordFormationScratch& scratch,
                                   int row, int col);
  // ln of the probability that atom `atom` of the analyzed sentence starts
  // a word (tag S or B), and that it ends one (S or E). 0 for a marker or an
  // atom outside the sentence.
  static double StartLogProbability(const WordFormationScratch& scratch,
                                    int atom);
  static double EndLogProbability(const WordFormationScratch& scratch,
                                  int atom);

  // Score of each tag for one atom, from its features.
  void Score(const uint64_t* features,
             std::array<double, kFormationTags>* out) const;
  // Part-of-speech tag of an unknown word ending in `lastChar` (2 bytes).
  int SuffixTag(const char* lastChar) const;

  // Model contents, as the trainer writes them.
  struct Weights {
    LargeVector<uint64_t> keys;                            // ascending
    LargeVector<std::array<int16_t, kFormationTags>> weights;
    std::array<std::array<int16_t, kFormationTags>, kFormationTags + 1>
        transitions{};  // [previous + 1][current]; row 0: sentence start
    double scale = 1;   // weight units per score unit
    std::vector<std::pair<uint16_t, int32_t>> suffixTags;  // ascending
  };
  static bool Write(const Weights& model, const std::string& path,
                    std::string* error);

 private:
  // A feature key with its weights, 16 bytes: one load answers a probe.
  // kEmptyKey (no key Features makes) marks an empty slot, whose weights
  // are zero.
  static constexpr uint64_t kEmptyKey = ~uint64_t{0};
  struct Slot {
    uint64_t key = kEmptyKey;
    std::array<int16_t, kFormationTags> weights{};
  };
  // The loaded model: the transitions, scale and suffix table of the file,
  // and its feature keys with their weights in a hash table built at load
  // (linear probing, a power of two at least twice the key count; the
  // file's key and weight lists are not kept).
  struct Model {
    Weights weights;
    CTableArray<Slot, LargeTableAllocator<Slot>> table;
    std::size_t featureCount = 0;  // the file's
    int shift = 64;  // 64 - log2(table.size())
    // The slot of `key`, or an empty one (zero weights).
    const Slot& Find(uint64_t key) const;
  };

  // The core dictionary words of two or more Chinese characters starting
  // at each position of `symbols`, bit k for a word of k: asked of the
  // dictionary for positions [s, end) (ProbeWordLengths), or read from the
  // cells of the word net the graph holds, built over `coreDictionary`,
  // with the same answers (WordNetLengths).
  static void ProbeWordLengths(const std::vector<uint32_t>& symbols,
                               const CDictionary& coreDictionary, int s,
                               int end, std::vector<uint32_t>* lengths);
  static void WordNetLengths(const CSegGraph& graph,
                             const std::vector<uint32_t>& symbols,
                             const CDictionary& coreDictionary,
                             std::vector<uint32_t>* lengths);

  std::shared_ptr<const Model> data_;
  std::string missingFile_;
};

template <typename IsWord>
void CWordFormation::DictionaryCodes(const std::vector<uint32_t>& symbols,
                                     IsWord isWord,
                                     std::vector<uint32_t>* codes) {
  const int n = static_cast<int>(symbols.size());
  std::vector<uint32_t>& c = *codes;
  c.assign(n, 0);
  // Per position: bits 0-3 the longest word starting, 4-7 ending, 8-11
  // covering it inside.
  for (int s = 0; s < n; ++s) {
    if (!IsHanziSymbol(symbols[s])) continue;
    for (int len = 2; len <= kDictionaryAtoms && s + len <= n; ++len) {
      if (!IsHanziSymbol(symbols[s + len - 1])) break;
      if (!isWord(s, len)) continue;
      const uint32_t l = static_cast<uint32_t>(len);
      c[s] = std::max(c[s] & 0xF, l) | (c[s] & ~0xFu);
      const int e = s + len - 1;
      c[e] = (std::max((c[e] >> 4) & 0xF, l) << 4) | (c[e] & ~0xF0u);
      for (int k = s + 1; k < e; ++k) {
        c[k] = (std::max((c[k] >> 8) & 0xF, l) << 8) | (c[k] & ~0xF00u);
      }
    }
  }
}

}  // namespace veldra

#endif  // VELDRA_ENGINE_TAGGING_WORD_FORMATION_H_
