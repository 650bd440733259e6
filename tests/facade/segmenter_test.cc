// CModel and CSegmenter, the engine's public interface: a load gives a
// model or an error value, user words give a new model and leave the old
// one as it was, and Segment gives back every character of a text, with
// tags, also when the text is longer than one sentence of the pipeline.
#include "engine/facade/segmenter.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/facade/sample_data.h"

namespace veldra {
namespace {

class SegmenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_.path() + "/data";
    std::filesystem::create_directory(data_);
    std::string error;
    ASSERT_TRUE(sample::CopySampleData(data_, &error)) << error;
  }

  static std::string Joined(const std::vector<Word>& words) {
    std::string text;
    for (const Word& w : words) text += w.text;
    return text;
  }

  sample::TempDir dir_;
  std::string data_;
};

TEST_F(SegmenterTest, LoadGivesAModelOrAnError) {
  ModelOrError loaded = CModel::Load(data_);
  ASSERT_TRUE(loaded) << loaded.error;
  EXPECT_TRUE(loaded.model->coreDict().HasWords());
  EXPECT_TRUE(loaded.error.empty());

  std::filesystem::remove(data_ + "/lexical.ctx");
  ModelOrError failed = CModel::Load(data_);
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.model, nullptr);
  EXPECT_NE(failed.error.find("lexical.ctx"), std::string::npos)
      << failed.error;
}

// The derived model has the words; the base model, and a segmenter over
// it, do not; everything but the core dictionary stays shared.
TEST_F(SegmenterTest, UserWordsMakeANewModel) {
  ModelOrError loaded = CModel::Load(data_);
  ASSERT_TRUE(loaded) << loaded.error;
  const ModelPtr base = loaded.model;
  int added = 0;
  const ModelPtr derived =
      CModel::WithUserWords(base, {{"很好", TagHandle('a'), 1000}}, &added);
  EXPECT_EQ(added, 1);
  char word[kMaxWordBytes] = "很好";
  EXPECT_TRUE(derived->coreDict().ContainsWord(word, -1));
  std::strcpy(word, "很好");
  EXPECT_FALSE(base->coreDict().ContainsWord(word, -1));
  EXPECT_TRUE(derived->bigramDict().SharesContentsWith(base->bigramDict()));

  CSegmenter before(base, STAGE_POS_TAG);
  CSegmenter after(derived, STAGE_POS_TAG);
  const std::vector<Word> a = before.Segment("他很好");
  const std::vector<Word> b = after.Segment("他很好");
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[1].text, "很好");
  EXPECT_EQ(b[1].tag, TagHandle('a'));
  EXPECT_EQ(Joined(a), "他很好");
  EXPECT_NE(a.size(), 2u);
}

// Every character comes back, in order, whatever the text's length; a text
// longer than one sentence of the pipeline is halved until it fits.
TEST_F(SegmenterTest, SegmentKeepsEveryCharacter) {
  ModelOrError loaded = CModel::Load(data_);
  ASSERT_TRUE(loaded) << loaded.error;
  CSegmenter segmenter(loaded.model, kAllStages);
  std::string longText;
  while (longText.size() <= static_cast<size_t>(kMaxChunkBytes)) {
    longText += "我很喜欢读书abc123";
  }
  const std::string texts[] = {"", "书", "a", "我很喜欢读书", "中国人很好",
                               "ＡＢＣ１２３书", longText};
  for (const std::string& text : texts) {
    const std::vector<Word> words = segmenter.Segment(text);
    EXPECT_EQ(Joined(words), text);
    for (const Word& w : words) {
      EXPECT_FALSE(w.text.empty()) << text;
      EXPECT_NE(w.tag, kUntagged) << text << ": " << w.text;
    }
  }
}

// Stage 32 retags the words of the default pipeline and never changes
// them; without postag.mdl it leaves the tags alone and the load says so.
// The model here has no features: every word gets its first tag.
TEST_F(SegmenterTest, TheTrainedTaggerChangesTagsOnly) {
  CPosTagger::Weights tagsOnly;
  tagsOnly.tags = {kTagN, kTagV};
  std::string error;
  ASSERT_TRUE(CPosTagger::Write(tagsOnly, data_ + "/postag.mdl", &error))
      << error;
  const std::string texts[] = {"我很喜欢读书", "中国人很好", "他说今天的天气很好",
                               "ＡＢＣ１２３书"};
  const uint16_t without = kAllStages & ~STAGE_TAGGER;
  auto segmentAll = [&](const ModelPtr& model, uint16_t stages) {
    CSegmenter segmenter(model, stages);
    std::vector<std::vector<Word>> all;
    for (const std::string& text : texts) all.push_back(segmenter.Segment(text));
    return all;
  };
  ModelOrError loaded = CModel::Load(data_);
  ASSERT_TRUE(loaded) << loaded.error;
  const CPosTagger& tagger = loaded.model->posTagger();
  ASSERT_FALSE(tagger.empty());
  const auto before = segmentAll(loaded.model, without);
  const auto after = segmentAll(loaded.model, kAllStages);
  for (size_t t = 0; t < before.size(); ++t) {
    ASSERT_EQ(before[t].size(), after[t].size()) << texts[t];
    for (size_t w = 0; w < after[t].size(); ++w) {
      EXPECT_EQ(before[t][w].text, after[t][w].text) << texts[t];
      EXPECT_EQ(after[t][w].tag, kTagN) << texts[t] << ": " << after[t][w].text;
    }
  }

  std::filesystem::remove(data_ + "/postag.mdl");
  ModelOrError withoutModel = CModel::Load(data_);
  ASSERT_TRUE(withoutModel) << withoutModel.error;
  const std::vector<std::string> notes =
      withoutModel.model->MissingModelFiles(STAGE_TAGGER);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("postag.mdl is missing"), std::string::npos)
      << notes[0];
  const auto untouched = segmentAll(withoutModel.model, kAllStages);
  for (size_t t = 0; t < before.size(); ++t) {
    ASSERT_EQ(before[t].size(), untouched[t].size());
    for (size_t w = 0; w < before[t].size(); ++w) {
      EXPECT_EQ(before[t][w].tag, untouched[t][w].tag) << texts[t];
    }
  }
}

}  // namespace
}  // namespace veldra
