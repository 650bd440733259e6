// CUtf16Input: an input stream that may hold UTF-16. When the stream begins
// with a UTF-16 byte order mark, stream() is a stream of its text decoded
// to UTF-8 (the mark taken off), read from it as the lines come, so a line
// filter still streams; otherwise stream() is the input itself, unchanged.
//
// Thread-safety: one object per input, used on one thread.
#ifndef VELDRA_APP_UTF16_INPUT_H_
#define VELDRA_APP_UTF16_INPUT_H_

#include <cstdio>
#include <memory>
#include <string>

#include "engine/text/utf16.h"

namespace veldra {

class CUtf16Input {
 public:
  // Looks at the first two bytes of `in` (and puts them back when they are
  // no byte order mark). `in` must outlive the object.
  explicit CUtf16Input(std::FILE* in);
  ~CUtf16Input();
  CUtf16Input(const CUtf16Input&) = delete;
  CUtf16Input& operator=(const CUtf16Input&) = delete;

  std::FILE* stream() const { return decoded_ != nullptr ? decoded_ : in_; }
  Utf16Order order() const;
  // Units read so far that were no characters (unpaired surrogates, a lone
  // last byte) and became U+FFFD.
  std::size_t replaced() const;

 private:
  struct Decoder;

  std::FILE* in_;
  std::unique_ptr<Decoder> decoder_;
  std::FILE* decoded_ = nullptr;
};

}  // namespace veldra

#endif  // VELDRA_APP_UTF16_INPUT_H_
