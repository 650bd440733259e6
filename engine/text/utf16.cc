/*
 * Recognises UTF-16 by its first two bytes and turns its 16-bit units into UTF-8. DecodeUtf16
 * reads units in the given order, joins surrogate pairs and sends every character, replacements
 * included, through AppendUtf8. It keeps nothing between calls, so a caller decoding in blocks
 * must put the unused tail bytes in front of the next block.
 */
#include "engine/text/utf16.h"

#include <cstdint>

namespace veldra {

namespace {

// The first byte's high bits give the length and each later byte carries six bits: U+4E2D becomes
// E4 B8 AD.
void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

constexpr uint32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

Utf16Order Utf16BomOrder(std::string_view text) {
  if (text.starts_with("\xFF\xFE")) return Utf16Order::LittleEndian;
  if (text.starts_with("\xFE\xFF")) return Utf16Order::BigEndian;
  return Utf16Order::None;
}

std::size_t DecodeUtf16(std::string_view in, Utf16Order order, bool final,
                        std::string* out, std::size_t* replaced) {
  // Any order other than LittleEndian, None included, is read as big-endian.
  const bool little = order == Utf16Order::LittleEndian;
  const auto unit = [&](std::size_t i) {
    const auto a = static_cast<uint8_t>(in[i]);
    const auto b = static_cast<uint8_t>(in[i + 1]);
    return little ? static_cast<uint32_t>(a | (b << 8))
                  : static_cast<uint32_t>((a << 8) | b);
  };
  const auto replace = [&] {
    AppendUtf8(kReplacement, out);
    ++*replaced;
  };
  std::size_t i = 0;
  while (i + 2 <= in.size()) {
    const uint32_t u = unit(i);
    if (IsHighSurrogate(u)) {
      if (i + 4 > in.size() && !final) break;  // its partner may follow
      if (i + 4 <= in.size() && IsLowSurrogate(unit(i + 2))) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        AppendUtf8(0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00),
                   out);
        i += 4;
        continue;
      }
      // Only the high surrogate's two bytes are used up, so the unit after it is decoded on its
      // own and not lost.
      replace();
    } else if (IsLowSurrogate(u)) {
      replace();
    } else {
      AppendUtf8(u, out);
    }
    i += 2;
  }
  // With `final` the loop leaves at most one odd byte, which costs one replacement.
  if (final && i < in.size()) {
    replace();
    i = in.size();
  }
  return i;
}

}  // namespace veldra
