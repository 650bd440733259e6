#include "engine/text/gbk.h"

#include <cstring>
#include <string>

#include "engine/text/class_words.h"
#include "gtest/gtest.h"

namespace veldra {
namespace {

std::string Hex(const char* text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char* p = text; *p != 0; ++p) {
    unsigned char b = static_cast<unsigned char>(*p);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

TEST(CharKindTest, ClassifiesByFirstBytes) {
  struct Case {
    const char* text;
    int kind;
  } cases[] = {
      {"，", Delimiter},           {"０", FullwidthDigit},
      {"９", FullwidthDigit},      {"Ａ", FullwidthLetter},
      {"ｚ", FullwidthLetter},     {"①", NumberingSymbol},
      {"あ", OtherChar},           {" ", SingleByte},
      {"(", Delimiter},            {"中", Hanzi},
      {"a", SingleByte},           {"7", SingleByte},
      {"#", SingleByte},           {"\"", Delimiter},
      {"=", Delimiter},            {"、", Delimiter},  // row A1
      {"！", Delimiter},           // A3A1: full-width, not digit or letter
      {"\xA3\xC0", Delimiter},     // just below Ａ
      {"\xA3\xDB", Delimiter},     // just above Ｚ
      {"\xB0\x40", Hanzi},         // GBK extension second byte
      {"\xF7\xFE", Hanzi},         {"\xF8\xA1", OtherChar},
      {"\x81\x40", OtherChar},     {"\xAF\xA1", OtherChar},
      {"", SingleByte},            // the terminator is not a delimiter
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharKind(c.text), c.kind) << Hex(c.text);
  }
}

TEST(CharKindTest, EveryAsciiDelimiterAndNoOther) {
  const std::string delimiters = "\"!,.?()[]{}+=";
  for (int b = 1; b < 0x80; ++b) {
    char text[2] = {static_cast<char>(b), 0};
    int expected =
        delimiters.find(static_cast<char>(b)) != std::string::npos
            ? Delimiter
            : SingleByte;
    EXPECT_EQ(CharKind(text), expected) << b;
  }
}

TEST(FindAlignedTest, FirstOccurrenceAtAnEvenOffset) {
  EXPECT_EQ(FindAligned("∶·", "·"), 2);
  EXPECT_EQ(FindAligned("中国", "中"), 0);
  EXPECT_EQ(FindAligned("中国", "国"), 2);
  EXPECT_EQ(FindAligned("中国", "x"), -1);
  // D6 D0 B9 FA: the middle bytes D0 B9 are no character of the text.
  EXPECT_EQ(FindAligned("中国", "\xD0\xB9"), -1);
  // Every occurrence is odd.
  EXPECT_EQ(FindAligned("a\xB0\xA1\xB0\xA1", "\xB0\xA1"), -1);
  // The first occurrence is odd, a later one even: the even one counts.
  EXPECT_EQ(FindAligned("\xC1\xB0\xA1\xC2\xB0\xA1", "\xB0\xA1"), 4);
}

// Characters whose bytes also occur straddling two earlier characters of a
// set string are members all the same.
TEST(FindAlignedTest, SetMembersBehindAMisalignedMatch) {
  const struct {
    const char* set;
    const char* chars;
  } cases[] = {
      {kTransliterationSet1, "丝文夏辛伊雍治赖逊芙迦"},
      {kTransliterationSet2, "敬未夏植"},
  };
  for (const auto& c : cases) {
    for (const char* ch = c.chars; *ch != 0; ch += 2) {
      const char one[3] = {ch[0], ch[1], 0};
      const int at = FindAligned(c.set, one);
      ASSERT_GE(at, 0) << "character at byte " << (ch - c.chars);
      EXPECT_EQ(std::string(c.set + at, 2), std::string(one));
    }
  }
}

TEST(TextTest, IsAllHanziAndFullwidthLetters) {
  EXPECT_TRUE(IsAllHanzi(""));
  EXPECT_TRUE(IsAllHanzi("中国人"));
  EXPECT_TRUE(IsAllHanzi("\xB0\x40"));  // only first bytes are examined
  EXPECT_FALSE(IsAllHanzi("\xB0"));      // one byte
  EXPECT_FALSE(IsAllHanzi("中a"));
  EXPECT_FALSE(IsAllHanzi("中，"));
  EXPECT_TRUE(IsAllFullwidthLetters(""));
  EXPECT_TRUE(IsAllFullwidthLetters("ＡＢｚ"));
  EXPECT_FALSE(IsAllFullwidthLetters("Ａ１"));
  EXPECT_FALSE(IsAllFullwidthLetters("A"));
  EXPECT_FALSE(IsAllFullwidthLetters("\xA3"));
}

TEST(TextTest, IsArabicNumber) {
  struct Case {
    const char* text;
    bool number;
  } cases[] = {
      {"-5", true},        {"3.5亿", true},    {"12.5%", true},
      {"１２．５％", true}, {"1/2", true},      {"１２万", true},
      {"", true},          {"+", true},        {"．", true},
      {"%", true},         {"±３", true},      {"—1", true},
      {"＋1", true},       {"１２.5", true},   {"１/2", true},
      {"12‰", true},       {"1·5", true},      {"3∶5", true},
      {"1.2.3", false},    {"1:2", false},     {"34１２", false},
      {"12%3", false},     {"12%%", false},    {"1a", false},
      {"一", false},       {"5万亿", false},   {"--5", false},
      // The one-byte run takes its own separator after the full-width one.
      {"１２．５．", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsArabicNumber(c.text), c.number) << Hex(c.text);
  }
}

TEST(TextTest, IsChineseNumber) {
  struct Case {
    const char* text;
    bool number;
  } cases[] = {
      {"", true},          {"三分之一", true}, {"第一", true},
      {"几十", true},      {"一百二十", true}, {"十点五", true},
      {"成千", true},      {"零○", true},      {"分之", true},
      {"千成", false},     {"一成", false},    {"一1", false},
      {"1", false},        {"中", false},      {"一二三个", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsChineseNumber(c.text), c.number) << Hex(c.text);
  }
}

// Every one- and two-byte character alone, against the set strings: a
// number test must find a character of its sets exactly where strstr (the
// sign set) or FindAligned (the others) finds it, misaligned pairs and lone
// lead bytes included.
TEST(TextTest, NumberTestsAgreeWithTheSetStringsForEveryCharacter) {
  auto anywhere = [](const char* set, const char* ch) {
    return std::strstr(set, ch) != nullptr;
  };
  auto aligned = [](const char* set, const char* ch) {
    return FindAligned(set, ch) >= 0;
  };
  for (unsigned a = 1; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      const char ch[3] = {static_cast<char>(a), static_cast<char>(b), 0};
      if (b != 0 && a < 0x80) continue;  // two characters, not one
      const bool oneByte = b == 0;
      const bool digit = oneByte ? (a >= '0' && a <= '9')
                                 : (a == 0xA3 && b >= 0xB0 && b <= 0xB9);
      const bool arabic =
          anywhere(kSignSet, ch) || digit || aligned(kSeparatorSet, ch) ||
          aligned(kUnitSet, ch) ||
          (oneByte && (a == '.' || a == '/' || a == '%'));
      EXPECT_EQ(IsArabicNumber(ch), arabic) << Hex(ch);
      const bool chinese =
          aligned(kNumeralSet, ch) || aligned(kLeadingNumeralSet, ch);
      EXPECT_EQ(IsChineseNumber(ch), chinese) << Hex(ch);
    }
  }
}

// The quick test may say yes too often, never too rarely: every text of
// one or two bytes, alone and followed by what makes a number go on (a
// digit, a separator, a unit, a numeral, 之), with a 'no' for every text
// that either number test takes. And it does say no to ordinary words.
TEST(TextTest, MayReadAsNumberNeverRefusesANumber) {
  const char* const tails[] = {"", "5", "１", ".", "．", "%", "万", "十", "之",
                               "之一", "5万"};
  int refused = 0;
  for (unsigned a = 1; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      for (const char* tail : tails) {
        std::string text{static_cast<char>(a)};
        if (b != 0) text += static_cast<char>(b);
        text += tail;
        const bool number =
            IsArabicNumber(text.c_str()) || IsChineseNumber(text.c_str());
        if (MayReadAsNumber(text.c_str())) continue;
        ++refused;
        EXPECT_FALSE(number) << Hex(text.c_str());
      }
    }
  }
  EXPECT_GT(refused, 0);
  for (const char* word : {"中国", "人民", "的", "A", "，", "年", "月份"}) {
    EXPECT_FALSE(MayReadAsNumber(word)) << Hex(word);
  }
  for (const char* number : {"1998", "—1", "±３", "．５", "%", "‰", "三",
                             "第一", "分之", "几", "成千", "\xA3"}) {
    EXPECT_TRUE(MayReadAsNumber(number)) << Hex(number);
  }
}

