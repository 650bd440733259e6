// Bigram keys of numbers and times: the class word for the refining pass and
// the cells the rough pass builds for them.
#include "tools/trainer/lexicon_counts.h"

#include <map>
#include <string>
#include <vector>

#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"

namespace veldra {
namespace {

CorpusParagraph Paragraph(std::initializer_list<std::pair<const char*, int>> list) {
  CorpusParagraph p;
  for (const auto& [w, t] : list) {
    CorpusToken token;
    token.word = w;
    token.tag = t;
    p.tokens.push_back(token);
  }
  return p;
}

std::map<std::string, int> Keys(const LexiconOptions& options,
                                const CorpusParagraph& paragraph) {
  LexiconCounts counts(options);
  Sentence s;
  s.paragraph = &paragraph;
  s.count = static_cast<int>(paragraph.tokens.size());
  counts.AddSentence(s);
  std::map<std::string, int> keys;
  for (const WordRecord& r : counts.BigramKeys()) keys[r.word] = r.frequency;
  return keys;
}

TEST(LexiconCountsTest, NumbersEnterBigramsAsClassWordsAndAsRoughCells) {
  const int q = TagHandle('q'), t = TagHandle('t'), m = TagHandle('m');
  CorpusParagraph p = Paragraph({{"在", TagHandle('p')}, {"第一", m}, {"个", q},
                                 {"１２月", t}, {"一", m}, {"次", q}});
  LexiconOptions options;
  options.minBigramCount = 1;
  std::map<std::string, int> keys = Keys(options, p);
  // The refining pass sees the class words.
  EXPECT_EQ(keys["在@未##数"], 1);
  EXPECT_EQ(keys["未##数@个"], 1);
  EXPECT_EQ(keys["个@未##时"], 1);
  // The rough pass sees characters and digit runs.
  EXPECT_EQ(keys["在@第"], 1);
  EXPECT_EQ(keys["第@一"], 1);
  EXPECT_EQ(keys["一@个"], 1);
  EXPECT_EQ(keys["个@未##数"], 1);
  EXPECT_EQ(keys["未##数@月"], 1);
  EXPECT_EQ(keys["月@未##数"], 1);
  // A one-character numeral is one cell either way: no second spelling.
  EXPECT_EQ(keys.count("月@一"), 0u);
  EXPECT_EQ(keys.count("一@次"), 0u);
  EXPECT_EQ(keys["未##时@未##数"], 1);
  EXPECT_EQ(keys["未##数@次"], 1);

  options.numberBigrams = NameBigrams::kClass;
  keys = Keys(options, p);
  EXPECT_EQ(keys["在@未##数"], 1);
  EXPECT_EQ(keys.count("第@一"), 0u);
  EXPECT_EQ(keys.count("未##数@月"), 0u);
}

}  // namespace
}  // namespace veldra
