// Fuzz target: a part-of-speech model (postag.mdl) read from arbitrary
// bytes by CPosTagger::Load. A refused file says why, naming the file, and
// leaves the model empty. A model that loads is loaded again as the
// postag.mdl of a data folder holding the rest of the shipped data
// (CModel::Load), and a segmenter over it, under the command line's default
// stages (whose tagger stage reads it), segments a few fixed sentences
// (unknown words, names, numbers, letters): the best result must still
// spell each sentence, every word zero-terminated and tagged.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/stages.h"
#include "engine/facade/model.h"
#include "engine/facade/segmenter.h"
#include "engine/tagging/pos_tagger.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/shipped_segmenter.h"

using veldra::fuzz::Check;
using veldra::fuzz::CheckSame;

namespace {

// GBK sentences without spaces, each within the segmenter's limits.
constexpr const char* kSentences[] = {
    "铁栅栏旁的献血者说，今天天气很好。",
    "张三丰和玛丽亚在北京大学读了3年书",
    "ＡＢＣ公司１９９８年推出了云芯智算平台abc123",
    "末##末",
};

// A scratch data folder: every shipped file linked, but postag.mdl.
std::string g_dataDir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dataDir = veldra::fuzz::ScratchPath("data");
  std::filesystem::create_directory(g_dataDir);
  for (const auto& entry :
       std::filesystem::directory_iterator(VELDRA_SOURCE_DATA_DIR)) {
    if (entry.path().filename() == "postag.mdl") continue;
    std::filesystem::create_symlink(
        std::filesystem::absolute(entry.path()),
        std::filesystem::path(g_dataDir) / entry.path().filename());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const veldra::fuzz::MemoryFile file(bytes);
  veldra::CPosTagger tagger;
  std::string error;
  if (!tagger.Load(file.path(), &error)) {
    Check(error.rfind(file.path() + ": ", 0) == 0,
          "a refused model says why, naming the file");
    Check(tagger.empty() && tagger.missingFile().empty(),
          "a refused model leaves the model empty");
    return 0;
  }
  Check(tagger.missingFile().empty(), "a file that is there is not missing");

  const std::string path = g_dataDir + "/postag.mdl";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  Check(out != nullptr && std::fwrite(bytes.data(), 1, size, out) == size &&
            std::fclose(out) == 0,
        "the scratch model is written");
  const veldra::ModelOrError loaded = veldra::CModel::Load(g_dataDir);
  Check(static_cast<bool>(loaded), "the data loads with a model that loads");
  veldra::CSegmenter segmenter(loaded.model, veldra::kCommandLineStages);
  for (const char* sentence : kSentences) {
    Check(segmenter.SegmentSentence(sentence), "a short sentence is taken");
    Check(segmenter.resultCount() > 0, "a sentence has a result");
    CheckSame(veldra::fuzz::BestResultText(segmenter), sentence,
              "the best result spells the sentence");
    const veldra::Result& best = segmenter.rankedResult(0);
    for (int k = 1; best[k].text[0] != '\0' && best[k + 1].text[0] != '\0';
         ++k) {
      Check(tagger.TagIndex(best[k].tag) >= 0,
            "every word gets a tag of the model");
    }
  }
  return 0;
}
