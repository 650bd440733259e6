// Output identity over a generated text: the shipped data segments a text
// made of its own dictionary words, numbers, dates, names, Latin words,
// punctuation and odd spacing with stage masks 0, 7, 15 and 31, and every
// ranked result (its words, tags and exact score) must match
// tests/facade/identity.golden byte for byte. The golden file pins what the
// segmenter computes, so a change meant only to make it faster can prove
// that it changed nothing.
//
// The golden file names a checksum of every data file (the word-formation
// model included, which stage 16 reads); when data/ is rebuilt
// it is written again with VELDRA_WRITE_IDENTITY=1 (by a program whose
// segmentation code is unchanged).
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/facade/segmenter.h"
#include "engine/text/gbk.h"

namespace veldra {
namespace {

const std::string kDataDir = std::string(VELDRA_SOURCE_DIR) + "/data";
const std::string kGolden =
    std::string(VELDRA_SOURCE_DIR) + "/tests/facade/identity.golden";

std::uint64_t Fnv(const std::string& bytes, std::uint64_t h = 1469598103934665603ULL) {
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string DataChecksum() {
  std::uint64_t h = 1469598103934665603ULL;
  for (const char* name : {"coreDict.dct", "BigramDict.dct", "lexical.ctx",
                           "nr.dct", "nr.ctx", "ns.dct", "ns.ctx", "tr.dct",
                           "tr.ctx", "wordform.mdl", "stopwords.txt"}) {
    h = Fnv(ReadAll(kDataDir + "/" + name), h);
  }
  char text[32];
  std::snprintf(text, sizeof(text), "%016" PRIx64, h);
  return text;
}

// A small deterministic generator (64-bit LCG).
class Random {
 public:
  unsigned Below(unsigned n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state_ >> 33) % n;
  }
  template <typename T>
  const T& Pick(const std::vector<T>& items) { return items[Below(items.size())]; }

 private:
  std::uint64_t state_ = 20261216;
};

// Dictionary words of one to four Chinese characters, in bucket order.
std::vector<std::string> DictionaryWords(const CDictionary& dictionary) {
  std::vector<std::string> words;
  for (int b = 0; b < kBucketCount; ++b) {
    if (b == kDelimiterBucket) continue;
    const std::string prefix = CDictionary::BucketPrefix(b);
    for (const DictEntry& entry : dictionary.Bucket(b)) {
      const std::string word = prefix + std::string(entry.text);
      if (word.size() <= 8 && IsAllHanzi(word.c_str()) &&
          (words.empty() || words.back() != word)) {
        words.push_back(word);
      }
    }
  }
  return words;
}

std::vector<std::string> Lines(const CDictionary& core) {
  const std::vector<std::string> words = DictionaryWords(core);
  const std::vector<std::string> punctuation = {
      "，", "。", "、", "；", "：", "？", "！", "“", "”", "（", "）", "《", "》",
      "—", "…", "·", ",", ".", "!", "?", "(", ")"};
  const std::vector<std::string> numbers = {
      "1998", "3.5", "１２３", "２０．５", "三千五百", "一九九八", "两", "十几",
      "第三", "-5", "—３", "50%", "０．７", "百分之三十", "12:30", "亿"};
  const std::vector<std::string> units = {"年", "月", "日", "时", "分", "秒",
                                          "点", "月份", "年底", "个", "万"};
  const std::vector<std::string> latin = {"ABC", "Windows", "ＩＢＭ", "x86",
                                          "Ｗｏｒｄ", "e-mail", "ｂ"};
  const std::vector<std::string> surnames = {"王", "李", "张", "欧阳", "司马",
                                             "陈", "叶"};
  const std::vector<std::string> given = {"小", "明", "华", "国", "强", "丽",
                                          "利", "钦", "斯", "基", "尔"};
  const std::vector<std::string> suffixes = {"省", "市", "县", "队", "语",
                                             "员", "裔", "村", "镇"};
  Random random;
  std::vector<std::string> lines = {
      // Spaces inside a chunk are trimmed from dictionary candidates.
      "中 国人民 银行", " 北京", "上海 ", "ab cd 中国", "月份", "1998年底",
      "三月底", "看看书", "高高兴兴", "一个个", "研究员", "王小明在北京",
      "叶利钦", "中华人民共和国", "。", "ＡＢＣ．ｄｅｆ", "·", "××"};
  for (int n = 0; n < 240; ++n) {
    std::string line;
    const unsigned pieces = 1 + random.Below(30);
    for (unsigned p = 0; p < pieces; ++p) {
      const unsigned kind = random.Below(100);
      if (kind < 55) {
        line += random.Pick(words);
      } else if (kind < 63) {
        // Any GB2312 character.
        line += CDictionary::BucketPrefix(random.Below(kDelimiterBucket));
      } else if (kind < 73) {
        line += random.Pick(punctuation);
      } else if (kind < 83) {
        line += random.Pick(numbers);
        if (random.Below(2) == 0) line += random.Pick(units);
      } else if (kind < 87) {
        line += random.Pick(latin);
      } else if (kind < 95) {
        line += random.Pick(surnames);
        line += random.Pick(given);
        if (random.Below(2) == 0) line += random.Pick(given);
      } else {
        line += random.Pick(words);
        line += random.Pick(suffixes);
      }
    }
    lines.push_back(line);
  }
  return lines;
}

// Every ranked result of every line with masks 0, 7, 15 and 31: the score with
// all its digits, then the words and tags.
std::string Segmentations(CSegmenter* seg, const std::vector<std::string>& lines) {
  std::string out;
  char number[64];
  for (int mask : {0, 7, 15, 31}) {
    seg->set_stageMask(static_cast<uint16_t>(mask));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      seg->SegmentSentence(lines[i].c_str());
      for (int r = 0; r < seg->resultCount(); ++r) {
        std::snprintf(number, sizeof(number), "%d %zu %d %.17g", mask, i, r,
                      seg->rankedScore(r));
        out += number;
        const Result& result = seg->rankedResult(r);
        for (int k = 0; k < kResultItems && result[k].text[0] != '\0'; ++k) {
          std::snprintf(number, sizeof(number), "/%d", result[k].tag);
          out += ' ';
          out += result[k].text;
          out += number;
        }
        out += '\n';
      }
    }
  }
  return out;
}

TEST(IdentityTest, GeneratedTextSegmentsAsRecorded) {
  if (!std::filesystem::exists(kDataDir + "/coreDict.dct")) {
    GTEST_SKIP() << "no shipped data in " << kDataDir;
  }
  ModelOrError loaded = CModel::Load(kDataDir);
  ASSERT_TRUE(loaded) << loaded.error;
  auto seg = std::make_unique<CSegmenter>(loaded.model, 0);
  const std::string actual =
      "data " + DataChecksum() + "\n" +
      Segmentations(seg.get(), Lines(loaded.model->coreDict()));

  const char* write = std::getenv("VELDRA_WRITE_IDENTITY");
  if (write != nullptr && std::string(write) == "1") {
    std::ofstream(kGolden, std::ios::binary) << actual;
    GTEST_SKIP() << "wrote " << kGolden;
  }
  const std::string expected = ReadAll(kGolden);
  ASSERT_FALSE(expected.empty()) << kGolden << " is missing";
  std::istringstream a(actual);
  std::istringstream e(expected);
  std::string lineA;
  std::string lineE;
  std::getline(a, lineA);
  std::getline(e, lineE);
  ASSERT_EQ(lineA, lineE)
      << "data/ differs from the data " << kGolden
      << " was written with; write it again with VELDRA_WRITE_IDENTITY=1 "
         "using a program whose segmentation is unchanged";
  int n = 1;
  while (std::getline(e, lineE)) {
    ++n;
    ASSERT_TRUE(std::getline(a, lineA)) << "output ends before golden line " << n;
    ASSERT_EQ(lineA, lineE) << "first difference at golden line " << n;
  }
  EXPECT_FALSE(std::getline(a, lineA)) << "output goes on past the golden file";
}

}  // namespace
}  // namespace veldra
