/*
 * Checks conversion between GBK and UTF-8, the splitting of UTF-8 text into pieces that GBK can or
 * cannot hold, and the functions that validate or detect an encoding. Chinese literals here are
 * GBK bytes and UTF-8 is given as escapes, so each expected value is independent of the code under
 * test. Failures are checked by the byte offset of the first bad sequence as well as by the return
 * value. The larger tests run tables of named cases, and one compares the splitter with Utf8ToGbk
 * character by character.
 */
#include "engine/text/encoding.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace veldra {
namespace {

// The test source is compiled with GBK literals, so UTF-8 is spelled out.
const std::string kZhongUtf8 = "\xE4\xB8\xAD";   // 中
const std::string kGuoUtf8 = "\xE5\x9B\xBD";     // 国
const std::string kEmojiUtf8 = "\xF0\x9F\x98\x80";

TEST(EncodingTest, WholeStringsBothWays) {
  std::string out;
  ASSERT_TRUE(GbkToUtf8("中国 a，", &out));
  EXPECT_EQ(out, kZhongUtf8 + kGuoUtf8 + " a\xEF\xBC\x8C");
  std::string back;
  ASSERT_TRUE(Utf8ToGbk(out, &back));
  EXPECT_EQ(back, "中国 a，");
  // out still holds the text of the first conversion, so an empty result shows that a call
  // replaces the string instead of appending to it.
  EXPECT_TRUE(GbkToUtf8("", &out));
  EXPECT_EQ(out, "");
}

TEST(EncodingTest, ReportsTheOffsetOfTheFirstBadSequence) {
  std::string out;
  std::size_t offset = 99;
  // 中 fills bytes 0 and 1, so the first 0xFF is at offset 2. The text converted before the failure
  // stays in out.
  EXPECT_FALSE(GbkToUtf8("中\xFF\xFF国", &out, &offset));
  EXPECT_EQ(offset, 2u);
  EXPECT_EQ(out, kZhongUtf8);
  // A lead byte cut off at the end.
  EXPECT_FALSE(GbkToUtf8("ab\xD6", &out, &offset));
  EXPECT_EQ(offset, 2u);
  // Offsets count input bytes: 中 takes three in UTF-8, so the emoji starts at 3. Utf8ToGbk refuses
  // it, although GbkToUtf8 accepts its four-byte GB18030 form.
  EXPECT_FALSE(Utf8ToGbk(kZhongUtf8 + kEmojiUtf8, &out, &offset));
  EXPECT_EQ(offset, 3u);
  // The offset is that of the lead byte of the incomplete sequence, 1, not the end of the text, 2.
  EXPECT_FALSE(Utf8ToGbk("a\xC3", &out, &offset));
  EXPECT_EQ(offset, 1u);
}

TEST(EncodingTest, SplitPassesUnencodableCharactersThrough) {
  // The last two literals stay apart because b is a hex digit and would be taken into the \xFF
  // escape.
  std::string input = "a" + kZhongUtf8 + kEmojiUtf8 + kGuoUtf8 + "\xFF" + "b";
  std::vector<Utf8Piece> pieces = SplitUtf8ForGbk(input);
  // The pieces are a中, the emoji, 国, the byte FF and b: neighbouring encodable characters share
  // one piece, and whatever GBK cannot hold interrupts the run.
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_TRUE(pieces[0].encodable);
  EXPECT_EQ(pieces[0].gbk, "a中");
  EXPECT_FALSE(pieces[1].encodable);
  EXPECT_EQ(pieces[1].utf8, kEmojiUtf8);
  EXPECT_EQ(pieces[1].gbk, "");
  EXPECT_EQ(pieces[2].gbk, "国");
  EXPECT_FALSE(pieces[3].encodable);
  EXPECT_EQ(pieces[3].utf8, "\xFF");
  EXPECT_EQ(pieces[4].gbk, "b");
  std::string joined;
  // The utf8 parts must add up to the input, so that no byte is lost, even an invalid one.
  for (const Utf8Piece& p : pieces) joined += std::string(p.utf8);
  EXPECT_EQ(joined, input);
  EXPECT_TRUE(SplitUtf8ForGbk("").empty());
  // A character cut off at the end is passed through byte by byte.
  pieces = SplitUtf8ForGbk("\xE4\xB8");
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_FALSE(pieces[0].encodable);
}

// UTF-8 bytes of a code point below U+10000, written without checks (so
// surrogates come out as the ill-formed sequences they are).
std::string Utf8Of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    // The shift binds tighter than the |. U+00E9 gives C0 | 3 = C3, then 80 | 29 = A9.
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // For 中, U+4E2D, the top four bits give E4, the middle six B8 and the low six AD.
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// SplitUtf8ForGbk encodes common characters from a table: for every
// character of the Basic Multilingual Plane, and for overlong forms, it
// must answer as iconv does for the character alone.
TEST(EncodingTest, SplitEncodesEveryCharacterAsIconvDoes) {
  std::vector<std::string> inputs = {"\xC0\x80", "\xC1\xBF", "\xE0\x80\x80",
                                     "\xE0\x9F\xBF", "\xEF\xBF\xBF"};
  // The counter is wider than 16 bits, so it can pass 0xFFFF and end the loop. Surrogates are
  // included on purpose as ill-formed input.
  for (char32_t c = 0x80; c <= 0xFFFF; ++c) inputs.push_back(Utf8Of(c));
  for (const std::string& input : inputs) {
    std::string expected;
    const bool encodable = Utf8ToGbk(input, &expected);
    const std::vector<Utf8Piece> pieces = SplitUtf8ForGbk(input);
    ASSERT_FALSE(pieces.empty());
    if (encodable) {
      ASSERT_EQ(pieces.size(), 1u) << input;
      EXPECT_TRUE(pieces[0].encodable);
      EXPECT_EQ(pieces[0].gbk, expected) << input;
    } else {
      // A refused character may come back as several pieces, one for each byte, so their number is
      // left open and only the flag is checked.
      for (const Utf8Piece& piece : pieces) {
        EXPECT_FALSE(piece.encodable) << input;
      }
    }
  }
}

TEST(EncodingTest, ValidUtf8AndDetection) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
    size_t badOffset;
    TextEncoding detected;
  };
  // Empty and pure ASCII text is valid UTF-8 but is detected as Gbk, since nothing in it speaks
  // for UTF-8. In C2 BD C2 B7 D4 CB the first two pairs are well-formed UTF-8, but CB cannot
  // follow the lead byte D4, hence offset 4.
  const std::vector<Case> cases = {
      {"empty", "", true, 0, TextEncoding::Gbk},
      {"ASCII", "the cat", true, 0, TextEncoding::Gbk},
      {"UTF-8", "a\xE4\xBB\x8A\xF0\x9F\x98\x80", true, 0, TextEncoding::Utf8},
      {"byte order mark alone", "\xEF\xBB\xBF" "abc", true, 0,
       TextEncoding::Utf8},
      {"GBK", "\xBD\xF1\xCC\xEC", false, 0, TextEncoding::Gbk},
      {"GBK valid for its first bytes", "\xC2\xBD\xC2\xB7\xD4\xCB", false, 4,
       TextEncoding::Gbk},
      {"overlong", "ab\xC0\xAF", false, 2, TextEncoding::Gbk},
      {"surrogate", "\xED\xA0\x80", false, 0, TextEncoding::Gbk},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, 0, TextEncoding::Gbk},
      {"cut short", "\xE4\xBB", false, 0, TextEncoding::Gbk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t bad = 99;
    EXPECT_EQ(IsValidUtf8(c.text, &bad), c.valid);
    // badOffset is only a filler in the valid cases, so it is compared for invalid text alone.
    if (!c.valid) {
      EXPECT_EQ(bad, c.badOffset);
    }
    EXPECT_EQ(DetectTextEncoding(c.text), c.detected);
  }
}

