#include "engine/facade/render_tag.h"

#include <cstring>

#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

struct RenderedTag {
  int tag;
  const char* text;
};

// The output tag set, sorted by handle for the binary search below. Most
// tags keep their letters; the name and locality tags take the letters of
// the output set (nr -> nh, nt -> ni, t -> nt, s -> nl, f -> nd, nx -> ws),
// the g-tags move their g to the front, and b, y, z, dg fold into f, u, a, d.
constexpr RenderedTag kRenderedTags[] = {
    {TagHandle('a'), "a"},       {TagHandle('a', 'd'), "ad"},
    {TagHandle('a', 'g'), "ga"}, {TagHandle('a', 'n'), "an"},
    {TagHandle('b'), "f"},       {TagHandle('c'), "c"},
    {TagHandle('d'), "d"},       {TagHandle('d', 'g'), "d"},
    {TagHandle('e'), "e"},       {TagHandle('f'), "nd"},
    {TagHandle('g'), "g"},       {TagHandle('h'), "h"},
    {TagHandle('i'), "i"},       {TagHandle('j'), "j"},
    {TagHandle('k'), "k"},       {TagHandle('l'), "l"},
    {TagHandle('m'), "m"},       {TagHandle('n'), "n"},
    {TagHandle('n', 'g'), "gn"}, {TagHandle('n', 'r'), "nh"},
    {TagHandle('n', 's'), "ns"}, {TagHandle('n', 't'), "ni"},
    {TagHandle('n', 'x'), "ws"}, {TagHandle('n', 'z'), "nz"},
    {TagHandle('o'), "o"},       {TagHandle('p'), "p"},
    {TagHandle('q'), "q"},       {TagHandle('r'), "r"},
    {TagHandle('s'), "nl"},      {TagHandle('t'), "nt"},
    {TagHandle('t', 'g'), "gt"}, {TagHandle('u'), "u"},
    {TagHandle('u', 'd'), "ud"}, {TagHandle('u', 'g'), "ug"},
    {TagHandle('u', 'j'), "uj"}, {TagHandle('u', 'l'), "ul"},
    {TagHandle('u', 'v'), "uv"}, {TagHandle('u', 'z'), "uz"},
    {TagHandle('v'), "v"},       {TagHandle('v', 'd'), "vd"},
    {TagHandle('v', 'g'), "gv"}, {TagHandle('v', 'n'), "vn"},
    {TagHandle('w'), "w"},       {TagHandle('x'), "x"},
    {TagHandle('y'), "u"},       {TagHandle('z'), "a"},
};

constexpr int kRenderedTagCount =
    static_cast<int>(sizeof(kRenderedTags) / sizeof(kRenderedTags[0]));
static_assert(kRenderedTagCount == 46);

constexpr bool TableIsSorted() {
  for (int i = 1; i < kRenderedTagCount; ++i) {
    if (kRenderedTags[i - 1].tag >= kRenderedTags[i].tag) return false;
  }
  return true;
}
static_assert(TableIsSorted(), "the binary search needs ascending handles");

}  // namespace

bool RenderTag(char* out, int tag) {
  int lo = 0;
  int hi = kRenderedTagCount - 1;
  int mid = (lo + hi) / 2;
  while (lo <= hi) {
    if (kRenderedTags[mid].tag == tag) {
      std::strcpy(out, kRenderedTags[mid].text);
      return true;
    }
    if (kRenderedTags[mid].tag < tag) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
    mid = (lo + hi) / 2;
  }
  std::strcpy(out, "@");
  return true;
}

}  // namespace veldra
