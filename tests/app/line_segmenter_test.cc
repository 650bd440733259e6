// CLineSegmenter: every non-blank character of a line comes out, in order,
// whatever the line holds.
#include "app/line_segmenter.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/text/encoding.h"
#include "gtest/gtest.h"
#include "tests/app/test_data.h"

namespace veldra {
namespace {

class LineSegmenterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared_ = std::make_unique<apptest::TestDataSegmenter>(
        STAGE_POS_TAG | STAGE_PLACE | STAGE_PERSON);
    ASSERT_EQ(shared_->error(), "");
  }
  static void TearDownTestSuite() { shared_.reset(); }

  // The words of `line`; the pipeline must spell every sentence exactly.
  static std::vector<std::string> Words(const std::string& line,
                                        TextEncoding encoding) {
    CLineSegmenter lines(shared_->segmenter(), encoding);
    std::vector<LineWord> words;
    lines.SegmentLine(line, &words);
    EXPECT_EQ(lines.mismatches(), 0u) << line;
    std::vector<std::string> texts;
    for (const LineWord& w : words) texts.push_back(w.text);
    return texts;
  }

  // The line without its white space (ASCII blanks and the ideographic
  // space of the given encoding).
  static std::string WithoutBlanks(const std::string& line,
                                   TextEncoding encoding) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
      const auto b = static_cast<unsigned char>(line[i]);
      if (b == ' ' || (b >= 9 && b <= 13)) continue;
      const auto t =
          i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
      if (encoding == TextEncoding::Gbk && b >= 0x81 && b <= 0xFE &&
          t >= 0x40 && t <= 0xFE && t != 0x7F) {
        if (!(b == 0xA1 && t == 0xA1)) {
          out += line.substr(i, 2);
        }
        ++i;
        continue;
      }
      if (encoding == TextEncoding::Utf8 && line.compare(i, 3, "\xE3\x80\x80") == 0) {
        i += 2;
        continue;
      }
      out += line[i];
    }
    return out;
  }

  static std::string Join(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) {
      EXPECT_FALSE(w.empty());
      out += w;
    }
    return out;
  }

  static std::unique_ptr<apptest::TestDataSegmenter> shared_;
};

std::unique_ptr<apptest::TestDataSegmenter> LineSegmenterTest::shared_;

TEST_F(LineSegmenterTest, Words) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Words("我们喜欢读书。", TextEncoding::Gbk),
            (V{"我们", "喜欢", "读书", "。"}));
  // White space separates Latin words but not Chinese characters.
  EXPECT_EQ(Words("  hello world ", TextEncoding::Gbk),
            (V{"hello", "world"}));
  EXPECT_EQ(Words("今天 天　气很好", TextEncoding::Gbk),
            (V{"今天", "天气", "很", "好"}));
  EXPECT_EQ(Words("", TextEncoding::Gbk), V{});
  EXPECT_EQ(Words(" \t\r", TextEncoding::Gbk), V{});
  // Bytes that are not GBK and NUL bytes pass through alone.
  EXPECT_EQ(Words(std::string("我们\xFF好\0人", 10), TextEncoding::Gbk),
            (V{"我们", "\xFF", "好", std::string(1, '\0'), "人"}));
}

TEST_F(LineSegmenterTest, RoundTripsMixedText) {
  const std::string lines[] = {
      "我们喜欢读书，Hello World! 2008年3.14元 今天天气很好。",
      "（１９９８年）ＡＢＣ大型比赛开始了……“图书馆”；a-b_c@d.e",
      "  ，  。 ! ? x  ",
      "的的的的的的的的的的的的的的",
  };
  for (const std::string& gbk : lines) {
    const auto words = Words(gbk, TextEncoding::Gbk);
    EXPECT_EQ(Join(words), WithoutBlanks(gbk, TextEncoding::Gbk)) << gbk;
    std::string utf8;
    ASSERT_TRUE(GbkToUtf8(gbk, &utf8));
    EXPECT_EQ(Join(Words(utf8, TextEncoding::Utf8)),
              WithoutBlanks(utf8, TextEncoding::Utf8))
        << gbk;
  }
  // GBK and UTF-8 input give the same words.
  std::string utf8;
  ASSERT_TRUE(GbkToUtf8(lines[0], &utf8));
  std::vector<std::string> converted;
  for (const std::string& w : Words(lines[0], TextEncoding::Gbk)) {
    std::string u;
    ASSERT_TRUE(GbkToUtf8(w, &u));
    converted.push_back(u);
  }
  EXPECT_EQ(Words(utf8, TextEncoding::Utf8), converted);
}

