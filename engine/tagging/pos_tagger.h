// CPosTagger: the trained part-of-speech tagger. An averaged perceptron
// tags the words of a result left to right, each from hashed features of
// itself, its neighbours (±2), their characters, the dictionary's tags of
// each and the two tags it chose before (engine/tagging/pos_features.h).
// The weights are a flat table of feature keys, each with the few tags it
// has a weight for (int16, pruned of tiny ones by the trainer).
//
// Thread-safety: the model is read-only after Load, and TagResult keeps its
// per-sentence state in the caller's PosTagScratch, so one loaded model
// serves any number of threads, each with its own scratch.
#ifndef VELDRA_ENGINE_TAGGING_POS_TAGGER_H_
#define VELDRA_ENGINE_TAGGING_POS_TAGGER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/large_table.h"
#include "engine/lexicon/table_array.h"
#include "engine/lexicon/table_file.h"
#include "engine/segment/word_item.h"
#include "engine/tagging/pos_features.h"
#include "engine/tagging/record_memo.h"
#include "engine/tagging/word_records.h"

namespace veldra {

// What the tagger found of one word: its facts and where the weights of
// its single-word features are (WordFeatures' order; as Model::Find gives
// them), which its facts alone decide.
struct PosWordLookups {
  PosWordFacts facts;
  uint32_t found[kPosWordFeatures] = {};
};

// A word TagResult has seen: its text (up to kPosSeenTextBytes bytes) and
// what it found of it.
constexpr int kPosSeenTextBytes = 16;
struct PosSeenWord {
  PosWordLookups lookups;
  uint8_t length = 0;  // 0: an empty entry
  char text[kPosSeenTextBytes] = {};
};

// Per-sentence buffers of TagResult, and the words it has seen, kept from
// sentence to sentence (the words of a text repeat): one entry per slot,
// chosen by the text, for the model last used (which the scratch keeps, so
// that another model starts over). An entry answers for a word of the
// same text whose dictionary tags have the same facts.
struct PosTagScratch {
  std::vector<PosWordLookups> words;  // the paddings, the words, a padding
  std::vector<int> seenAt;            // per word: its entry of seen, or -1
  std::vector<PosWordFacts> padded;
  std::vector<int> keepTags;  // per word: a name tag to keep, or 0
  std::vector<uint32_t> context;  // per word: its kPosContextFeatures
  std::vector<uint64_t> keys;     // lookups to make, and where they go
  std::vector<uint32_t*> into;
  std::vector<int32_t> scores;
  std::vector<PosSeenWord> seen;
  std::shared_ptr<const void> seenModel;
};

// One weight of a feature: the tag's index in the model's tag table.
struct PosWeight {
  uint16_t tag = 0;
  int16_t weight = 0;
};

class CPosTagger {
 public:
  // Model contents, as the trainer writes them.
  struct Weights {
    double scale = 1;                // weight units per score unit
    std::vector<int32_t> tags;       // tag handles, ascending
    std::vector<uint64_t> keys;      // feature keys, ascending
    std::vector<uint32_t> ends;      // feature k's weights end at ends[k]
    std::vector<PosWeight> weights;  // by feature, then by tag
  };

  // Loads a model file. A missing file is no error (the model stays empty,
  // tags nothing, and missingFile names it); one that is there but cannot
  // be opened, or is malformed, is: false, *error names the file. A model
  // of no tags loads and tags nothing.
  bool Load(const std::string& path, std::string* error = nullptr);
  static bool Write(const Weights& model, const std::string& path,
                    std::string* error);
  void Clear();
  const std::string& missingFile() const { return missingFile_; }
  // The loaded model as tables (engine/lexicon/table_file.h), and back, in
  // place: a model read is checked (its tags, every slot of the table and
  // every tag pair naming weights inside the weight tables, a table that
  // ends its probes) and tags as the one written; false, with the reader's
  // error, when the tables are malformed. SaveTables of an empty tagger
  // writes nothing.
  void SaveTables(CTableWriter* out) const;
  bool LoadTables(CTableReader* in);
  // Without a model, or with one without tags, nothing is tagged.
  bool empty() const { return data_ == nullptr || data_->tags.empty(); }
  // Shares `other`'s loaded contents, which never change after loading.
  void ShareFrom(const CPosTagger& other) {
    data_ = other.data_;
    missingFile_ = other.missingFile_;
  }
  // Index of a tag handle in the tag table, or -1.
  int TagIndex(int tag) const;

