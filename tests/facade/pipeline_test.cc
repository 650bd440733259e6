// The whole sentence pipeline on the small hand-made data set: rough pass,
// name recognition, refining pass, tagging, ranking and adjustment, and the
// output tags.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/facade/render_tag.h"
#include "engine/facade/word_segment.h"
#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/facade/sample_data.h"

namespace veldra {
namespace {

class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    const std::string data = dir_.path() + "/data";
    std::filesystem::create_directory(data);
    std::string error;
    ASSERT_TRUE(sample::CopySampleData(data, &error)) << error;
    ASSERT_TRUE(seg_->LoadResources(dir_.path(), &error)) << error;
  }

  // The words of ranked result r between the sentence markers, each with
  // its rendered tag: "王/nh 小明/nh ...".
  std::string Rendered(int r = 0) const {
    std::string out;
    const Result& result = seg_->rankedResult(r);
    for (int k = 1; result[k].text[0] != '\0' && result[k + 1].text[0] != '\0';
         ++k) {
      char tag[3];
      RenderTag(tag, result[k].tag);
      if (!out.empty()) out += ' ';
      out += std::string(result[k].text) + "/" + tag;
    }
    return out;
  }

  // The same with the internal tag names.
  std::string Tagged(int r = 0) const {
    std::string out;
    const Result& result = seg_->rankedResult(r);
    for (int k = 0; result[k].text[0] != '\0'; ++k) {
      if (!out.empty()) out += ' ';
      out += std::string(result[k].text) + "/" + TagName(result[k].tag);
    }
    return out;
  }

  sample::TempDir dir_;
  std::unique_ptr<CWordSegment> seg_ = std::make_unique<CWordSegment>();
};

TEST_F(PipelineTest, NamesNumbersAndDatesWithOutputTags) {
  seg_->set_stageMask(7);
  ASSERT_TRUE(seg_->SegmentSentence("王小明一九九八年在北京买了三百五十本书"));
  ASSERT_GE(seg_->resultCount(), 1);
  // The person name is found, joined, then split into surname and given
  // name; the date and the number are single words; nr renders as nh, t as
  // nt, and uj/ul fold into u.
  EXPECT_EQ(Rendered(),
            "王/nh 小明/nh 一九九八年/nt 在/p 北京/ns 买/v 了/u 三百五十/m "
            "本/q 书/n")
      << Tagged();
  EXPECT_EQ(seg_->IsStopWord("了"), true);
}

TEST_F(PipelineTest, SentenceMarkersFrameEveryResult) {
  seg_->set_stageMask(7);
  ASSERT_TRUE(seg_->SegmentSentence("中国"));
  ASSERT_GE(seg_->resultCount(), 1);
  for (int r = 0; r < seg_->resultCount(); ++r) {
    EXPECT_EQ(Tagged(r).rfind("始##始/", 0), 0u) << Tagged(r);
    EXPECT_EQ(Rendered(r), "中国/ns");
  }
  const Result& best = seg_->rankedResult(0);
  EXPECT_STREQ(best[2].text, "末##末");
  EXPECT_EQ(best[3].text[0], '\0');
}

TEST_F(PipelineTest, StageMaskZeroFindsNoNamesAndTagsNothing) {
  seg_->set_stageMask(0);
  ASSERT_TRUE(seg_->SegmentSentence("王小明在北京"));
  // Without the recognizers the name stays three characters; without the
  // tagger the words keep the tags the word net gave them (0 for unknown
  // characters, the dictionary tag otherwise).
  EXPECT_EQ(Tagged(), "始##始/1 王/0 小/0 明/0 在/p 北京/ns 末##末/4");

  seg_->set_stageMask(STAGE_PERSON);
  ASSERT_TRUE(seg_->SegmentSentence("王小明在北京"));
  EXPECT_EQ(Tagged(), "始##始/1 王小明/-28274 在/p 北京/ns 末##末/4");
}

TEST_F(PipelineTest, ScoresAreOrderedFromTheBest) {
  seg_->set_stageMask(7);
  ASSERT_TRUE(seg_->SegmentSentence("我很喜欢读书"));
  for (int r = 1; r < seg_->resultCount(); ++r) {
    EXPECT_GE(seg_->rankedScore(r - 1), seg_->rankedScore(r));
  }
  EXPECT_EQ(Rendered(), "我/r 很/d 喜欢/v 读/v 书/n");
}

// The data shipped in data/ loads into the facade and segments a sentence:
// the words cover the text, and the date and the number are merged whatever
// the dictionaries hold.
TEST(ShippedDataTest, LoadsAndSegments) {
  const std::string data = std::string(VELDRA_SOURCE_DIR) + "/data";
  if (!std::filesystem::exists(data + "/coreDict.dct")) {
    GTEST_SKIP() << "no shipped data in " << data;
  }
  auto seg = std::make_unique<CWordSegment>();
  std::string error;
  ASSERT_TRUE(seg->LoadResourcesFromDir(data, &error)) << error;
  seg->set_stageMask(7);
  const std::string text = "王小明一九九八年在北京买了三百五十本书";
  ASSERT_TRUE(seg->SegmentSentence(text.c_str()));
  ASSERT_GE(seg->resultCount(), 1);
  const Result& best = seg->rankedResult(0);
  EXPECT_STREQ(best[0].text, "始##始");
  std::string joined;
  bool date = false, number = false;
  int k = 1;
  for (; best[k + 1].text[0] != '\0'; ++k) {
    joined += best[k].text;
    date |= std::string(best[k].text) == "一九九八年" && best[k].tag == kTagT;
    number |= std::string(best[k].text) == "三百五十" && best[k].tag == kTagM;
  }
  EXPECT_STREQ(best[k].text, "末##末");
  EXPECT_EQ(joined, text);
  EXPECT_TRUE(date);
  EXPECT_TRUE(number);
}

}  // namespace
}  // namespace veldra
