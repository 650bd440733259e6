/*
 * Converts text between GBK and UTF-8 and judges from byte patterns which of the two a text is in.
 * The conversions go through Converter, which keeps what it converted before a failure and reports
 * where it stopped, so that GbkToUtf8 can resume past a character it handles separately.
 * SplitUtf8ForGbk asks the code table first and turns to iconv only for multi-byte characters the
 * table does not answer for. The detection functions rest on the two validity checks and never
 * call iconv. Descriptors are opened inside each call, so no state is shared between calls.
 */
#include "engine/text/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>

#include "engine/text/gbk_table.h"

namespace veldra {

namespace {

// An iconv descriptor that closes itself.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  // A copy would hold the same descriptor and close it a second time.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // iconv_open reports failure as -1 cast to iconv_t, not as a null pointer.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Appends the conversion of `in` to *out. On failure returns false with
  // *badOffset at the offending input byte.
  bool Convert(std::string_view in, std::string* out, std::size_t* badOffset) {
    if (!ok()) {
      if (badOffset != nullptr) *badOffset = 0;
      return false;
    }
    // Returns the descriptor to its initial state, so one Converter can be used again after a call
    // that stopped at a bad byte.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char buffer[4096];
    while (inLeft > 0) {
      char* outPtr = buffer;
      std::size_t outLeft = sizeof(buffer);
      std::size_t r = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      out->append(buffer, outPtr - buffer);
      // E2BIG only means the buffer is full: its bytes are already appended, and the next round
      // goes on from inPtr with an empty buffer. Any other error ends the conversion, including a
      // character cut off at the end of the input.
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
        if (badOffset != nullptr) *badOffset = inPtr - in.data();
        return false;
      }
    }
    return true;
  }

 private:
  iconv_t cd_;
};

// Length of the UTF-8 character at the start of `text` judged from its
// lead byte and continuation bytes; 1 for a byte that cannot start one.
std::size_t Utf8CharLength(std::string_view text) {
  unsigned char lead = static_cast<unsigned char>(text[0]);
  // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would pass U+10FFFF. The
  // narrower second-byte ranges are not tested here: E0 80 80 gets length 3, and BmpCodePoint then
  // answers 0 for it.
  std::size_t length = lead < 0x80                    ? 1
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 1;
  if (length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

// The code point of a well-formed two- or three-byte UTF-8 character at
// the start of `text` (`length` its length from Utf8CharLength), or 0 for
// anything else (which then goes to iconv).
char32_t BmpCodePoint(std::string_view text, std::size_t length) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  if (length == 2) return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
  if (length != 3) return 0;
  // For E4 B8 AD this is 0x4000 | 0xE00 | 0x2D = U+4E2D. The two-byte case above needs no overlong
  // test, since leads from 0xC2 give at least 0x80.
  const char32_t c =
      (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
  const bool overlong = c < 0x800;
  const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
  return overlong || surrogate ? 0 : c;
}

}  // namespace

bool GbkToUtf8(std::string_view gbk, std::string* out,
               std::size_t* badOffset) {
  out->clear();
  Converter converter("UTF-8", "GBK");
  std::size_t done = 0;
  // Each round converts up to the next four-byte character, converts that one and goes on behind
  // it. For "A", 81 30 81 30, "B" the first round stops at offset 1, done becomes 5, and the
  // second round converts "B" and returns.
  for (;;) {
    std::size_t bad = 0;
    if (converter.Convert(gbk.substr(done), out, &bad)) return true;
    // The offset is relative to the substring just tried; adding it makes done an offset in the
    // whole input.
    done += bad;
    // GB18030's four-byte characters, which GBK lacks, go one at a time.
    const std::string_view rest = gbk.substr(done);
    if (Gb18030FourByteLength(rest) == 0 ||
        !Converter("UTF-8", "GB18030").Convert(rest.substr(0, 4), out,
                                               nullptr)) {
      if (badOffset != nullptr) *badOffset = done;
      return false;
    }
    done += 4;
  }
}

bool Utf8ToGbk(std::string_view utf8, std::string* out,
               std::size_t* badOffset) {
  out->clear();
  Converter converter("GBK", "UTF-8");
  return converter.Convert(utf8, out, badOffset);
}

bool IsValidUtf8(std::string_view text, std::size_t* badOffset) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned lead = byte(i);
    std::size_t length = 1;
    // The allowed range of the second byte narrows for some lead bytes.
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // After 0xE0 a second byte below 0xA0 would give an overlong form; after 0xED one above 0x9F
      // would give a surrogate (ED A0 80 is U+D800).
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      // Likewise, F0 followed by less than 0x90 is overlong, and F4 followed by more than 0x8F
      // lies beyond U+10FFFF.
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      length = 0;
    }
    // The size test comes before the loop, so byte(i + k) never reads past the end.
    bool ok = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; ok && k < length; ++k) {
      const unsigned b = byte(i + k);
      ok = k == 1 ? (b >= low && b <= high) : (b & 0xC0) == 0x80;
    }
    if (!ok) {
      if (badOffset != nullptr) *badOffset = i;
      return false;
    }
    i += length;
  }
  return true;
}

Utf8Misfit CountUtf8Misfit(std::string_view text) {
  Utf8Misfit misfit;
  misfit.nonAsciiBytes = static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80;
      }));
  std::size_t bad = 0;
  // Each round drops the valid prefix and one bad byte, so nothing valid is scanned twice. E4 B8
  // 41 counts two invalid bytes: E4, then B8 left without its lead.
  while (!IsValidUtf8(text, &bad)) {
    ++misfit.invalidBytes;
    text.remove_prefix(bad + 1);
  }
  return misfit;
}

