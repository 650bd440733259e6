// Fuzz target: a part-of-speech model (postag.mdl) read from arbitrary
// bytes by CPosTagger::Load. A refused file says why, naming the file, and
// leaves the model empty. A model that loads is loaded again as the
// postag.mdl of a data folder holding the rest of the shipped data
// (CModel::Load), and a segmenter over it, under the command line's default
// stages (whose tagger stage reads it), segments a few fixed sentences
// (unknown words, names, numbers, letters): the best result must still
// spell each sentence, every word zero-terminated and tagged.
#include <cstdint>
#include <string>

#include "engine/tagging/pos_tagger.h"
#include "fuzz/model_file_target.h"

using veldra::fuzz::Check;

namespace {

// A scratch data folder: every shipped file linked, but postag.mdl.
std::string g_dataDir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dataDir = veldra::fuzz::ScratchDataWithout("postag.mdl");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const veldra::fuzz::MemoryFile file(bytes);
  veldra::CPosTagger tagger;
  if (!veldra::fuzz::LoadsAlone(&tagger, file)) return 0;
  // GBK sentences without spaces, each within the segmenter's limits.
  veldra::fuzz::SegmentWithFile(
      g_dataDir, "postag.mdl", bytes,
      {
          "铁栅栏旁的献血者说，今天天气很好。",
          "张三丰和玛丽亚在北京大学读了3年书",
          "ＡＢＣ公司１９９８年推出了云芯智算平台abc123",
          "末##末",
      },
      [&](const veldra::Result& best) {
        for (int k = 1; best[k].text[0] != '\0' && best[k + 1].text[0] != '\0';
             ++k) {
          Check(tagger.TagIndex(best[k].tag) >= 0,
                "every word gets a tag of the model");
        }
      });
  return 0;
}
