// Conversions between GBK, the segmenter's own encoding, and UTF-8, the
// encoding of terminals and of most text handed to the command line. GBK
// text is read as GB18030, its superset: a four-byte GB18030 sequence is
// one character (one the segmenter cannot take). Built on the C library's
// iconv. Stateless functions; thread-safe.
#ifndef VELDRA_ENGINE_TEXT_ENCODING_H_
#define VELDRA_ENGINE_TEXT_ENCODING_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veldra {

// The two encodings documents, dumps and command-line text may come in.
enum class TextEncoding { Gbk, Utf8 };

// "gbk" (also "gb18030", read the same way) or "utf-8" (also "utf8"), in
// any case.
bool ParseTextEncoding(std::string_view name, TextEncoding* encoding);

// Whole-string conversions. GbkToUtf8 takes GB18030's four-byte sequences
// too. They are strict: on the first byte sequence the
// input encoding does not allow, or that the output encoding cannot hold,
// they return false, *out holds the text converted before it and *badOffset
// (when given) its byte offset in the input.
bool GbkToUtf8(std::string_view gbk, std::string* out,
               std::size_t* badOffset = nullptr);
bool Utf8ToGbk(std::string_view utf8, std::string* out,
               std::size_t* badOffset = nullptr);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or
// code points beyond U+10FFFF). Otherwise false with *badOffset (when given)
// at the first byte of the first ill-formed sequence.
bool IsValidUtf8(std::string_view text, std::size_t* badOffset = nullptr);

// Length of a GB18030 four-byte sequence at the start of `text` (bytes
// 0x81-0xFE, 0x30-0x39, 0x81-0xFE, 0x30-0x39): 4, or 0 when there is none.
// GBK has no character whose second byte is a digit, so such a sequence
// never hides a GBK character.
std::size_t Gb18030FourByteLength(std::string_view text);

// True when `text` is well-formed GBK: ASCII, two-byte characters (lead
// 0x81-0xFE, trail 0x40-0xFE but 0x7F) and GB18030 four-byte sequences.
// Otherwise false with *badOffset (when given) at the first bad byte.
bool IsValidGbk(std::string_view text, std::size_t* badOffset = nullptr);

// How much of `text` is not UTF-8: its bytes at or above 0x80, and those
// of them that no well-formed sequence holds (each ill-formed sequence is
// skipped one byte at a time, as IsValidUtf8 finds it).
struct Utf8Misfit {
  std::size_t nonAsciiBytes = 0;
  std::size_t invalidBytes = 0;
};
Utf8Misfit CountUtf8Misfit(std::string_view text);

// Length of a UTF-8 byte order mark at the start of `text`: 3 or 0.
std::size_t Utf8BomLength(std::string_view text);

// The encoding text is read in when none is given: UTF-8 when it begins
// with a byte order mark, or when it is valid UTF-8 and holds a byte above
// 0x7F; GBK otherwise (plain ASCII reads the same either way). GBK text is
// almost never valid UTF-8 beyond a few characters, so a document of
// Chinese text is told apart reliably.
TextEncoding DetectTextEncoding(std::string_view text);

// The encoding one line of an input read as `usual` is read in: `usual`,
// unless the line is written in the other one. A line of a GBK input is
// UTF-8 when it is valid UTF-8 holding a character of three or more bytes
// (as Chinese in UTF-8 does; GBK text almost never is that over a whole
// line) or when it is valid UTF-8 but not GBK; a line of a UTF-8 input is
// GBK when it is not valid UTF-8 but valid GBK. Lines that read the same
// in both keep `usual`.
TextEncoding LineEncoding(std::string_view line, TextEncoding usual);

// One piece of UTF-8 text as GBK sees it: either a run of characters that
// GBK can encode (`gbk` holds them) or a single character it cannot, which
// includes a byte that is not valid UTF-8 (`encodable` false, `gbk` empty).
struct Utf8Piece {
  std::string_view utf8;  // the piece's bytes in the input
  std::string gbk;
  bool encodable = false;
};

// The GBK form of the character at the start of non-empty UTF-8 text when
// the table of two-byte codes answers for it: an ASCII byte is itself, a
// well-formed two- or three-byte character with a two-byte code
// (gbk_table.h) is that code. Returns the character's UTF-8 length, with
// its GBK bytes in gbk[0..*gbkLength); 0 for any other character, which
// SplitUtf8ForGbk reads the slow way (iconv, or no GBK form).
std::size_t TabledGbkChar(std::string_view utf8, char gbk[2], int* gbkLength);

// Cuts UTF-8 text into pieces: maximal encodable runs and single characters
// GBK cannot encode, so a caller can convert the runs and pass the others
// through. The pieces' `utf8` views, in order, make up the whole input.
std::vector<Utf8Piece> SplitUtf8ForGbk(std::string_view utf8);

}  // namespace veldra

#endif  // VELDRA_ENGINE_TEXT_ENCODING_H_
