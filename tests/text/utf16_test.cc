/*
 * Checks the recognition of UTF-16 byte order marks and the decoding of both byte orders to UTF-8.
 * DecodeUtf16 returns the bytes it consumed, appends to the output and counts replacements, so a
 * caller can feed it blocks and carry over the unread rest.
 */
#include "engine/text/utf16.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace veldra {
namespace {

TEST(Utf16Test, ByteOrderMarks) {
  // The explicit length keeps the zero byte in the string, and the literal is split because a
  // would extend the hex escape.
  EXPECT_EQ(Utf16BomOrder(std::string("\xFF\xFE" "a\0", 4)),
            Utf16Order::LittleEndian);
  EXPECT_EQ(Utf16BomOrder("\xFE\xFF"), Utf16Order::BigEndian);
  EXPECT_EQ(Utf16BomOrder("\xEF\xBB\xBF"), Utf16Order::None);
  EXPECT_EQ(Utf16BomOrder("\xFF"), Utf16Order::None);
}

TEST(Utf16Test, DecodesBothOrdersAndReplacesWhatIsNoCharacter) {
  using std::string;
  const Utf16Order le = Utf16Order::LittleEndian;
  const Utf16Order be = Utf16Order::BigEndian;
  const string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    string in;
    Utf16Order order;
    string out;
    size_t replaced;
  };
  // The pair is D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  const std::vector<Case> cases = {
      // 今 (U+4ECA), 'a', a line end.
      {"little endian", string("\xCA\x4E" "a\0\n\0", 6), le,
       "\xE4\xBB\x8A" "a\n", 0},
      {"big endian", string("\x4E\xCA\0a", 4), be, "\xE4\xBB\x8A" "a", 0},
      {"surrogate pair", string("\x3D\xD8\x00\xDE", 4), le, "\xF0\x9F\x98\x80", 0},
      {"two-byte UTF-8", string("\xE9\x00", 2), le, "\xC3\xA9", 0},
      {"high surrogate alone", string("\x3D\xD8" "a\0", 4), le, fffd + "a", 1},
      {"low surrogate alone", string("\x00\xDE", 2), le, fffd, 1},
      {"high surrogate at the end", "\x3D\xD8", le, fffd, 1},
      {"a lone last byte", "a", le, fffd, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    string out;
    size_t replaced = 0;
    // The true argument marks the end of the input, so even a lone byte or half a pair is consumed
    // and replaced by U+FFFD.
    EXPECT_EQ(DecodeUtf16(c.in, c.order, true, &out, &replaced), c.in.size());
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(replaced, c.replaced);
  }
}

TEST(Utf16Test, LeavesACutOffPairForTheNextBlock) {
  // a, U+1F600, half of b.
  const std::string text("a\0\x3D\xD8\x00\xDE" "b", 7);
  std::string out;
  size_t replaced = 0;
  // The pair cut after its first unit waits; so does the odd byte.
  EXPECT_EQ(DecodeUtf16(std::string_view(text.data(), 4),
                        Utf16Order::LittleEndian, false, &out, &replaced),
            2u);
  EXPECT_EQ(out, "a");
  // Two bytes were consumed, so the next block starts at offset 2. It takes the four bytes of the
  // pair and leaves the odd byte.
  const std::string rest(text.data() + 2, text.size() - 2);
  EXPECT_EQ(DecodeUtf16(rest, Utf16Order::LittleEndian, false, &out,
                        &replaced),
            4u);
  EXPECT_EQ(out, "a\xF0\x9F\x98\x80");
  EXPECT_EQ(replaced, 0u);
}

}  // namespace
}  // namespace veldra
