// CSegmenterPool: segmenters lent to several threads at once give the words
// one segmenter of its own gives, line for line; a failed load names the
// file.
#include "app/segmenter_pool.h"

#include <string>
#include <thread>
#include <vector>

#include "app/stages.h"
#include "engine/text/encoding.h"
#include "gtest/gtest.h"
#include "tests/app/test_data.h"

namespace veldra {
namespace {

const std::string kDataDir = std::string(VELDRA_SOURCE_DIR) + "/data";

// UTF-8 lines (the pool's line segmenters read UTF-8), from GBK literals.
std::vector<std::string> Lines() {
  std::vector<std::string> lines;
  for (const char* gbk : {"今天天气很好。", "张明和李华在清华大学学习计算机科学。",
                          "我们在2008年8月8日去北京看了奥运会，票价是100元。",
                          "经济发展和科学研究都需要人才，大家都在努力工作。"}) {
    std::string utf8;
    GbkToUtf8(gbk, &utf8);
    lines.push_back(utf8);
  }
  std::string text;
  for (int i = 0; i < 20; ++i) text += lines[1];
  lines.push_back(text + "\xF0\x9F\x98\x80" + lines[0]);  // past a sentence
  return lines;
}

std::string Cut(CLineSegmenter& lines, const std::string& line) {
  std::vector<LineWord> words;
  lines.SegmentLine(line, &words);
  std::string out;
  for (const LineWord& w : words) out += w.text + "/" + std::to_string(w.tag) + " ";
  return out;
}

TEST(SegmenterPoolTest, ThreadsGetTheWordsOfOneSegmenter) {
  std::string error;
  ModelOrError loaded = CModel::Load(kDataDir);
  ASSERT_TRUE(loaded) << loaded.error;
  CSegmenter single(loaded.model, kCommandLineStages);
  CLineSegmenter singleLines(&single, TextEncoding::Utf8);
  const std::vector<std::string> lines = Lines();
  std::vector<std::string> expected;
  for (const std::string& line : lines) {
    expected.push_back(Cut(singleLines, line));
  }

  CSegmenterPool pool;
  ASSERT_TRUE(pool.Load(kDataDir, kCommandLineStages, {}, &error)) << error;
  constexpr int kThreads = 4;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < lines.size(); ++i) {
          const size_t k = (i + t) % lines.size();
          auto lease = pool.Acquire();  // one lease per line: leases move
          if (Cut(*lease->lines, lines[k]) != expected[k]) ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << t;
}

TEST(SegmenterPoolTest, FailedLoadNamesTheFile) {
  apptest::TempDir dir;
  CSegmenterPool pool;
  std::string error;
  EXPECT_FALSE(pool.Load(dir.path(), kCommandLineStages, {}, &error));
  EXPECT_NE(error.find("coreDict.dct"), std::string::npos) << error;
}

}  // namespace
}  // namespace veldra
