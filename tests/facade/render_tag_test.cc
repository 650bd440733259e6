/*
 * Checks how RenderTag turns tag handles into text: a table pairs 46 names with their renderings,
 * and a second test expects "@" for handles outside it. Both go through Render, which also
 * requires a success result.
 */
#include "engine/facade/render_tag.h"

#include <string>

#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"

namespace veldra {
namespace {

std::string Render(int tag) {
  // No byte starts as zero, so the terminator that std::string(out) relies on has to come from
  // RenderTag.
  char out[3] = {'?', '?', '?'};
  EXPECT_TRUE(RenderTag(out, tag));
  return std::string(out);
}

TEST(RenderTagTest, EveryTagOfTheTable) {
  const struct {
    const char* tag;
    const char* rendered;
  } kCases[] = {
      {"a", "a"},   {"ad", "ad"}, {"ag", "ga"}, {"an", "an"}, {"b", "f"},
      {"c", "c"},   {"d", "d"},   {"dg", "d"},  {"e", "e"},   {"f", "nd"},
      {"g", "g"},   {"h", "h"},   {"i", "i"},   {"j", "j"},   {"k", "k"},
      {"l", "l"},   {"m", "m"},   {"n", "n"},   {"ng", "gn"}, {"nr", "nh"},
      {"ns", "ns"}, {"nt", "ni"}, {"nx", "ws"}, {"nz", "nz"}, {"o", "o"},
      {"p", "p"},   {"q", "q"},   {"r", "r"},   {"s", "nl"},  {"t", "nt"},
      {"tg", "gt"}, {"u", "u"},   {"ud", "ud"}, {"ug", "ug"}, {"uj", "uj"},
      {"ul", "ul"}, {"uv", "uv"}, {"uz", "uz"}, {"v", "v"},   {"vd", "vd"},
      {"vg", "gv"}, {"vn", "vn"}, {"w", "w"},   {"x", "x"},   {"y", "u"},
      {"z", "a"},
  };
  static_assert(sizeof(kCases) / sizeof(kCases[0]) == 46);
  for (const auto& c : kCases) {
    // For a one-letter name, c.tag[1] is the string's terminating zero.
    const int tag = TagHandle(c.tag[0], c.tag[1]);
    EXPECT_EQ(Render(tag), c.rendered) << c.tag;
  }
}

TEST(RenderTagTest, HandlesOutsideTheTableRenderAsAt) {
  // TagHandle('N') and TagHandle('n', 'R') differ from table names in case alone, so the lookup
  // must respect case.
  for (int tag : {-27904, -kTagNr, -1, 0, 1, 0x6E6F, 0x6000, 0x7B00,
                  TagHandle('N'), TagHandle('n', 'R'), 0x7FFFFFFF,
                  static_cast<int>(0x80000000)}) {
    EXPECT_EQ(Render(tag), "@") << tag;
  }
}

}  // namespace
}  // namespace veldra
