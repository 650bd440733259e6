// Fuzz target: the compiled tables of a data folder (tables.bin) read by
// CModel::Load, in a data folder whose other files are the shipped ones.
// The fuzzer's bytes are tried three times: as the whole file (its header
// then mostly refused, or out of date so that the tables are built), after
// a header that matches the folder (WriteTablesHeader), so that the tables
// themselves are read from the first (the dictionaries' entries, index and
// the core dictionary's prefix trie, CDictionary::LoadTables), and after the shipped tables up to the path
// scorer's mark, so that the last sections are the fuzzer's bytes: the
// path scorer's weights (CPathScorer::LoadTables), the word-formation
// model's table (CWordFormation::LoadTables) and the role dictionaries
// (CDictionary::LoadTables, entries and hash index). A refused file says why,
// naming the file; a model that loads segments a few fixed sentences
// (unknown words, names, numbers, letters) under every stage, and the best
// result must spell each sentence.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/facade/model_tables.h"
#include "engine/lexicon/file_bytes.h"
#include "fuzz/model_file_target.h"

using veldra::fuzz::Check;

namespace {

// A scratch data folder: every shipped file linked, but tables.bin.
std::string g_dataDir;
// The header of a table file that stands for that folder.
std::string g_header;
// The shipped table file up to the path scorer's mark.
std::string g_beforeScorer;

// Loads the folder with `bytes` as its tables.bin: refused naming the file,
// or a model whose best results spell the sentences.
void LoadWithTables(std::string_view bytes) {
  veldra::fuzz::WriteDataFile(g_dataDir, veldra::kModelTablesFile, bytes);
  const veldra::ModelOrError loaded = veldra::CModel::Load(g_dataDir);
  if (!loaded) {
    const std::string path = g_dataDir + "/" + veldra::kModelTablesFile;
    Check(loaded.error.rfind(path + ": ", 0) == 0,
          "a refused table file says why, naming the file");
    return;
  }
  // GBK sentences without spaces, each within the segmenter's limits.
  veldra::fuzz::SegmentSentences(
      loaded.model, veldra::kAllStages,
      {
          "铁栅栏旁的献血者说，今天天气很好。",
          "张三丰和玛丽亚在北京大学读了3年书",
          "ＡＢＣ公司１９９８年推出了云芯智算平台abc123",
          "末##末",
      },
      [](const veldra::Result&) {});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dataDir = veldra::fuzz::ScratchDataWithout(veldra::kModelTablesFile);
  veldra::CTableWriter header;
  std::string error;
  Check(veldra::WriteTablesHeader(g_dataDir, &header, &error),
        "the shipped data files are read");
  g_header = header.bytes();
  // The shipped file ends with the scorer's mark and weights, the
  // formation model's mark and table and the role dictionaries' marks and
  // tables, as the shipped models write them.
  Check(veldra::ReadFileBytes(std::string(VELDRA_SOURCE_DATA_DIR) + "/" +
                                  veldra::kModelTablesFile,
                              &g_beforeScorer, &error),
        "the shipped table file is read");
  const veldra::ModelOrError shipped = veldra::CModel::Load(g_dataDir);
  Check(static_cast<bool>(shipped), "the shipped data loads");
  veldra::CTableWriter last;
  last.PutUint64(1);
  shipped.model->pathScorer().SaveTables(&last);
  last.PutUint64(1);
  shipped.model->wordFormation().SaveTables(&last);
  for (const veldra::CUnknowWord* recognizer :
       {&shipped.model->person(), &shipped.model->place(),
        &shipped.model->translit()}) {
    last.PutUint64(1);
    recognizer->roleDictionary.SaveTables(&last);
  }
  Check(g_beforeScorer.size() > last.bytes().size() &&
            g_beforeScorer.compare(g_beforeScorer.size() - last.bytes().size(),
                                   std::string::npos, last.bytes()) == 0,
        "the shipped table file ends with the models' sections");
  g_beforeScorer.resize(g_beforeScorer.size() - last.bytes().size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  LoadWithTables(bytes);
  LoadWithTables(g_header + std::string(bytes));
  LoadWithTables(g_beforeScorer + std::string(bytes));
  return 0;
}