TEST(TextTest, CountCharsInSet) {
  EXPECT_EQ(CountCharsInSet("12a", kDigitSet), 2);
  EXPECT_EQ(CountCharsInSet("", kDigitSet), 0);
  EXPECT_EQ(CountCharsInSet("-3+x", kDigitSet), 3);
  EXPECT_EQ(CountCharsInSet("安德我", kTransliterationSet2), 2);
  // A character that the set holds only across a character boundary: the
  // set "啊阿" is B0A1 B0A2, so A1B0 is in it but not as a character.
  EXPECT_EQ(CountCharsInSet("\xA1\xB0", "啊阿"), 0);
  EXPECT_EQ(CountCharsInSet("阿阿", "啊阿"), 2);
  // A lone lead byte at the end is no character of a set.
  EXPECT_EQ(CountCharsInSet("1\xB0", "啊"), 0);
}

TEST(TextTest, MaxTransliterationCountTakesTheLargestSet) {
  EXPECT_EQ(MaxTransliterationCount(""), 0);
  // 克林顿: 克 and 林 are in set 1; 顿 is in none.
  EXPECT_EQ(MaxTransliterationCount("克林顿"), 2);
  // 浜 and 鸠 are only in set 2.
  EXPECT_EQ(MaxTransliterationCount("浜鸠"), 2);
  // 娃 and 捷 are in set 3 only; 伏 is in set 3 only.
  EXPECT_EQ(MaxTransliterationCount("娃捷伏"), 3);
  EXPECT_EQ(MaxTransliterationCount("我们"), 0);
}

