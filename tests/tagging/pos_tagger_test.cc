// The trained part-of-speech tagger: its file checks, and the tags it gives
// a result with a model that has memorized the tags of one sentence.
#include "engine/tagging/pos_tagger.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/lexicon/table_file.h"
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
    return Tags(result, &scratch, nameMargin);
  }
  std::vector<int> Tags(Result* result, PosTagScratch* scratch,
                        double nameMargin = 0) {
    tagger_.TagResult(result->data(), dictionary_, nullptr, nameMargin,
                      scratch);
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

// A scratch kept from sentence to sentence, and from model to model,
// remembers the lookups of the words it has seen: the tags stay those a
// fresh scratch gives, for words seen in other places and under another
// model (the two models tag these words apart).
TEST_F(PosTaggerTest, AKeptScratchTagsAsAFreshOne) {
  const CPosTagger::Weights models[] = {
      Memorize({{"记者", kTagN}, {"报道", kTagV}, {"会议", kTagN}}),
      Memorize({{"记者", kTagV}, {"报道", kTagN}, {"会议", kTagV}}),
  };
  const std::vector<std::vector<std::string>> sentences = {
      {"记者", "报道", "会议"}, {"会议", "报道"}, {"报道", "记者", "报道"}};
  PosTagScratch kept;
  for (int m : {0, 1, 0}) {
    LoadModel(models[m]);
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::vector<std::string>& words : sentences) {
        Result fresh = ResultOf(words, 0);
        Result again = ResultOf(words, 0);
        EXPECT_EQ(Tags(&again, &kept), Tags(&fresh))
            << "model " << m << ", " << words[0] << "…";
      }
    }
  }
  Result first = ResultOf(sentences[0], 0);
  EXPECT_EQ(Tags(&first, &kept), (std::vector<int>{1, kTagN, kTagV, kTagN, 1}));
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

