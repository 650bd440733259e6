// For the fuzz targets of one file of the data folder (wordform.mdl,
// postag.mdl, scorer.mdl, tables.bin): the checks of a file loaded alone,
// and a run of the whole data with the file in place. For the thread that
// runs the target.
#ifndef VELDRA_FUZZ_MODEL_FILE_TARGET_H_
#define VELDRA_FUZZ_MODEL_FILE_TARGET_H_

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/stages.h"
#include "engine/facade/model.h"
#include "engine/facade/segmenter.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/shipped_segmenter.h"

namespace veldra::fuzz {

// A scratch data folder linking every shipped data file but `fileName`.
inline std::string ScratchDataWithout(const std::string& fileName) {
  const std::string dir = ScratchPath("data");
  std::filesystem::create_directory(dir);
  for (const auto& entry :
       std::filesystem::directory_iterator(VELDRA_SOURCE_DATA_DIR)) {
    if (entry.path().filename() == fileName) continue;
    std::filesystem::create_symlink(
        std::filesystem::absolute(entry.path()),
        std::filesystem::path(dir) / entry.path().filename());
  }
  return dir;
}

// Loads `file` alone into `model` (CWordFormation, CPosTagger): a refused
// file says why, naming the file, and leaves the model empty. True when it
// loaded.
template <typename Model>
bool LoadsAlone(Model* model, const MemoryFile& file) {
  std::string error;
  if (!model->Load(file.path(), &error)) {
    Check(error.rfind(file.path() + ": ", 0) == 0,
          "a refused model says why, naming the file");
    Check(model->empty() && model->missingFile().empty(),
          "a refused model leaves the model empty");
    return false;
  }
  Check(model->missingFile().empty(), "a file that is there is not missing");
  return true;
}

// Writes `bytes` as `dataDir`/`fileName`.
inline void WriteDataFile(const std::string& dataDir,
                          const std::string& fileName, std::string_view bytes) {
  const std::string path = dataDir + "/" + fileName;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  Check(out != nullptr &&
            std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() &&
            std::fclose(out) == 0,
        "the scratch data file is written");
}

// Segments each of `sentences` (GBK, without spaces, within the
// segmenter's limits) over `model` at `stages`: the best result must spell
// the sentence; `checkBest` sees it after that.
template <typename CheckBest>
void SegmentSentences(const ModelPtr& model, int stages,
                      std::initializer_list<const char*> sentences,
                      CheckBest checkBest) {
  CSegmenter segmenter(model, stages);
  for (const char* sentence : sentences) {
    Check(segmenter.SegmentSentence(sentence), "a short sentence is taken");
    Check(segmenter.resultCount() > 0, "a sentence has a result");
    CheckSame(BestResultText(segmenter), sentence,
              "the best result spells the sentence");
    checkBest(segmenter.rankedResult(0));
  }
}

// Writes `bytes` as `dataDir`/`fileName`, loads that data folder (which
// must load) and segments `sentences` at `stages` (by default the command
// line's) as SegmentSentences does.
template <typename CheckBest>
void SegmentWithFile(const std::string& dataDir, const std::string& fileName,
                     std::string_view bytes,
                     std::initializer_list<const char*> sentences,
                     CheckBest checkBest, int stages = kCommandLineStages) {
  WriteDataFile(dataDir, fileName, bytes);
  const ModelOrError loaded = CModel::Load(dataDir);
  Check(static_cast<bool>(loaded), "the data loads with a model that loads");
  SegmentSentences(loaded.model, stages, sentences, checkBest);
}

}  // namespace veldra::fuzz

#endif  // VELDRA_FUZZ_MODEL_FILE_TARGET_H_
