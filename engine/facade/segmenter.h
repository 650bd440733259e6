// The engine in three steps:
//
//   ModelOrError loaded = CModel::Load("data");        // once per process
//   if (!loaded) { report(loaded.error); }
//   CSegmenter segmenter(loaded.model, kAllStages);    // one per thread
//   std::vector<Word> words = segmenter.Segment(gbkText);
//
// A CModel (engine/facade/model.h) is the loaded data, immutable and shared
// by every segmenter over it; a CSegmenter is one thread's work areas and
// options (the stage mask) over a model. Segment gives the words of a GBK
// text with their tags; SegmentSentence is the pipeline on one sentence,
// with every ranked result.
//
// Limits of one sentence of the pipeline (beyond them a sentence is
// refused, or its result comes back short, and Segment halves it):
// kMaxChunkBytes bytes, kMaxAtoms atoms of at most 99 bytes
// (engine/segment/seg_graph.h), kMaxResultWords words of at most 99 bytes
// per result (engine/segment/word_item.h).
//
// Thread-safety: a CSegmenter belongs to one thread at a time; any number
// of them may read one model at once.
#ifndef VELDRA_ENGINE_FACADE_SEGMENTER_H_
#define VELDRA_ENGINE_FACADE_SEGMENTER_H_

#include <cstdint>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/facade/model.h"
#include "engine/segment/segment.h"
#include "engine/segment/word_item.h"
#include "engine/tagging/joint_costs.h"
#include "engine/tagging/path_features.h"
#include "engine/tagging/pos_tagger.h"
#include "engine/tagging/span.h"
#include "engine/tagging/unknown_word.h"
#include "engine/tagging/word_formation.h"

namespace veldra {

// The sentence buffer: a chunk, the two markers and the zero byte.
constexpr int kSentenceBytes = 2600;
constexpr int kMaxChunkBytes = kSentenceBytes - 13;  // 2587
// The most characters a sentence may hold and always come back whole:
// every result word takes at least one character, and a result holds
// kMaxResultWords words, two of them the sentence markers.
constexpr int kMaxSentenceChars = kMaxResultWords - 2;
// The longest run of characters the segmentation core reads as one atom
// (one-byte letters and digits, full-width letters or digits) that a
// sentence may hold and keep whole: an atom holds at most 99 bytes.
constexpr int kMaxAtomRunBytes = 96;
// How much of a word's own frequency the bigram graph's edge weights mix
// in.
constexpr double kSmoothFactor = 0.1;
// How much more (in score units) the trained tagger must prefer another
// tag before it changes a name tag a recognizer gave (stage 32).
constexpr double kNameTagMargin = 8.0;

// One word of a segmented text: its GBK bytes and its tag handle
// (engine/text/tag_handle.h), or kUntagged for a character that did not go
// through the pipeline.
struct Word {
  std::string text;
  int tag = 0;
};
constexpr int kUntagged = INT32_MIN;

class CSegmenter {
 public:
  // Over `model` (not null), with the stages of `stageMask` (STAGE_* bits).
  CSegmenter(ModelPtr model, uint16_t stageMask);
  ~CSegmenter();
  CSegmenter(const CSegmenter&) = delete;
  CSegmenter& operator=(const CSegmenter&) = delete;

  const CModel& model() const { return *model_; }
  const ModelPtr& sharedModel() const { return model_; }
  uint16_t stageMask() const { return stageMask_; }
  void set_stageMask(uint16_t mask) { stageMask_ = mask; }
  // The weights of the joint decision (stage 64); the defaults are the
  // measured ones.
  const JointSettings& jointSettings() const { return joint_; }
  void set_jointSettings(const JointSettings& settings) { joint_ = settings; }

  // The words of `text` (GBK, no zero bytes): the best-ranked result of the
  // pipeline when it spells the text exactly; otherwise the text is halved
  // at a character boundary and each half segmented the same way, down to
  // single characters, so no character is ever lost. A character the
  // pipeline gives back no better comes back alone with tag kUntagged.
  // Long texts are best cut into sentences first (at most
  // kMaxSentenceChars characters): halving knows no sentence ends.
  std::vector<Word> Segment(std::string_view text);
  // The same, appending to *words; `segmentSingle` false leaves every
  // piece of one character out of the pipeline (kUntagged). Returns the
  // number of pieces the pipeline did not give back whole.
  int SegmentWhole(std::string_view text, bool segmentSingle,
                   std::vector<Word>* words);

  // Segments one chunk of characters (at most kMaxChunkBytes bytes) and
  // ranks its results: rankedResult(0 .. resultCount() - 1). A null chunk or
  // one longer than kMaxChunkBytes is refused: false, resultCount() 0 and
  // rankedResult(0) empty.
  bool SegmentSentence(const char* chunk);
  int resultCount() const { return segment_.resultCount; }
  const Result& rankedResult(int r) const { return ranked_[r]; }
  double rankedScore(int r) const { return scores_[r]; }

  // The segmentation core with its word nets (read access for tools).
  const CSegment& core() const { return segment_; }
  // With stage 128, the path scorer's features of every cell of the net
  // the last refining pass searched (core().segGraph.wordNet()), in its
  // order (read access for the trainer).
  const PathFeatureScratch& pathFeatures() const { return pathFeatures_; }

 private:
  // Whether the best-ranked result spells `sentence`; appends its words.
  bool TakeWhole(std::string_view sentence, std::vector<Word>* words) const;

  ModelPtr model_;
  uint16_t stageMask_;
  char sentence_[kSentenceBytes] = {};
  CSegment segment_;
  CSpan posTagger_;
  CUnknowWord person_;
  CUnknowWord translit_;
  CUnknowWord place_;
  WordFormationScratch formationScratch_;
  PosTagScratch posScratch_;
  // The records of the items of the rough result the recognizers read.
  std::vector<ItemRecord> itemRecords_;
  // The records every tagger of the sentence has found.
  CRecordMemo recordMemo_;
  JointSettings joint_;
  std::vector<double> cellCosts_;  // the joint costs of the candidate net
  std::vector<uint8_t> fromWordNet_;  // per cell: merged from the word net
  PathFeatureScratch pathFeatures_;
  std::vector<Result> ranked_;
  double scores_[kMaxResults] = {};
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_FACADE_SEGMENTER_H_
