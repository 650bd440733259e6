// The trained part-of-speech tagger: its file checks, and the tags it gives
// a result with a model that has memorized the tags of one sentence.
#include "engine/tagging/pos_tagger.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/text/class_words.h"
#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/common/file_contents.h"
#include "tests/tagging/tagging_fixture.h"

namespace veldra {
namespace {

using test::ReadAll;
using test::WriteAll;

struct Tagged {
  std::string word;
  int tag;
};

const std::vector<int32_t> kTags = {kTagN, kTagNr, kTagV};

// A model whose every static feature of each word of `sentence` (looked up
// in no dictionary) weighs `weight` for the word's tag.
CPosTagger::Weights Memorize(const std::vector<Tagged>& sentence,
                             int weight = 100) {
  std::vector<PosWordFacts> words;
  for (const Tagged& t : sentence) {
    words.push_back(DescribeWord(t.word, nullptr, nullptr, 0));
  }
  std::vector<PosWordFacts> padded;
  PadSentence(words.data(), static_cast<int>(words.size()), &padded);
  std::map<uint64_t, std::map<uint16_t, int>> sums;
  for (size_t i = 0; i < sentence.size(); ++i) {
    uint64_t keys[kPosStaticFeatures];
    StaticFeatures(padded, static_cast<int>(i), keys);
    const auto tag = static_cast<uint16_t>(
        std::find(kTags.begin(), kTags.end(), sentence[i].tag) - kTags.begin());
    for (uint64_t key : keys) sums[key][tag] += weight;
  }
  CPosTagger::Weights model;
  model.scale = 100;
  model.tags = kTags;
  for (const auto& [key, row] : sums) {
    model.keys.push_back(key);
    for (const auto& [tag, w] : row) {
      model.weights.push_back(PosWeight{tag, static_cast<int16_t>(w)});
    }
    model.ends.push_back(static_cast<uint32_t>(model.weights.size()));
  }
  return model;
}

// A result of `words` between the sentence markers, every tag `tag`.
Result ResultOf(const std::vector<std::string>& words, int tag) {
  Result result;
  std::vector<std::string> all = {kBeginMarker};
  all.insert(all.end(), words.begin(), words.end());
  all.push_back(kEndMarker);
  for (size_t k = 0; k < all.size(); ++k) {
    std::strcpy(result[k].text, all[k].c_str());
    result[k].tag = k == 0 || k + 1 == all.size() ? 1 : tag;
  }
  result[all.size()].text[0] = '\0';
  return result;
}

class PosTaggerTest : public ::testing::Test {
 protected:
  void LoadModel(const CPosTagger::Weights& weights) {
    std::string error;
    ASSERT_TRUE(CPosTagger::Write(weights, path_, &error)) << error;
    ASSERT_TRUE(tagger_.Load(path_, &error)) << error;
  }
  std::vector<int> Tags(Result* result, double nameMargin = 0) {
    PosTagScratch scratch;
    tagger_.TagResult(result->data(), dictionary_, nullptr, nameMargin,
                      &scratch);
    std::vector<int> tags;
    for (int k = 0; (*result)[k].text[0] != '\0'; ++k) {
      tags.push_back((*result)[k].tag);
    }
    return tags;
  }

