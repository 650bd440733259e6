// CWordSegment: the segmenter facade. It owns every lexical resource (core
// and bigram dictionaries, the part-of-speech tagger and its statistics, the
// person, place and transliteration recognizers, the stop-word set), the
// segmentation driver and the ranked results of the last sentence.
//
// Thread-safety: none. Several segmenters may live in one process, one per
// thread; nothing here is shared between instances.
#ifndef VELDRA_ENGINE_FACADE_WORD_SEGMENT_H_
#define VELDRA_ENGINE_FACADE_WORD_SEGMENT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "engine/facade/stop_words.h"
#include "engine/lexicon/dictionary.h"
#include "engine/segment/segment.h"
#include "engine/tagging/span.h"
#include "engine/tagging/unknown_word.h"

namespace veldra {

constexpr uint16_t STAGE_POS_TAG = 1;
constexpr uint16_t STAGE_PLACE = 2;
constexpr uint16_t STAGE_PERSON = 4;
constexpr uint16_t STAGE_TRANSLIT = 8;

constexpr int kSentenceBytes = 2600;
constexpr int kMaxChunkBytes = kSentenceBytes - 13;  // 2587: chunk + markers + 0

class CWordSegment {
 public:
  CWordSegment();
  virtual ~CWordSegment();
  CWordSegment(const CWordSegment&) = delete;
  CWordSegment& operator=(const CWordSegment&) = delete;

  // Loads every data file from startDir + "/data/". True when all loaded or
  // already loaded; otherwise false with *error naming the file and cause.
  bool LoadResources(const std::string& startDir, std::string* error = nullptr);
  void ReleaseResources();
  // Segments one chunk of double-byte characters (at most kMaxChunkBytes).
  bool SegmentSentence(const char* chunk);
  bool IsStopWord(const char* text) const;

  int resultCount() const { return segmenter.resultCount; }

  std::vector<Result> rankedResults;
  double rankedScores[kMaxResults] = {};
  int loaded = 0;
  CStopWords stopWords;
  uint16_t stageMask = 0;
  double smoothFactor = 0.1;
  char sentence[kSentenceBytes] = {};
  CSegment segmenter;
  CDictionary coreDict;
  CDictionary bigramDict;
  CSpan posTagger;
  CUnknowWord personRecognizer;
  CUnknowWord translitRecognizer;
  CUnknowWord placeRecognizer;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_FACADE_WORD_SEGMENT_H_
