// UTF-16 text, as some editors save "Unicode" files: recognised by its byte
// order mark and decoded to UTF-8, which the rest of the program reads.
// Hand-written rather than iconv, so that a stream can be decoded block by
// block and a fault becomes U+FFFD instead of an end. Stateless functions;
// thread-safe.
#ifndef VELDRA_ENGINE_TEXT_UTF16_H_
#define VELDRA_ENGINE_TEXT_UTF16_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace veldra {

enum class Utf16Order { None, LittleEndian, BigEndian };

// The byte order that a UTF-16 byte order mark at the start of `text` (FF FE
// or FE FF, two bytes) gives, or None. Neither pair can begin UTF-8 or GBK
// text.
Utf16Order Utf16BomOrder(std::string_view text);

// Decodes UTF-16 in `order` (no byte order mark) and appends the UTF-8 to
// *out. A surrogate without its partner becomes U+FFFD and counts in
// *replaced. Returns the number of bytes used: with `final` all of them (a
// lone last byte becomes U+FFFD), otherwise a unit or surrogate pair cut
// off at the end is left for the next call.
std::size_t DecodeUtf16(std::string_view in, Utf16Order order, bool final,
                        std::string* out, std::size_t* replaced);

}  // namespace veldra

#endif  // VELDRA_ENGINE_TEXT_UTF16_H_
