#include "app/chunker.h"

#include <cstdint>

namespace veldra {

namespace {

bool IsBlank(uint8_t b) {
  return b == 0x09 || b == 0x0A || b == 0x0D || b == 0x20;
}

bool IsAsciiPunctuation(uint8_t b) {
  return (b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) ||
         (b >= 0x5B && b <= 0x60) || (b >= 0x7B && b <= 0x7F);
}

// A pair of the GB2312 punctuation, symbol, numeral, full-width ASCII, kana,
// Greek, Cyrillic, phonetic and box-drawing rows. The ideographic space
// A1 A1 is not one: it is skipped like white space.
bool IsDoubleByteSeparator(uint8_t lead, uint8_t trail) {
  switch (lead) {
    case 0xA1: return trail >= 0xA2 && trail <= 0xFE;
    case 0xA2: return trail >= 0xA1 && trail <= 0xFC;
    case 0xA3: return trail >= 0xA1 && trail <= 0xFE;
    case 0xA4: return trail >= 0xA1 && trail <= 0xF3;
    case 0xA5: return trail >= 0xA1 && trail <= 0xF6;
    case 0xA6: return trail >= 0xA1 && trail <= 0xF5;
    case 0xA7: return trail >= 0xA1 && trail <= 0xF1;
    case 0xA8: return trail >= 0x40 && trail <= 0xE9;
    case 0xA9: return trail >= 0x40 && trail <= 0xEF;
    case 0xAA: return trail == 0xA5;
    default: return false;
  }
}

bool IsIdeographicSpace(uint8_t lead, uint8_t trail) {
  return lead == 0xA1 && trail == 0xA1;
}

}  // namespace

int NextChunk(size_t start, const char* text, size_t* next, char* chunk,
              int maxLength) {
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  if (maxLength < 2) maxLength = 2;
  size_t pos = start;
  // Leading white space; a tab is not skipped here but ends an empty chunk
  // below.
  for (;;) {
    if (s[pos] == 0x20 || s[pos] == 0x0D || s[pos] == 0x0A) {
      ++pos;
    } else if (s[pos] == 0xA1 && s[pos + 1] == 0xA1) {
      pos += 2;
    } else {
      break;
    }
  }
  int length = 0;
  auto finish = [&](size_t at) {
    chunk[length] = '\0';
    *next = at;
    return length;
  };
  if (s[pos] == 0) return finish(pos);

  if (s[pos] < 0x80) {
    // ASCII mode: letters, digits and control bytes.
    for (;;) {
      const uint8_t b = s[pos];
      if (b == 0) return finish(pos);
      if (IsBlank(b) || IsAsciiPunctuation(b)) return finish(pos + 1);
      if (b >= 0x80) return finish(pos);  // a double-byte character
      if (length == maxLength) return finish(pos);  // over-long run: cut
      chunk[length++] = static_cast<char>(b);
      ++pos;
    }
  }

  // Chinese mode. White space inside the run is dropped without ending the
  // chunk; the last place where that happened is the preferred cut of a run
  // that does not fit.
  int breakLength = 0;
  size_t breakPos = 0;
  for (;;) {
    const uint8_t b = s[pos];
    if (b == 0) return finish(pos);
    if (IsBlank(b)) {
      ++pos;
      breakLength = length;
      breakPos = pos;
      continue;
    }
    if (IsAsciiPunctuation(b)) return finish(pos + 1);
    if (b < 0x80) return finish(pos);  // an ASCII word starts here
    const uint8_t trail = s[pos + 1];
    if (IsIdeographicSpace(b, trail)) {
      pos += 2;
      breakLength = length;
      breakPos = pos;
      continue;
    }
    if (IsDoubleByteSeparator(b, trail)) return finish(pos + 2);
    if (trail == 0) return finish(pos + 1);  // a lead byte just before the end
    if (trail < 0x40 || trail == 0x7F) {
      // No GBK character: the pair is dropped and the run goes on. The byte
      // after the lead is white space, a digit, punctuation or a control
      // byte, none of which the output would show on its own.
      pos += 2;
      continue;
    }
    if (length + 2 > maxLength) {
      // Cut at a character boundary, at the last skipped white space if it
      // keeps at least half of the chunk.
      if (breakLength >= maxLength / 2) {
        length = breakLength;
        return finish(breakPos);
      }
      return finish(pos);
    }
    chunk[length++] = static_cast<char>(b);
    chunk[length++] = static_cast<char>(trail);
    pos += 2;
  }
}

}  // namespace veldra
