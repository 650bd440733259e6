// CWordSegment: the segmenter facade. It owns every lexical resource (core
// and bigram dictionaries, the part-of-speech tagger and its statistics, the
// person, place and transliteration recognizers, the word-formation model of
// unknown ordinary words, the stop-word set), the
// segmentation driver and the ranked results of the last sentence.
//
// Use: LoadResources (or LoadResourcesFromDir), set stageMask, then for each
// chunk SegmentSentence and read rankedResults[0 .. resultCount() - 1];
// ReleaseResources at the end of a run.
//
// Thread-safety: none; one call at a time per object. Several segmenters may
// live in one process, one per thread; what they share (ShareResources) is
// loaded data that is only read, and the engine keeps no global state.
#ifndef VELDRA_ENGINE_FACADE_WORD_SEGMENT_H_
#define VELDRA_ENGINE_FACADE_WORD_SEGMENT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/facade/stop_words.h"
#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/user_dict.h"
#include "engine/segment/segment.h"
#include "engine/tagging/span.h"
#include "engine/tagging/unknown_word.h"
#include "engine/tagging/word_formation.h"

namespace veldra {

constexpr uint16_t STAGE_POS_TAG = 1;
constexpr uint16_t STAGE_PLACE = 2;
constexpr uint16_t STAGE_PERSON = 4;
constexpr uint16_t STAGE_TRANSLIT = 8;
constexpr uint16_t STAGE_UNKNOWN = 16;
// Every stage: the highest mask a caller may ask for.
constexpr int kAllStages = STAGE_POS_TAG | STAGE_PLACE | STAGE_PERSON |
                           STAGE_TRANSLIT | STAGE_UNKNOWN;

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
  // The same with the data folder itself named (coreDict.dct, lexical.ctx,
  // nr/ns/tr .dct and .ctx, BigramDict.dct, stopwords.txt are read from it in
  // that order, then wordform.mdl). Missing role files and a missing
  // wordform.mdl are not an error; every other missing,
  // unreadable or malformed file is. A failed load leaves the object
  // unloaded and empty, so the next call reads everything again.
  bool LoadResourcesFromDir(const std::string& dataDir,
                            std::string* error = nullptr);
  void ReleaseResources();
  // Takes the loaded resources of `model` (user words included) instead of
  // reading the data folder: the dictionaries, which are nearly all of the
  // data, are shared, not copied (CDictionary::ShareFrom), and the tag
  // statistics and stop words, a few kilobytes, are copied. Every segmenter
  // keeps its own per-sentence state, so segmenters that share one loaded
  // model run on as many threads. False, nothing changed, when `model` is
  // not loaded. `model` must not change while this runs.
  bool ShareResources(const CWordSegment& model);
  // What the last load found missing among the files a stage may go
  // without (the role files, the word-formation model), as messages naming
  // each missing file and what goes without it, for the stages in `stages`
  // (STAGE_* bits).
  std::vector<std::string> MissingModelFiles(uint16_t stages) const;

  // User words (engine/lexicon/user_dict.h) enter the core dictionary in
  // memory, and with it the word net and the bigram graph's word costs; the
  // data files are not changed. Call after loading; a release drops them.
  //
  // Parses `bytes` as a user dictionary against the data's part-of-speech
  // tags and, when no line is bad, adds its words. False with the problems
  // appended to *problems (nothing added) otherwise.
  bool LoadUserDictionary(std::string_view bytes, TextEncoding encoding,
                          std::vector<UserDictProblem>* problems);
  // Adds words already parsed; returns the number added.
  int AddUserWords(const std::vector<DictWord>& words);
  // The part-of-speech tags of the loaded data: the tags a user word may
  // carry.
  const std::vector<int>& partOfSpeechTags() const {
    return posTagger.context.tagTable();
  }
  // Segments one chunk of double-byte characters (at most kMaxChunkBytes)
  // and ranks its results into rankedResults / rankedScores. A null chunk or
  // one longer than kMaxChunkBytes is refused: false, resultCount() 0 and
  // rankedResults[0] empty. The resources must have been loaded.
  bool SegmentSentence(const char* chunk);
  bool IsStopWord(const char* text) const;

  // Scores, orders and adjusts the segmenter's results into rankedResults.
  bool RankResults();

  // Number of valid entries of rankedResults after SegmentSentence.
  int resultCount() const { return segmenter.resultCount; }

  std::vector<Result> rankedResults;  // kMaxResults entries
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
  CWordFormation wordFormation;
  FormationSettings formationSettings;

 private:
  // Empties every resource, loaded or not.
  void ClearResources();

  WordFormationScratch formationScratch_;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_FACADE_WORD_SEGMENT_H_