// The scores of a word are summed from dense rows (features with weights
// for many tags) and from lists, over tag tables of every row width: the
// first of the largest scores wins, also when every score is negative and
// the row's padding past the last tag holds zeros.
TEST_F(PosTaggerTest, TheFirstLargestScoreWinsAtEveryWidth) {
  std::vector<PosWordFacts> words = {DescribeWord("路", nullptr, nullptr, 0)};
  std::vector<PosWordFacts> padded;
  PadSentence(words.data(), 1, &padded);
  std::vector<uint64_t> keys(kPosStaticFeatures);
  StaticFeatures(padded, 0, keys.data());
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  struct Case {
    int tags;    // widths 8, 16, 24, 56, 64 and 72 (one more block than
                 // the widest unrolled sum)
    int target;  // ties with the next tag, if there is one
  };
  const Case cases[] = {{3, 0},   {3, 2},   {9, 4},   {20, 19},
                        {56, 0},  {64, 31}, {64, 63}, {70, 68}};
  for (const Case& c : cases) {
    CPosTagger::Weights model;
    model.scale = 100;
    for (int t = 0; t < c.tags; ++t) model.tags.push_back(100 + t);
    const int tie = c.target + 1 < c.tags ? c.target + 1 : c.target;
    for (size_t k = 0; k < keys.size(); ++k) {
      model.keys.push_back(keys[k]);
      if (k % 2 == 0) {
        // A weight for every tag: a dense row.
        for (int t = 0; t < c.tags; ++t) {
          const bool top = t == c.target || t == tie;
          model.weights.push_back(PosWeight{static_cast<uint16_t>(t),
                                            static_cast<int16_t>(top ? -19 : -20)});
        }
      } else {
        // Few weights: a list.
        model.weights.push_back(PosWeight{static_cast<uint16_t>(c.target), 1});
        if (tie != c.target) {
          model.weights.push_back(PosWeight{static_cast<uint16_t>(tie), 1});
        }
      }
      model.ends.push_back(static_cast<uint32_t>(model.weights.size()));
    }
    LoadModel(model);
    Result result = ResultOf({"路"}, 0);
    EXPECT_EQ(Tags(&result)[1], 100 + c.target)
        << c.tags << " tags, target " << c.target;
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

// The loaded model as tables: read back, it tags as the model it came from.
TEST_F(PosTaggerTest, TablesTagAsTheModel) {
  const std::vector<Tagged> sentence = {
      {"张三", kTagNr}, {"走", kTagV}, {"路", kTagN}};
  LoadModel(Memorize(sentence));
  CTableWriter out;
  tagger_.SaveTables(&out);
  CTableReader in(out.bytes());
  CPosTagger read;
  ASSERT_TRUE(read.LoadTables(&in)) << in.error();
  EXPECT_TRUE(in.AtEnd());
  CTableWriter again;
  read.SaveTables(&again);
  EXPECT_TRUE(again.bytes() == out.bytes());
  Result result = ResultOf({"张三", "走", "路"}, kTagN);
  tagger_.ShareFrom(read);
  EXPECT_EQ(Tags(&result), (std::vector<int>{1, kTagNr, kTagV, kTagN, 1}));
}

// Tables whose weight ranges, rows or tags lie outside the model, or whose
// probes would not end, are refused before anything reads them.
TEST_F(PosTaggerTest, RefusesTablesOutOfRange) {
  // The tables of a model of two tags (a row width of 8) and one feature
  // with one listed weight; a slot is (key's low bits, first << 8 | count).
  struct Tables {
    std::vector<int32_t> tags = {kTagN, kTagV};
    std::vector<PosWeight> weights = {{1, 50}};
    std::vector<int16_t> dense;
    uint64_t width = 8;
    std::vector<uint64_t> slots = {0, uint64_t{0 << 8 | 1} << 32 | 7, 0, 0};
    std::vector<uint32_t> pairs = std::vector<uint32_t>(9 * 2, 0);
  };
  auto bytes = [](const Tables& t) {
    CTableWriter out;
    const double scale = 100;
    uint64_t bits = 0;
    std::memcpy(&bits, &scale, sizeof bits);
    out.PutUint64(bits);
    out.PutUint64(t.width);
    out.PutArray(t.tags);
    out.PutArray(t.weights);
    out.PutArray(t.dense);
    out.PutArray(t.slots);
    out.PutArray(t.pairs);
    return out.bytes();
  };
  {
    const std::string good = bytes(Tables());
    CTableReader in(good);
    CPosTagger read;
    EXPECT_TRUE(read.LoadTables(&in)) << in.error();
  }
  struct Case {
    const char* what;
    void (*change)(Tables*);
    const char* error;
  };
  const Case cases[] = {
      {"a weight of no tag", [](Tables* t) { t->weights[0].tag = 2; },
       "weight of no tag"},
      {"weights past the list",
       [](Tables* t) { t->slots[1] = uint64_t{0 << 8 | 2} << 32; },
       "past the tables"},
      {"a row past the rows",
       [](Tables* t) { t->slots[1] = uint64_t{0 << 8 | 0xFF} << 32; },
       "past the tables"},
      {"a tag pair past the list", [](Tables* t) { t->pairs[3] = 5 << 8 | 1; },
       "past the tables"},
      {"no empty slot",
       [](Tables* t) {
         t->slots.assign(4, uint64_t{0 << 8 | 1} << 32);
       },
       "no table"},
      {"slots not a power of two", [](Tables* t) { t->slots.resize(3); },
       "no table"},
      {"a width of no whole block", [](Tables* t) { t->width = 12; },
       "out of range"},
      {"rows not of the width", [](Tables* t) { t->dense.resize(5); },
       "out of range"},
      {"tag pairs of other tags", [](Tables* t) { t->pairs.resize(8); },
       "tag pairs"},
      {"tags out of order", [](Tables* t) { t->tags = {kTagV, kTagN}; },
       "out of order"},
  };
  for (const Case& c : cases) {
    Tables tables;
    c.change(&tables);
    const std::string all = bytes(tables);
    CTableReader in(all);
    CPosTagger read;
    EXPECT_FALSE(read.LoadTables(&in)) << c.what;
    EXPECT_NE(in.error().find(c.error), std::string::npos)
        << c.what << ": " << in.error();
    EXPECT_TRUE(read.empty()) << c.what;
  }
}

}  // namespace
}  // namespace veldra
