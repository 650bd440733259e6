/*
 * Checks that TagName and ParseTagName undo each other. A tag holds its first letter in the high
 * byte and an optional second in the low byte, and values that do not fit this pattern are written
 * in decimal.
 */
#include "engine/text/tag_handle.h"

#include "gtest/gtest.h"

namespace veldra {
namespace {

TEST(TagHandleTest, NamesAndHandles) {
  struct Case {
    int tag;
    const char* name;
  } cases[] = {
      {0x6E00, "n"},   {0x6E72, "nr"},     {0x6D00, "m"},
      {0x7700, "w"},   {0x4E52, "NR"},     {-0x6D00, "-27904"},
      {-1, "-1"},      {0, "0"},           {7, "7"},
      {0x6E31, "28209"},  // second byte a digit
      {0x3100, "12544"},  // first byte a digit
      {0x16E00, "93696"},  // above 16 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TagName(c.tag), c.name) << c.tag;
    int parsed = 12345;
    ASSERT_TRUE(ParseTagName(c.name, &parsed)) << c.name;
    EXPECT_EQ(parsed, c.tag) << c.name;
  }
}

TEST(TagHandleTest, RejectsWhatTagNameNeverPrints) {
  // n1 would pack to 0x6E31, which TagName prints as 28209, so the mixed spelling is refused.
  for (const char* bad : {"", "nrx", "n1", "-", "1a", "2147483648",
                          "-2147483649", "99999999999999", " n", "n "}) {
    int tag = 5;
    EXPECT_FALSE(ParseTagName(bad, &tag)) << bad;
  }
  int tag = 0;
  EXPECT_TRUE(ParseTagName("-2147483648", &tag));
  // Written as a subtraction because 2147483648 does not fit an int.
  EXPECT_EQ(tag, -2147483647 - 1);
}

TEST(TagHandleTest, TagLetterRange) {
  EXPECT_TRUE(HasTagLetter(kTagNr, 'n'));
  EXPECT_TRUE(HasTagLetter(kTagN, 'n'));
  EXPECT_FALSE(HasTagLetter(kTagM, 'n'));
  EXPECT_FALSE(HasTagLetter(-kTagN, 'n'));
}

}  // namespace
}  // namespace veldra