  // Tags the words of `items` (a result: "始##始", the words, "末##末", an
  // empty text) with the model, reading each word's dictionary tags from
  // `records` (the word records of `dictionary`; null: looked up in
  // `dictionary`), through `memo` when it is given (a memo Reset on
  // `records`: the sentence's taggers have asked for most words). A
  // word whose tag is a person or place name (nr, ns, or their class tags)
  // that the dictionary does not list for it, a name a recognizer found,
  // keeps that tag unless the model prefers another by at least
  // `nameMargin` score units. Without a model nothing changes.
  void TagResult(WordItem* items, const CDictionary& dictionary,
                 const CWordRecords* records, double nameMargin,
                 PosTagScratch* scratch, CRecordMemo* memo = nullptr) const;

 private:
  // A slot of the table over the feature keys: the key's low 32 bits
  // (its high bits chose the slot) and where its weights are: first
  // weight << 8 | count, or row << 8 | kDenseRow for a feature with a
  // dense row; 0 is an empty slot. Eight bytes, so that the table of a few
  // hundred thousand features stays in the caches.
  struct Slot {
    uint32_t check = 0;
    uint32_t weights = 0;
  };
  // What a loaded model keeps: the file's keys and weight ranges are only
  // read into the table.
  struct Model {
    double scale = 1;
    CTableArray<int32_t> tags;
    CTableArray<PosWeight> weights;  // by feature, then by tag
    // The features with weights for many tags (the common ones, which
    // every word has) have a row of `width` weights, one per tag index,
    // added a block of tags at a time.
    CTableArray<int16_t> dense;
    int width = 0;  // the tags rounded up to a whole block
    // Open addressing, a power of two.
    CTableArray<Slot, LargeTableAllocator<Slot>> table;
    int shift = 64;
    // The table's slots and their mask, set once it is in place
    // (FindConstants): the lookups read them without asking the table.
    const Slot* slotData = nullptr;
    size_t mask = 0;
    // Find of the kPosTagPairFeatures of each pair of tags (PairAt): the
    // tag features every word looks up, found once.
    CTableArray<uint32_t> tagPairs;
    // The weights of `key` as first << 8 | count, or 0.
    uint32_t Find(uint64_t key) const;
    void Prefetch(uint64_t key) const;
    // Where the pair features of the two tags before a word are in
    // tagPairs, the tags as indexes from 1 (0: before the sentence).
    size_t PairAt(int beforePrevious, int previous) const {
      return (static_cast<size_t>(beforePrevious) * (tags.size() + 1) +
              static_cast<size_t>(previous)) *
             kPosTagPairFeatures;
    }
    void FindTagPairs();
    // What never changes from sentence to sentence, found once the tables
    // are in place: where the bias feature's weights are, and the
    // paddings' lookups.
    void FindConstants();
    uint32_t bias = 0;
    PosWordLookups before, after;
    // Whether a feature of `count` weights has a dense row: when the list
    // would take half the row's bytes or more.
    bool Dense(uint32_t count) const {
      return 2 * count * sizeof(PosWeight) >=
             static_cast<size_t>(width) * sizeof(int16_t);
    }
    // Keeps the weights of a feature, in the list or as a dense row, and
    // says where they are as Find does.
    uint32_t Keep(const PosWeight* begin, const PosWeight* end);
    // Whether `where` (as Find gives it) names weights inside the tables.
    bool Holds(uint32_t where) const;
  };
  // The facts of the dictionary's tags of `text`.
  static PosTagFacts LookUpTags(std::string_view text,
                                const CDictionary& dictionary,
                                const CWordRecords* records,
                                CRecordMemo* memo);
  int Choose(const int32_t* scores, int keepTag, double nameMargin) const;
  // Adds the weights Find gave to scores[0 .. width - 1].
  void AddFound(const uint32_t* found, int count, int32_t* scores) const;
  // The facts of words [first, last) of `items` and the lookups of their
  // single-word features (taken from scratch->seen when it has them),
  // with the paddings around them, into scratch->words.
  void DescribeWords(const WordItem* items, int first, int last,
                     const CDictionary& dictionary,
                     const CWordRecords* records, CRecordMemo* memo,
                     PosTagScratch* scratch) const;
  // Makes the lookups of scratch->keys into scratch->into, the slots of
  // those a few on fetched while one is read.
  void FindQueued(PosTagScratch* scratch) const;
  // Fetches the weights `found` names (as Model::Find gives them).
  void PrefetchWeights(const uint32_t* found, int count) const;

  std::shared_ptr<const Model> data_;
  std::string missingFile_;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_TAGGING_POS_TAGGER_H_
