// Training the part-of-speech tagger on a small corpus written here: the
// model gives the words of its training sentences their corpus tags (name
// and number tags among them, an ambiguous word by its context), and
// training again gives the same bytes.
#include "tools/trainer/pos_training.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/tagging/pos_tagger.h"
#include "engine/text/class_words.h"
#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/tools/temp_dir.h"
#include "tools/trainer/corpus_reader.h"

namespace veldra {
namespace {

// 报道 is a verb after a name and a noun after 的.
const char kCorpus[] =
    "20260101-01-001-001/m  记者/n  王/nr  小明/nr  报道/v  ：/w  北京/ns  "
    "举行/v  ３/m  次/q  会议/n  。/w\n"
    "20260101-01-002-001/m  他/r  看/v  了/u  新华社/nt  的/u  报道/n  。/w\n"
    "20260101-01-003-001/m  王/nr  小明/nr  报道/v  会议/n  。/w\n";

class PosTrainingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(ParseCorpusText(kCorpus, "test", &corpus_, &error)) << error;
    for (const CorpusParagraph& p : corpus_) {
      paragraphs_.push_back(&p);
      SplitSentences(p, SentenceSplit::kLine, &sentences_);
    }
  }

  // Trains into `path` with every fold holding one article.
  void TrainInto(const std::string& path) {
    const FoldDictionary folds(paragraphs_, 3);
    PosTrainingOptions options;
    options.minWeight = 0;
    options.hideFoldUnknownText = false;
    std::string error;
    ASSERT_TRUE(TrainPosTagger(sentences_, folds, dictionary_, options, path,
                               nullptr, &error))
        << error;
  }

  TempDir dir_;
  std::vector<CorpusParagraph> corpus_;
  std::vector<const CorpusParagraph*> paragraphs_;
  std::vector<Sentence> sentences_;
  CDictionary dictionary_;
};

TEST_F(PosTrainingTest, TagsItsTrainingSentencesAsTheCorpus) {
  const std::string path = dir_.File("postag.mdl");
  TrainInto(path);
  CPosTagger tagger;
  std::string error;
  ASSERT_TRUE(tagger.Load(path, &error)) << error;
  PosTagScratch scratch;
  for (const CorpusParagraph& p : corpus_) {
    Result result;
    int k = 0;
    std::strcpy(result[k++].text, kBeginMarker);
    for (const CorpusToken& t : p.tokens) std::strcpy(result[k++].text, t.word.c_str());
    std::strcpy(result[k++].text, kEndMarker);
    result[k].text[0] = '\0';
    tagger.TagResult(result.data(), dictionary_, nullptr, 0, &scratch);
    for (size_t i = 0; i < p.tokens.size(); ++i) {
      EXPECT_EQ(TagName(result[i + 1].tag), TagName(p.tokens[i].tag))
          << "line " << p.lineNumber << " word " << i;
    }
  }
}

TEST_F(PosTrainingTest, TrainingAgainGivesTheSameBytes) {
  TrainInto(dir_.File("a.mdl"));
  TrainInto(dir_.File("b.mdl"));
  const std::string a = ReadBytes(dir_.File("a.mdl"));
  EXPECT_FALSE(a.empty());
  EXPECT_TRUE(a == ReadBytes(dir_.File("b.mdl")));
}

}  // namespace
}  // namespace veldra
