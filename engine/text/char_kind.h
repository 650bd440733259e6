// CharKindOf: the kind code of a GBK character (CharKind, gbk.h) given as
// its bytes, inline and without a search, for the atom splitter, which asks
// it of every character. Stateless; thread-safe.
#ifndef VELDRA_ENGINE_TEXT_CHAR_KIND_H_
#define VELDRA_ENGINE_TEXT_CHAR_KIND_H_

#include "engine/text/gbk.h"

namespace veldra {

// The one-byte delimiters.
inline constexpr char kAsciiDelimiters[] = "\"!,.?()[]{}+=";

// `lead` and `trail`, the byte after it (0 for a one-byte character or a
// lead byte read alone; only the row of fullwidth forms reads it).
constexpr int CharKindOf(unsigned lead, unsigned trail) {
  if (lead < 0x80) {
    for (const char c : kAsciiDelimiters) {
      if (c != 0 && static_cast<unsigned char>(c) == lead) return Delimiter;
    }
    return SingleByte;
  }
  if (lead == 0xA2) return NumberingSymbol;
  if (lead == 0xA3) {
    if (trail >= 0xB0 && trail <= 0xB9) return FullwidthDigit;
    if ((trail >= 0xC1 && trail <= 0xDA) || (trail >= 0xE1 && trail <= 0xFA)) {
      return FullwidthLetter;
    }
    return Delimiter;
  }
  if (lead == 0xA1) return Delimiter;
  if (lead >= 0xB0 && lead <= 0xF7) return Hanzi;
  return OtherChar;
}

}  // namespace veldra

#endif  // VELDRA_ENGINE_TEXT_CHAR_KIND_H_
