// The GBK code of each character of the Basic Multilingual Plane, taken
// once from the C library's converter so that text can be encoded without
// an iconv call per character. Built on first use and read-only after;
// thread-safe.
#ifndef VELDRA_ENGINE_TEXT_GBK_TABLE_H_
#define VELDRA_ENGINE_TEXT_GBK_TABLE_H_

#include <cstdint>

namespace veldra {

// The two-byte GBK code of `codePoint` (lead byte in the high half), as
// iconv encodes it, or 0 when the table holds none: the character is
// beyond U+FFFF, below U+0080, or GBK has no two-byte code for it (the
// caller asks iconv then, so a rare mapping missed here stays exact).
uint16_t TwoByteGbkCode(char32_t codePoint);

}  // namespace veldra

#endif  // VELDRA_ENGINE_TEXT_GBK_TABLE_H_