TEST(TextTest, CharacterSetsHaveTheirGbkBytes) {
  EXPECT_EQ(Hex(kSignSet), "A1C02BA1AA2DA3AB");
  EXPECT_EQ(Hex(kSeparatorSet), "A1C3A1A4A3AEA3AF");
  EXPECT_EQ(std::strlen(kUnitSet), 16u);
  EXPECT_EQ(std::strlen(kNumeralSet), 70u);
  EXPECT_EQ(std::string(kLeadingNumeralSet), "几数第上成");
  EXPECT_EQ(std::string(kDigitSet), "+-1234567890");
  EXPECT_EQ(std::strlen(kTransliterationSet1), 382u * 2);
  EXPECT_EQ(std::strlen(kTransliterationSet2), 252u * 2);
  EXPECT_EQ(std::strlen(kTransliterationSet3), 125u * 2);
  // Sets begin with the middle dot and the dash, A1A4 A1AA.
  EXPECT_EQ(Hex(kTransliterationSet1).substr(0, 8), "A1A4A1AA");
  EXPECT_EQ(Hex(kTransliterationSet3).substr(0, 4), "A1A4");
}

TEST(ClassWordsTest, MarkersAreSixGbkBytes) {
  for (const char* word : {kBeginMarker, kEndMarker, kNumberClass,
                           kStringClass, kTimeClass, kPersonClass,
                           kPlaceClass}) {
    EXPECT_EQ(std::strlen(word), 6u);
  }
  EXPECT_EQ(Hex(kBeginMarker), "CABC2323CABC");
  EXPECT_EQ(Hex(kNumberClass), "CEB42323CAFD");
}

}  // namespace
}  // namespace veldra
