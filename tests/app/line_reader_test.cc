// CLineReader: lines come back whole when they fit, and a longer line comes
// in pieces cut where neither GBK nor UTF-8 has a character in two, which
// joined give back the line.
#include "app/line_reader.h"

#include <cstdio>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace veldra {
namespace {

struct Piece {
  std::string text;
  bool lineEnds;
  bool operator==(const Piece& o) const {
    return text == o.text && lineEnds == o.lineEnds;
  }
};

void PrintTo(const Piece& p, std::ostream* os) {
  *os << "{\"" << p.text << "\", " << p.lineEnds << "}";
}

std::vector<Piece> Read(const std::string& input, std::size_t maxBytes) {
  std::FILE* in = tmpfile();
  std::fwrite(input.data(), 1, input.size(), in);
  std::rewind(in);
  CLineReader reader(in, maxBytes);
  std::vector<Piece> pieces;
  std::string_view piece;
  bool lineEnds = false;
  while (reader.Next(&piece, &lineEnds)) {
    pieces.push_back({std::string(piece), lineEnds});
  }
  EXPECT_FALSE(reader.failed());
  std::fclose(in);
  return pieces;
}

TEST(LineReaderTest, LinesThatFit) {
  struct Case {
    std::string input;
    std::vector<Piece> pieces;
  };
  const Case cases[] = {
      {"", {}},
      {"\n", {{"", true}}},
      {"ab\ncd", {{"ab", true}, {"cd", true}}},
      {"ab\n\ncd\n", {{"ab", true}, {"", true}, {"cd", true}}},
      {"exactly sixteen.\n", {{"exactly sixteen.", true}}},
      {std::string("a\0b\n", 4), {{std::string("a\0b", 3), true}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.input, 16), c.pieces) << c.input;
}

TEST(LineReaderTest, LongLinesAreCutAtSafePlaces) {
  struct Case {
    const char* name;
    std::string line;
    std::string firstPiece;
  };
  const std::string han = "\xE4\xB8\xAD";   // one UTF-8 character
  const std::string gbk = "\xD6\xD0\xB9\xFA";  // two GBK characters
  const Case cases[] = {
      // After the last white space in the second half.
      {"blank", "abcdefghij klmnopqrstuvwxyz", "abcdefghij "},
      // After a byte below 0x40 when there is no white space.
      {"digit", "abcdefghijk1mnopqrstuvwxyz", "abcdefghijk1"},
      // Otherwise where a UTF-8 character starts and GBK pairs end.
      {"utf-8", han + han + han + han + han + han + han, han + han + han + han},
      {"gbk", gbk + gbk + gbk + gbk + gbk, gbk + gbk + gbk},
  };
  for (const Case& c : cases) {
    const std::vector<Piece> pieces = Read(c.line + "\nnext\n", 16);
    ASSERT_GE(pieces.size(), 3u) << c.name;
    EXPECT_EQ(pieces[0].text, c.firstPiece) << c.name;
    std::string joined;
    size_t i = 0;
    for (; !pieces[i].lineEnds; ++i) {
      EXPECT_LE(pieces[i].text.size(), 16u) << c.name;
      joined += pieces[i].text;
    }
    joined += pieces[i].text;
    EXPECT_EQ(joined, c.line) << c.name;
    EXPECT_EQ(pieces[i + 1], (Piece{"next", true})) << c.name;
  }
}

// An endless line of one byte is read a piece at a time.
TEST(LineReaderTest, ZeroBytesComeInPieces) {
  const std::vector<Piece> pieces = Read(std::string(100, '\0'), 16);
  ASSERT_EQ(pieces.size(), 7u);
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i].text.size(), 16u);
    EXPECT_FALSE(pieces[i].lineEnds);
  }
  EXPECT_EQ(pieces.back(), (Piece{std::string(4, '\0'), true}));
}

}  // namespace
}  // namespace veldra
