// Fuzz target: a path scorer model (scorer.mdl) read from arbitrary bytes
// by CPathScorer::Load. A refused file says why, naming the file, and
// leaves the scorer with the joint weights and no lexical weights. A model
// that loads is loaded again as the scorer.mdl of a data folder holding the
// rest of the shipped data (CModel::Load), and a segmenter over it, under
// the command line's stages and the path scorer (stage 128, which scores
// the candidate net's cells with it), segments a few fixed sentences
// (unknown words, names, numbers, letters): the best result must still
// spell each sentence.
#include <cstdint>
#include <string>

#include "engine/tagging/path_features.h"
#include "engine/tagging/path_scorer.h"
#include "fuzz/model_file_target.h"

using veldra::fuzz::Check;

namespace {

// A scratch data folder: every shipped file linked, but scorer.mdl.
std::string g_dataDir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dataDir = veldra::fuzz::ScratchDataWithout("scorer.mdl");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const veldra::fuzz::MemoryFile file(bytes);
  veldra::CPathScorer scorer;
  std::string error;
  if (!scorer.Load(file.path(), &error)) {
    Check(error.rfind(file.path() + ":", 0) == 0,
          "a refused model says why, naming the file");
    Check(scorer.weights() ==
                  veldra::JointPathWeights(veldra::JointSettings()) &&
              scorer.lexicalCount() == 0,
          "a refused model leaves the joint weights alone");
    return 0;
  }
  Check(scorer.missingFile().empty(), "a file that is there is not missing");
  // GBK sentences without spaces, each within the segmenter's limits.
  veldra::fuzz::SegmentWithFile(
      g_dataDir, "scorer.mdl", bytes,
      {
          "铁栅栏旁的献血者说，今天天气很好。",
          "张三丰和玛丽亚在北京大学读了3年书",
          "ＡＢＣ公司１９９８年推出了云芯智算平台abc123",
          "末##末",
      },
      [](const veldra::Result&) {},
      veldra::kCommandLineStages | veldra::STAGE_SCORER);
  return 0;
}