std::size_t Gb18030FourByteLength(std::string_view text) {
  if (text.size() < 4) return 0;
  const auto in = [&](std::size_t i, unsigned low, unsigned high) {
    const unsigned b = static_cast<unsigned char>(text[i]);
    return b >= low && b <= high;
  };
  return in(0, 0x81, 0xFE) && in(1, 0x30, 0x39) && in(2, 0x81, 0xFE) &&
                 in(3, 0x30, 0x39)
             ? 4
             : 0;
}

bool IsValidGbk(std::string_view text, std::size_t* badOffset) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // A missing trail byte reads as 0, which neither form below accepts, so a lone lead byte at
    // the end is invalid.
    const unsigned trail =
        i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE &&
        trail != 0x7F) {
      i += 2;
    } else if (Gb18030FourByteLength(text.substr(i)) > 0) {
      i += 4;
    } else {
      if (badOffset != nullptr) *badOffset = i;
      return false;
    }
  }
  return true;
}

std::size_t Utf8BomLength(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

TextEncoding DetectTextEncoding(std::string_view text) {
  if (Utf8BomLength(text) > 0) return TextEncoding::Utf8;
  // ASCII is also valid UTF-8 and has to be ruled out separately to come out as Gbk; so does empty
  // text.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  });
  return !ascii && IsValidUtf8(text) ? TextEncoding::Utf8 : TextEncoding::Gbk;
}

TextEncoding LineEncoding(std::string_view line, TextEncoding usual) {
  if (usual == TextEncoding::Utf8) {
    // A line valid in neither encoding keeps Utf8.
    return !IsValidUtf8(line) && IsValidGbk(line) ? TextEncoding::Gbk
                                                  : TextEncoding::Utf8;
  }
  if (!IsValidUtf8(line)) return TextEncoding::Gbk;
  // Valid UTF-8 (or ASCII): a lead byte of a three- or four-byte character
  // says UTF-8, as does a line GBK cannot read.
  const bool longCharacter =
      std::any_of(line.begin(), line.end(), [](char c) {
        // In valid UTF-8 only lead bytes of three- and four-byte characters reach 0xE0. Two-byte
        // characters prove nothing: C2 B1 is also a GBK character, so such a line stays Gbk.
        return static_cast<unsigned char>(c) >= 0xE0;
      });
  return longCharacter || !IsValidGbk(line) ? TextEncoding::Utf8
                                            : TextEncoding::Gbk;
}

std::size_t TabledGbkChar(std::string_view utf8, char gbk[2],
                          int* gbkLength) {
  if (static_cast<unsigned char>(utf8[0]) < 0x80) {
    gbk[0] = utf8[0];
    *gbkLength = 1;
    return 1;
  }
  const std::size_t length = Utf8CharLength(utf8);
  // An ill-formed or four-byte character arrives here as code point 0, so this relies on
  // TwoByteGbkCode giving 0 for it.
  const uint16_t code = TwoByteGbkCode(BmpCodePoint(utf8, length));
  if (code == 0) return 0;
  gbk[0] = static_cast<char>(code >> 8);
  gbk[1] = static_cast<char>(code & 0xFF);
  *gbkLength = 2;
  return length;
}

std::vector<Utf8Piece> SplitUtf8ForGbk(std::string_view utf8) {
  std::vector<Utf8Piece> pieces;
  std::optional<Converter> converter;  // opened for the first rare character
  // Throughout the loop, run holds the GBK form of the bytes from runStart up to i.
  std::size_t runStart = 0;
  std::string run;
  auto closeRun = [&](std::size_t end) {
    // An empty run adds no piece, as at the start of the text or between two neighbouring
    // characters GBK cannot encode.
    if (end > runStart) {
      pieces.push_back({utf8.substr(runStart, end - runStart), run, true});
    }
    run.clear();
  };
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::string_view rest = utf8.substr(i);
    char tabled[2];
    int tabledLength = 0;
    if (const std::size_t n = TabledGbkChar(rest, tabled, &tabledLength)) {
      run.append(tabled, tabledLength);
      i += n;
      continue;
    }
    std::size_t length = Utf8CharLength(rest);
    std::string gbk;
    // A length of 1 here means a byte that starts no complete character, since ASCII was answered
    // by the table; it needs no converter.
    if (length > 1 && !converter) converter.emplace("GBK", "UTF-8");
    bool encodable =
        length > 1 && converter->Convert(rest.substr(0, length), &gbk, nullptr);
    if (encodable) {
      run += gbk;
    } else {
      // The run must be closed before the single character is added, to keep the pieces in input
      // order, and before runStart moves past it.
      closeRun(i);
      pieces.push_back({rest.substr(0, length), std::string(), false});
      runStart = i + length;
    }
    i += length;
  }
  closeRun(utf8.size());
  return pieces;
}

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values other than EOF, hence the casts to unsigned
    // char.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ParseTextEncoding(std::string_view name, TextEncoding* encoding) {
  if (EqualsIgnoringCase(name, "utf-8") || EqualsIgnoringCase(name, "utf8")) {
    *encoding = TextEncoding::Utf8;
    return true;
  }
  if (EqualsIgnoringCase(name, "gbk") || EqualsIgnoringCase(name, "gb18030")) {
    *encoding = TextEncoding::Gbk;
    return true;
  }
  // An unknown name leaves *encoding untouched, so a default set by the caller survives.
  return false;
}

}  // namespace veldra
