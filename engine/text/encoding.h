// Conversions between GBK, the segmenter's own encoding, and UTF-8, the
// encoding of terminals and of most text handed to the command line. Built
// on the C library's iconv. Stateless functions; thread-safe.
#ifndef VELDRA_ENGINE_TEXT_ENCODING_H_
#define VELDRA_ENGINE_TEXT_ENCODING_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veldra {

// The two encodings documents, dumps and command-line text may come in.
enum class TextEncoding { Gbk, Utf8 };

// "gbk" or "utf-8" (also "utf8"), in any case.
bool ParseTextEncoding(std::string_view name, TextEncoding* encoding);

// Whole-string conversions. They are strict: on the first byte sequence the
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

// Length of a UTF-8 byte order mark at the start of `text`: 3 or 0.
std::size_t Utf8BomLength(std::string_view text);

// The encoding text is read in when none is given: UTF-8 when it begins
// with a byte order mark, or when it is valid UTF-8 and holds a byte above
// 0x7F; GBK otherwise (plain ASCII reads the same either way). GBK text is
// almost never valid UTF-8 beyond a few characters, so a document of
// Chinese text is told apart reliably.
TextEncoding DetectTextEncoding(std::string_view text);

// One piece of UTF-8 text as GBK sees it: either a run of characters that
// GBK can encode (`gbk` holds them) or a single character it cannot, which
// includes a byte that is not valid UTF-8 (`encodable` false, `gbk` empty).
struct Utf8Piece {
  std::string_view utf8;  // the piece's bytes in the input
  std::string gbk;
  bool encodable = false;
};

// Cuts UTF-8 text into pieces: maximal encodable runs and single characters
// GBK cannot encode, so a caller can convert the runs and pass the others
// through. The pieces' `utf8` views, in order, make up the whole input.
std::vector<Utf8Piece> SplitUtf8ForGbk(std::string_view utf8);

}  // namespace veldra

#endif  // VELDRA_ENGINE_TEXT_ENCODING_H_
