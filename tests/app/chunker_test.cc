#include "app/chunker.h"

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace veldra {
namespace {

struct Step {
  std::string chunk;
  size_t next;
  bool operator==(const Step& o) const {
    return chunk == o.chunk && next == o.next;
  }
};

void PrintTo(const Step& s, std::ostream* os) {
  *os << "{\"" << s.chunk << "\", " << s.next << "}";
}

// Calls NextChunk the way the per-file processing does: from position 0
// until the byte at the next position is zero.
std::vector<Step> Walk(const std::string& text) {
  std::vector<Step> steps;
  size_t pos = 0;
  do {
    size_t next = 0;
    char chunk[kChunkBytes];
    const int length =
        NextChunk(pos, text.c_str(), &next, chunk, kMaxChunkLength);
    EXPECT_EQ(static_cast<size_t>(length), std::string(chunk).size());
    steps.push_back({chunk, next});
    if (next <= pos && text[pos] != 0) {
      ADD_FAILURE() << "no progress at " << pos;
      break;
    }
    pos = next;
  } while (text[pos] != 0);
  return steps;
}

TEST(NextChunkTest, EmptyText) {
  size_t next = 99;
  char chunk[kChunkBytes] = "x";
  EXPECT_EQ(NextChunk(0, "", &next, chunk, kMaxChunkLength), 0);
  EXPECT_EQ(next, 0u);
  EXPECT_STREQ(chunk, "");
}

TEST(NextChunkTest, Walks) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"ascii words", "abc def", {{"abc", 4}, {"def", 7}}},
      {"full-width comma consumed", "中国，人民", {{"中国", 6}, {"人民", 10}}},
      {"chinese then ascii", "中国abc", {{"中国", 4}, {"abc", 7}}},
      {"ascii then chinese", "abc中国", {{"abc", 3}, {"中国", 7}}},
      // GBK characters beyond GB2312, whatever their second byte (E9 46 is
      // a character whose second byte is below 0x80).
      {"beyond GB2312", "\xD6\xEC\xE9\x46\xBB\xF9\x81\x40",
       {{"\xD6\xEC\xE9\x46\xBB\xF9\x81\x40", 8}}},
      // A lead byte that no second byte of GBK follows is no character: it
      // is dropped with that byte, and the run goes on.
      {"lead byte before a digit", "中\x81" "1国", {{"中国", 6}}},
      {"leading tab ends an empty chunk", "\tabc", {{"", 1}, {"abc", 4}}},
      {"separators one per call", "，，中", {{"", 2}, {"", 4}, {"中", 6}}},
      {"ideographic space skipped", "中　国", {{"中国", 6}}},
      {"line break inside a chinese run", "中国\r\n人民", {{"中国人民", 10}}},
      {"tab inside a chinese run", "中\t国", {{"中国", 5}}},
      {"leading blanks", " \r\n　中", {{"中", 7}}},
      {"ascii punctuation ends chinese", "中,国", {{"中", 3}, {"国", 5}}},
      {"ascii punctuation ends ascii", "ab-cd", {{"ab", 3}, {"cd", 5}}},
      {"control bytes stay in ascii", "a\x01" "b c", {{"a\x01" "b", 4}, {"c", 5}}},
      {"full-width digits separate", "中１２国", {{"中", 4}, {"", 6}, {"国", 8}}},
      {"row A8 low trail separates", "中\xA8\x40国", {{"中", 4}, {"国", 6}}},
      {"AA A5 separates", "中\xAA\xA5国", {{"中", 4}, {"国", 6}}},
      {"AA A6 is a character", "中\xAA\xA6", {{"中\xAA\xA6", 4}}},
      {"extension character kept", "中\x81\x40国", {{"中\x81\x40国", 6}}},
      {"lead byte before the end", "中\xD6", {{"中", 3}}},
      {"lone lead byte", "\xD6", {{"", 1}}},
      {"lead byte ends ascii", "ab\xD6", {{"ab", 2}, {"", 3}}},
      {"punctuation only", "，。！?", {{"", 2}, {"", 4}, {"", 6}, {"", 7}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Walk(c.text), c.steps) << c.name;
  }
}

// Over-long runs are cut at character boundaries, never overrun the buffer
// and lose nothing.
TEST(NextChunkTest, LongRunsAreCut) {
  std::string chinese;
  for (int i = 0; i < 3000; ++i) chinese += "国";
  std::vector<Step> steps = Walk(chinese);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].chunk.size(), static_cast<size_t>(kMaxChunkLength));
  std::string joined;
  for (const Step& s : steps) joined += s.chunk;
  EXPECT_EQ(joined, chinese);

  std::string ascii(6000, 'x');
  steps = Walk(ascii);
  joined.clear();
  for (const Step& s : steps) {
    EXPECT_LE(s.chunk.size(), static_cast<size_t>(kMaxChunkLength));
    joined += s.chunk;
  }
  EXPECT_EQ(joined, ascii);
}

TEST(NextChunkTest, LongRunPrefersALineBreak) {
  // 40 characters, a line break, 40 more: with room for 50 characters the
  // cut falls at the line break, not after 50 characters.
  std::string first, second;
  for (int i = 0; i < 40; ++i) first += "中";
  for (int i = 0; i < 40; ++i) second += "国";
  const std::string text = first + "\r\n" + second;
  char buffer[kChunkBytes];
  size_t next = 0;
  EXPECT_EQ(NextChunk(0, text.c_str(), &next, buffer, 100), 80);
  EXPECT_EQ(std::string(buffer), first);
  EXPECT_EQ(next, 82u);
  EXPECT_EQ(NextChunk(next, text.c_str(), &next, buffer, 100), 80);
  EXPECT_EQ(std::string(buffer), second);

  // A break too early in the chunk is not taken: the cut is at the limit.
  const std::string early = "中国\n" + first + second;
  EXPECT_EQ(NextChunk(0, early.c_str(), &next, buffer, 100), 100);
  EXPECT_EQ(next, 101u);
}

}  // namespace
}  // namespace veldra