TEST_F(LineSegmenterTest, Utf8CharactersGbkCannotEncode) {
  // An emoji, a character outside GBK, a stray byte: each a word of its
  // own; the no-break space is white space.
  std::string gbkPart;
  ASSERT_TRUE(GbkToUtf8("我们喜欢读书", &gbkPart));
  const std::string line = gbkPart + "\xF0\x9F\x98\x80" + "ok\xC2\xA0" +
                           "x\xE2\x9C\x93\xFF";
  const auto words = Words(line, TextEncoding::Utf8);
  ASSERT_GE(words.size(), 7u);
  EXPECT_EQ(words[3], "\xF0\x9F\x98\x80");
  EXPECT_EQ(words[4], "ok");
  EXPECT_EQ(words[5], "x");
  EXPECT_EQ(words[6], "\xE2\x9C\x93");
  EXPECT_EQ(words.back(), "\xFF");
  EXPECT_EQ(Join(words), gbkPart + "\xF0\x9F\x98\x80okx\xE2\x9C\x93\xFF");
  // A byte order mark is dropped like white space.
  EXPECT_EQ(Words("\xEF\xBB\xBFok", TextEncoding::Utf8),
            std::vector<std::string>{"ok"});
}

TEST_F(LineSegmenterTest, LongLinesAreCutAndLoseNothing) {
  std::string sentences;
  for (int i = 0; i < 400; ++i) sentences += "我们喜欢读书，今天天气很好。";
  std::string chinese;
  for (int i = 0; i < 1500; ++i) chinese += "好";
  const std::string latin(1000, 'x');
  std::string digits;
  for (int i = 0; i < 300; ++i) digits += "１";
  for (const std::string& line : {sentences, chinese, latin, digits}) {
    const auto words = Words(line, TextEncoding::Gbk);
    EXPECT_EQ(Join(words), line);
  }
  // Cuts fall after sentence punctuation: no word spans one.
  for (const std::string& w : Words(sentences, TextEncoding::Gbk)) {
    if (w.size() > 2) {
      EXPECT_EQ(w.find("。"), std::string::npos) << w;
    }
  }
}

TEST_F(LineSegmenterTest, RandomLinesLoseNothing) {
  // Pieces that meet every rule: words, single characters, punctuation,
  // full-width forms, blanks, bytes that are not GBK, NUL.
  const std::string pieces[] = {"我们", "好", "，", "。", "a", "Z", "9",
                                "１",   "Ａ", "\xFF", "\x81\x30", " ",
                                "\t",  "　", std::string(1, '\0'), "-",
                                "年",   "月", "．"};
  unsigned seed = 7;
  CLineSegmenter lines(shared_->segmenter(), TextEncoding::Gbk);
  std::vector<LineWord> words;
  for (int n = 0; n < 200; ++n) {
    std::string line;
    seed = seed * 1103515245 + 12345;
    const int length = static_cast<int>(seed >> 16) % 60;
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245 + 12345;
      line += pieces[(seed >> 16) % (sizeof(pieces) / sizeof(pieces[0]))];
    }
    lines.SegmentLine(line, &words);
    std::string joined;
    for (const LineWord& w : words) joined += w.text;
    EXPECT_EQ(joined, WithoutBlanks(line, TextEncoding::Gbk));
  }
  // The pipeline itself spells every sentence exactly.
  EXPECT_EQ(lines.mismatches(), 0u);
}

}  // namespace
}  // namespace veldra