  TaggingTempDir dir_;
  const std::string path_ = dir_.File("postag.mdl");
  CDictionary dictionary_;
  CPosTagger tagger_;
};

TEST_F(PosTaggerTest, TagsTheWordsBetweenTheMarkers) {
  LoadModel(Memorize({{"张三", kTagNr}, {"走", kTagV}, {"路", kTagN}}));
  Result result = ResultOf({"张三", "走", "路"}, 0);
  EXPECT_EQ(Tags(&result), (std::vector<int>{1, kTagNr, kTagV, kTagN, 1}));
}

// A missing file, or a model of no tags, leaves the tags as they are.
TEST_F(PosTaggerTest, WithoutAModelNothingChanges) {
  ASSERT_TRUE(tagger_.Load(dir_.File("absent.mdl")));
  EXPECT_TRUE(tagger_.empty());
  EXPECT_EQ(tagger_.missingFile(), dir_.File("absent.mdl"));
  Result result = ResultOf({"张三", "走"}, kTagNs);
  EXPECT_EQ(Tags(&result), (std::vector<int>{1, kTagNs, kTagNs, 1}));

  LoadModel(CPosTagger::Weights{});
  EXPECT_TRUE(tagger_.empty());
  EXPECT_TRUE(tagger_.missingFile().empty());
  EXPECT_EQ(Tags(&result), (std::vector<int>{1, kTagNs, kTagNs, 1}));
}

// A name a recognizer found (a name tag the dictionary does not list for
// the word) stays unless the model's preference for another tag reaches
// the margin; the model prefers n for 张三 here by 1 score unit.
TEST_F(PosTaggerTest, KeepsARecognizedNameUnlessSure) {
  LoadModel(Memorize({{"张三", kTagN}}, 100 / kPosStaticFeatures + 1));
  struct Case {
    int prior;
    double margin;
    int expected;
  };
  const Case cases[] = {
      {kTagNr, 2.0, kTagNr},
      {kTagPersonClass, 2.0, kTagNr},
      {kTagNs, 0.5, kTagN},
      {kTagV, 2.0, kTagN},  // no name: the model decides
  };
  for (const Case& c : cases) {
    Result result = ResultOf({"张三"}, c.prior);
    EXPECT_EQ(Tags(&result, c.margin)[1], c.expected)
        << "prior " << c.prior << " margin " << c.margin;
  }
}

TEST_F(PosTaggerTest, RefusesMalformedFiles) {
  LoadModel(Memorize({{"张三", kTagNr}, {"走", kTagV}}));
  const std::string good = ReadAll(path_);
  // Offsets: magic 8, scale 8, tag count 4, tags 12, feature count 4.
  const size_t features = 8 + 8 + 4 + 12;
  auto with = [&](size_t at, const std::string& bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  const std::string lastWeightTag = std::string("\x07\x00", 2);
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  const Case cases[] = {
      {"empty", "", "not a part-of-speech model"},
      {"other magic", with(0, "VLDWFM01"), "not a part-of-speech model"},
      {"header cut", good.substr(0, 12), "truncated header"},
      {"tags out of order", with(20, std::string("\0\x76\0\0", 4)),
       "tag table out of order"},
      {"feature count too large", with(features, "\xFF\xFF\xFF\x0F"),
       "feature count larger than the file"},
      {"trailing byte", good + "x", "trailing bytes"},
      {"weights cut", good.substr(0, good.size() - 2), "truncated weights"},
      {"weight of no tag", with(good.size() - 4, lastWeightTag),
       "weight of a tag not in the table"},
  };
  for (const Case& c : cases) {
    WriteAll(path_, c.bytes);
    std::string error;
    EXPECT_FALSE(tagger_.Load(path_, &error)) << c.what;
    EXPECT_EQ(error, path_ + ": " + c.error) << c.what;
    EXPECT_TRUE(tagger_.empty()) << c.what;
    EXPECT_TRUE(tagger_.missingFile().empty()) << c.what;
  }
}

TEST_F(PosTaggerTest, RefusesFeaturesOutOfOrder) {
  CPosTagger::Weights model = Memorize({{"张三", kTagNr}, {"走", kTagV}});
  std::swap(model.keys[0], model.keys[1]);
  std::string error;
  ASSERT_TRUE(CPosTagger::Write(model, path_, &error));
  EXPECT_FALSE(tagger_.Load(path_, &error));
  EXPECT_EQ(error, path_ + ": feature keys out of order");
}

TEST_F(PosTaggerTest, AFolderIsNoModel) {
  std::string error;
  EXPECT_FALSE(tagger_.Load(dir_.File(""), &error));
  EXPECT_EQ(error.rfind(dir_.File("") + ": ", 0), 0u) << error;
}

}  // namespace
}  // namespace veldra
