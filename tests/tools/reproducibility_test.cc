// The shipped data/ is what the trainer builds from the corpus: where the
// corpus is present, retrain and compare byte for byte.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/tools/temp_dir.h"
#include "tools/trainer/corpus_reader.h"
#include "tools/trainer/trainer.h"

namespace veldra {
namespace {

TEST(ReproducibilityTest, RetrainingGivesTheShippedData) {
  const std::string corpus = VELDRA_SOURCE_DIR "/../shared/corpus/199801.txt";
  if (std::getenv("VELDRA_SANITIZED") != nullptr) {
    GTEST_SKIP() << "retraining from the corpus is too slow in the sanitizer build";
  }
  if (!std::filesystem::exists(corpus)) {
    GTEST_SKIP() << "corpus " << corpus << " is absent; the shipped data is not checked";
  }
  std::vector<CorpusParagraph> paragraphs;
  std::string error;
  ASSERT_TRUE(ReadCorpus(corpus, &paragraphs, &error)) << error;
  TempDir dir;
  TrainOptions options;  // the defaults that built data/ (data/README.md)
  options.outDir = dir.path();
  ASSERT_TRUE(Train(paragraphs, options, nullptr, &error)) << error;
  for (const char* f : {"coreDict.dct", "BigramDict.dct", "lexical.ctx", "nr.dct",
                        "nr.ctx", "ns.dct", "ns.ctx", "tr.dct", "tr.ctx",
                        "wordform.mdl", "postag.mdl", "scorer.mdl", "stopwords.txt",
                        "splitwords.txt", "tables.bin"}) {
    std::string shipped = ReadBytes(VELDRA_SOURCE_DIR "/data/" + std::string(f));
    ASSERT_FALSE(shipped.empty()) << "data/" << f << " is missing";
    EXPECT_TRUE(shipped == ReadBytes(dir.path() + "/" + f))
        << "data/" << f << " differs from what the trainer builds";
  }
}

}  // namespace
}  // namespace veldra
