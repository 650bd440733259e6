/*
 * Keeps a model and a segmenter over it as a pair that changes together: each change of model
 * builds a new segmenter and carries the stage mask across. An empty model is held before loading
 * and after a release, so the forwarding calls still have both objects. References obtained from
 * rankedResult or segmenter() end with the old segmenter.
 */
#include "engine/facade/word_segment.h"

namespace veldra {

CWordSegment::CWordSegment()
    : model_(std::make_shared<CModel>()),
      segmenter_(std::make_unique<CSegmenter>(model_, 0)) {}

CWordSegment::~CWordSegment() = default;

bool CWordSegment::LoadResources(const std::string& startDir,
                                 std::string* error) {
  // Paths are built as std::string, so a start directory of any length is
  // joined whole; a path the system cannot open fails with its own cause.
  return LoadResourcesFromDir(startDir + "/data", error);
}

bool CWordSegment::LoadResourcesFromDir(const std::string& dataDir,
                                        std::string* error) {
  // A loaded object returns at once, even when dataDir names another folder; ReleaseResources must
  // come first to read that one.
  if (loaded_) return true;
  ModelOrError loaded = CModel::Load(dataDir);
  if (!loaded) {
    if (error != nullptr) *error = loaded.error;
    return false;
  }
  UseModel(std::move(loaded.model));
  return true;
}

void CWordSegment::UseModel(ModelPtr model) {
  const uint16_t mask = segmenter_->stageMask();
  model_ = std::move(model);
  segmenter_ = std::make_unique<CSegmenter>(model_, mask);
  loaded_ = true;
}

void CWordSegment::ReleaseResources() {
  if (!loaded_) return;
  const uint16_t mask = segmenter_->stageMask();
  model_ = std::make_shared<CModel>();
  segmenter_ = std::make_unique<CSegmenter>(model_, mask);
  loaded_ = false;
}

bool CWordSegment::ShareResources(const CWordSegment& other) {
  if (!other.loaded_ || &other == this) return false;
  UseModel(other.model_);
  return true;
}

bool CWordSegment::LoadUserDictionary(std::string_view bytes,
                                      TextEncoding encoding,
                                      std::vector<UserDictProblem>* problems) {
  std::vector<DictWord> words;
  if (!ParseUserDictionary(bytes, encoding, partOfSpeechTags(), &words,
                           problems)) {
    return false;
  }
  AddUserWords(words);
  return true;
}

int CWordSegment::AddUserWords(const std::vector<DictWord>& words) {
  if (words.empty()) return 0;
  int added = 0;
  ModelPtr derived = CModel::WithUserWords(model_, words, &added);
  // UseModel sets loaded_, but adding user words to an empty model is not a load; left true, the
  // flag would make LoadResourcesFromDir return without reading a file.
  const bool wasLoaded = loaded_;
  UseModel(std::move(derived));
  loaded_ = wasLoaded;
  return added;
}

}  // namespace veldra