// GB18030 four-byte characters: U+1F600, U+20000 and U+3400.
const std::string kEmojiGb18030 = "\x94\x39\xFC\x36";
// The second and fourth bytes of such a character are digits, 0x30 to 0x39. A two-byte GBK
// character has a second byte of 0x40 or more, so the second byte tells the two forms apart.
const std::string kHanGb18030 = "\x95\x32\x82\x36";
const std::string kExtAGb18030 = "\x81\x39\xEE\x39";

TEST(EncodingTest, Gb18030FourByteCharactersAreOneCharacterOfGbk) {
  std::string out;
  ASSERT_TRUE(GbkToUtf8("中" + kEmojiGb18030 + kHanGb18030 + kExtAGb18030 +
                            "国",
                        &out));
  EXPECT_EQ(out, kZhongUtf8 + kEmojiUtf8 + "\xF0\xA0\x80\x80" +
                     "\xE3\x90\x80" + kGuoUtf8);
  struct Case {
    const char* name;
    std::string text;
    bool valid;
    size_t badOffset;
  };
  // In 81 30 41 the third byte cannot continue a four-byte character, and the error is placed at
  // its lead byte, offset 2. D6 D0 31 must be read from the start as 中 and the digit 1; beginning
  // at D0 would find a lead byte followed by a digit.
  const std::vector<Case> cases = {
      {"GBK and four-byte characters", "a中" + kEmojiGb18030 + "b", true, 0},
      {"a digit after a lead byte", "中\x81\x30\x41", false, 2},
      {"four-byte character cut short", "中" + kEmojiGb18030.substr(0, 3),
       false, 2},
      {"GBK whose trail bytes look like a lead", "\xD6\xD0\x31\xD6\xD0\x31",
       true, 0},
      {"0xFF", "a\xFF", false, 1},
      {"0x80 alone", "\x80", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t bad = 99;
    EXPECT_EQ(IsValidGbk(c.text, &bad), c.valid);
    if (!c.valid) {
      EXPECT_EQ(bad, c.badOffset);
    }
  }
  // Only the character at the start is measured, so the x adds nothing; 0 means that no four-byte
  // character begins there.
  EXPECT_EQ(Gb18030FourByteLength(kHanGb18030 + "x"), 4u);
  EXPECT_EQ(Gb18030FourByteLength("中国"), 0u);
  // The name gb18030 reads as GBK does.
  TextEncoding encoding = TextEncoding::Utf8;
  EXPECT_TRUE(ParseTextEncoding("GB18030", &encoding));
  EXPECT_EQ(encoding, TextEncoding::Gbk);
}

TEST(EncodingTest, LineEncodingFollowsTheInputUnlessTheLineSaysOtherwise) {
  const TextEncoding gbk = TextEncoding::Gbk;
  const TextEncoding utf8 = TextEncoding::Utf8;
  struct Case {
    const char* name;
    std::string line;
    TextEncoding usual;
    TextEncoding read;
  };
  // Where GBK is usual, the lines read as UTF-8 are valid UTF-8 with a character of three or four
  // bytes. Where UTF-8 is usual, the lines read as GBK are invalid UTF-8 but valid GBK; FF FE is
  // neither and keeps the usual encoding.
  const std::vector<Case> cases = {
      {"GBK in GBK", "今天天气很好。", gbk, gbk},
      {"UTF-8 Chinese in GBK", kZhongUtf8 + kGuoUtf8, gbk, utf8},
      {"UTF-8 emoji in GBK", "a" + kEmojiUtf8, gbk, utf8},
      // Valid UTF-8 of two-byte characters only: GBK text can be that.
      {"GBK that is valid UTF-8", "\xC2\xBD\xC2\xB7", gbk, gbk},
      {"ASCII in GBK", "the cat", gbk, gbk},
      {"GBK in UTF-8", "今天天气很好。", utf8, gbk},
      {"GB18030 in UTF-8", "中" + kEmojiGb18030, utf8, gbk},
      {"UTF-8 in UTF-8", kZhongUtf8, utf8, utf8},
      {"neither, in UTF-8", "\xFF\xFE", utf8, utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LineEncoding(c.line, c.usual), c.read);
  }
}

}  // namespace
}  // namespace veldra
