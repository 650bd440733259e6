// SegmentFile and SegmentText on hand-made data: what is written directly,
// what goes through the pipeline, stop words, tags, failures and limits.
#include "app/segment_file.h"

#include <memory>
#include <string>

#include "app/chunker.h"
#include "app/file_io.h"
#include "gtest/gtest.h"
#include "tests/app/test_data.h"

namespace veldra {
namespace {

using apptest::ReadFile;
using apptest::WriteFile;

class SegmentFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared_ = std::make_unique<apptest::TestDataSegmenter>(
        STAGE_POS_TAG | STAGE_PLACE | STAGE_PERSON);
    ASSERT_EQ(shared_->error(), "");
  }
  static void TearDownTestSuite() { shared_.reset(); }

  std::string Segment(const std::string& text, bool removeStop,
                      bool tagOutput) {
    std::string out;
    SegmentText(*shared_->segmenter(), text.c_str(), removeStop, tagOutput,
                &out);
    return out;
  }

  // SegmentFile with stop words removed, without tags.
  static int File(const std::string& input, const std::string& output) {
    return SegmentFile(*shared_->segmenter(), input, output, true, false);
  }

  std::string Path(const std::string& name) const {
    return shared_->dir().path() + "/" + name;
  }

  static std::unique_ptr<apptest::TestDataSegmenter> shared_;
};

std::unique_ptr<apptest::TestDataSegmenter> SegmentFileTest::shared_;

// Every character of a Chinese run reaches the output, also characters the
// dictionary does not know and GBK characters beyond GB2312 (with a second
// byte below 0x80 too): only white space and asked-for stop words go.
TEST_F(SegmentFileTest, NoCharacterIsLost) {
  const char* const texts[] = {
      "\xD6\xEC\xE9\x46\xBB\xF9",          // 朱镕基
      "我们\x81\x40\x81\x7E\xFE\x4F读书",  // 丂, 亊? and a row-FE one
      "\xE9\x46",                              // alone
      "今天\xE9\x46\r\n\xE9\x46天气",
  };
  for (const char* text : texts) {
    std::string expected;
    for (const char* p = text; *p != 0; ++p) {
      if (*p != '\r' && *p != '\n') expected += *p;
    }
    std::string joined;
    for (char c : Segment(text, false, false)) {
      if (c != ' ') joined += c;
    }
    EXPECT_EQ(joined, expected) << text;
  }
}

TEST_F(SegmentFileTest, WhatReachesTheOutput) {
  struct Case {
    const char* text;
    bool removeStop;
    bool tagOutput;
    const char* expected;
  };
  const Case cases[] = {
      // Pipeline words, then ASCII words of two or more bytes that are not
      // numbers; single ASCII bytes and numbers never.
      {"我们 abc 2008 a，", false, false, "我们 abc "},
      {"我们 abc 2008 a，", true, false, "我们 abc "},
      // With tags only pipeline words, each with the first letter of its
      // rendered tag.
      {"我们 abc 2008 a，", false, true, "我们/r "},
      // A one-character chunk is written directly unless it is a removed
      // stop word or tags are on.
      {"，的。", false, false, "的 "},
      {"，的。", true, false, ""},
      {"，的。", false, true, ""},
      // ASCII stop words go whatever removeStop says.
      {"the cat", false, false, "cat "},
      // Stop words among the pipeline's words.
      {"大型比赛开始我的书", true, false, "大型 比赛 开始 书 "},
      {"大型比赛开始我的书", false, false, "大型 比赛 开始 我 的 书 "},
      // Rendered tags: b -> f, vn -> vn, t -> nt, uj -> u after adjustment.
      {"大型比赛开始我的书", false, true,
       "大型/f 比赛/v 开始/v 我/r 的/u 书/n "},
      {"今天天气很好", true, true, "今天/n 天气/n 很/d 好/a "},
      // A line break inside a Chinese run does not end the chunk.
      {"今天天\r\n气很好", true, false, "今天 天气 很 好 "},
      {"，。！?  \r\n", false, false, ""},
      {"", false, false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Segment(c.text, c.removeStop, c.tagOutput), c.expected)
        << c.text << " removeStop=" << c.removeStop
        << " tagOutput=" << c.tagOutput;
  }
}

TEST_F(SegmentFileTest, WritesOneLineAndCountsWords) {
  WriteFile(Path("in.txt"), "今天天气很好。the cat 2008\r\n");
  EXPECT_EQ(File(Path("in.txt"), Path("out.txt")), 5);
  EXPECT_EQ(ReadFile(Path("out.txt")), "今天 天气 很 好 cat ");
  EXPECT_FALSE(IsRegularFile(Path("out.txt.part")));

  // An empty input gives an empty output and 0; so does punctuation only.
  WriteFile(Path("empty.txt"), "");
  EXPECT_EQ(File(Path("empty.txt"), Path("out.txt")), 0);
  EXPECT_EQ(ReadFile(Path("out.txt")), "");
  WriteFile(Path("punct.txt"), "，。、！？；：“”（）《》\r\n");
  EXPECT_EQ(File(Path("punct.txt"), Path("out.txt")), 0);
  EXPECT_EQ(ReadFile(Path("out.txt")), "");
}

TEST_F(SegmentFileTest, Failures) {
  // An input that cannot be read leaves an existing output untouched.
  WriteFile(Path("keep.txt"), "old");
  EXPECT_EQ(File(Path("missing.txt"), Path("keep.txt")), -1);
  EXPECT_EQ(ReadFile(Path("keep.txt")), "old");
  // A directory is no document.
  EXPECT_EQ(File(shared_->dir().path(), Path("keep.txt")), -1);
  EXPECT_EQ(ReadFile(Path("keep.txt")), "old");
  // An output that cannot be created.
  WriteFile(Path("in2.txt"), "我们");
  EXPECT_EQ(File(Path("in2.txt"), Path("no/such/dir/out.txt")), -1);
}

TEST_F(SegmentFileTest, DamagedInputs) {
  // A NUL byte ends the document.
  EXPECT_EQ(Segment(std::string("我们\0喜欢读书", 14), true, false), "我们 ");
  // Bytes beyond GB2312 with a low trail byte are dropped from a Chinese
  // run; a lead byte at the very end is dropped.
  EXPECT_EQ(Segment("好\x81\x30人\xFF", false, false), "好 人 ");
  // Random bytes: no crash, and the output holds no line break.
  std::string noise;
  unsigned seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245 + 12345;
    char c = static_cast<char>(seed >> 16);
    noise += c == 0 ? 'x' : c;
  }
  const std::string out = Segment(noise, false, false);
  EXPECT_EQ(out.find('\n'), std::string::npos);
  EXPECT_EQ(out.find('\r'), std::string::npos);
}

TEST_F(SegmentFileTest, LongChineseRunLosesNothing) {
  // 3000 characters without a separator: cut into pieces the pipeline
  // takes whole; every character reaches the output.
  std::string text;
  for (int i = 0; i < 500; ++i) text += "我们喜欢读书";
  const std::string out = Segment(text, false, false);
  std::string joined;
  for (char c : out) {
    if (c != ' ') joined += c;
  }
  EXPECT_EQ(joined, text);
}

}  // namespace
}  // namespace veldra
