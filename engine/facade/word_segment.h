// CWordSegment: the segmenter facade of the dialog and the tools, a thin
// owner of a model (engine/facade/model.h) and a segmenter over it
// (engine/facade/segmenter.h).
//
// Use: LoadResources (or LoadResourcesFromDir), set_stageMask, then for
// each chunk SegmentSentence and read rankedResult(0 .. resultCount() - 1);
// ReleaseResources at the end of a run.
//
// Thread-safety: none; one call at a time per object. Several of them may
// share one loaded model (ShareResources), one per thread.
#ifndef VELDRA_ENGINE_FACADE_WORD_SEGMENT_H_
#define VELDRA_ENGINE_FACADE_WORD_SEGMENT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/facade/model.h"
#include "engine/facade/segmenter.h"
#include "engine/lexicon/user_dict.h"

namespace veldra {

class CWordSegment {
 public:
  CWordSegment();
  ~CWordSegment();
  CWordSegment(const CWordSegment&) = delete;
  CWordSegment& operator=(const CWordSegment&) = delete;

  // Loads every data file from startDir + "/data/". True when all loaded or
  // already loaded; otherwise false with *error naming the file and cause.
  bool LoadResources(const std::string& startDir, std::string* error = nullptr);
  // The same with the data folder itself named (CModel::Load). A failed
  // load leaves the object unloaded and empty, so the next call reads
  // everything again.
  bool LoadResourcesFromDir(const std::string& dataDir,
                            std::string* error = nullptr);
  void ReleaseResources();
  bool loaded() const { return loaded_; }
  // Takes the loaded model of `other` (user words included), shared, not
  // copied. False, nothing changed, when `other` is not loaded.
  bool ShareResources(const CWordSegment& other);
  // Takes `model` (not null) as the loaded model.
  void UseModel(ModelPtr model);
  std::vector<std::string> MissingModelFiles(uint16_t stages) const {
    return model_->MissingModelFiles(stages);
  }

  // User words (engine/lexicon/user_dict.h) enter the core dictionary in
  // memory (a model of this object's own, CModel::WithUserWords); the data
  // files are not changed. Call after loading; a release drops them.
  //
  // Parses `bytes` as a user dictionary against the data's part-of-speech
  // tags and, when no line is bad, adds its words. False with the problems
  // appended to *problems (nothing added) otherwise.
  bool LoadUserDictionary(std::string_view bytes, TextEncoding encoding,
                          std::vector<UserDictProblem>* problems);
  // Adds words already parsed; returns the number added.
  int AddUserWords(const std::vector<DictWord>& words);
  const std::vector<int>& partOfSpeechTags() const {
    return model_->partOfSpeechTags();
  }

  uint16_t stageMask() const { return segmenter_->stageMask(); }
  void set_stageMask(uint16_t mask) { segmenter_->set_stageMask(mask); }

  // CSegmenter::SegmentSentence.
  bool SegmentSentence(const char* chunk) {
    return segmenter_->SegmentSentence(chunk);
  }
  int resultCount() const { return segmenter_->resultCount(); }
  const Result& rankedResult(int r) const {
    return segmenter_->rankedResult(r);
  }
  double rankedScore(int r) const { return segmenter_->rankedScore(r); }
  bool IsStopWord(const char* text) const {
    return text != nullptr && model_->IsStopWord(text);
  }

  const CModel& model() const { return *model_; }
  const ModelPtr& sharedModel() const { return model_; }
  CSegmenter& segmenter() { return *segmenter_; }

 private:
  ModelPtr model_;
  std::unique_ptr<CSegmenter> segmenter_;
  bool loaded_ = false;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_FACADE_WORD_SEGMENT_H_
