#include "engine/text/gbk_table.h"

#include <iconv.h>

#include <array>
#include <vector>

namespace veldra {

namespace {

bool Opened(iconv_t cd) { return cd != reinterpret_cast<iconv_t>(-1); }

// Converts `in` with `cd` as far as it goes; returns the input bytes used.
std::size_t ConvertSome(iconv_t cd, const char* in, std::size_t inSize,
                        char* out, std::size_t* outSize) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* inPtr = const_cast<char*>(in);
  std::size_t inLeft = inSize;
  char* outPtr = out;
  std::size_t outLeft = *outSize;
  iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  *outSize = outPtr - out;
  return inPtr - in;
}

char32_t ReadUcs4(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<char32_t>(b[3]) << 24;
}

// The two-byte code iconv writes for `codePoint`, or 0.
uint16_t EncodeOne(iconv_t toGbk, char32_t codePoint) {
  const char in[4] = {static_cast<char>(codePoint & 0xFF),
                      static_cast<char>(codePoint >> 8 & 0xFF),
                      static_cast<char>(codePoint >> 16 & 0xFF), 0};
  char out[8];
  std::size_t outSize = sizeof(out);
  if (ConvertSome(toGbk, in, 4, out, &outSize) != 4 || outSize != 2) return 0;
  return static_cast<uint16_t>(static_cast<unsigned char>(out[0]) << 8 |
                               static_cast<unsigned char>(out[1]));
}

// Decodes every two-byte GBK code, one lead byte's row per call (an
// unassigned code stops the call; the row goes on after it), and keeps
// each code under the character it reads as. A character read from more
// than one code gets the code iconv itself writes for it.
std::vector<uint16_t> BuildTable() {
  std::vector<uint16_t> table(0x10000, 0);
  iconv_t fromGbk = iconv_open("UCS-4LE", "GBK");
  iconv_t toGbk = iconv_open("GBK", "UCS-4LE");
  if (!Opened(fromGbk) || !Opened(toGbk)) {
    if (Opened(fromGbk)) iconv_close(fromGbk);
    if (Opened(toGbk)) iconv_close(toGbk);
    return table;  // empty: every character goes to iconv
  }
  std::vector<uint8_t> sources(0x10000, 0);
  std::array<char, 2 * 192> row;
  std::array<char, 4 * 192> out;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    std::size_t size = 0;
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      row[size++] = static_cast<char>(lead);
      row[size++] = static_cast<char>(trail);
    }
    std::size_t at = 0;
    while (at < size) {
      std::size_t outSize = out.size();
      const std::size_t used =
          ConvertSome(fromGbk, row.data() + at, size - at, out.data(),
                      &outSize);
      // Only a one-to-one stretch (one character per code) is tabled.
      if (used % 2 == 0 && outSize == used * 2) {
        for (std::size_t k = 0; k < used / 2; ++k) {
          const char32_t c = ReadUcs4(out.data() + 4 * k);
          if (c < 0x80 || c > 0xFFFF) continue;
          const auto* code = reinterpret_cast<const unsigned char*>(
              row.data() + at + 2 * k);
          table[c] = static_cast<uint16_t>(code[0] << 8 | code[1]);
          if (sources[c] < 2) ++sources[c];
        }
      }
      at += used + 2;  // past the code that stopped the call
    }
  }
  for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
    if (sources[c] > 1) table[c] = EncodeOne(toGbk, c);
  }
  iconv_close(fromGbk);
  iconv_close(toGbk);
  return table;
}

}  // namespace

uint16_t TwoByteGbkCode(char32_t codePoint) {
  static const std::vector<uint16_t> table = BuildTable();
  return codePoint < table.size() ? table[codePoint] : 0;
}

}  // namespace veldra
