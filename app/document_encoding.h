// Encoding of whole documents for the batch run with UTF-8 documents: they
// are turned into GBK for the segmenter and its output is turned back.
//
// Thread-safety: stateless functions; safe on any thread.
#ifndef VELDRA_APP_DOCUMENT_ENCODING_H_
#define VELDRA_APP_DOCUMENT_ENCODING_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace veldra {

// What a conversion could not carry over.
struct ConversionLoss {
  std::size_t count = 0;        // characters (or stray bytes) replaced
  std::size_t firstOffset = 0;  // byte offset of the first in the input
};

// GBK text of a UTF-8 document (a byte order mark is dropped). A character
// GBK cannot encode, or a byte that is not valid UTF-8, becomes the ASCII
// punctuation "?": like a symbol of a GBK document it separates chunks and
// never reaches the output. *loss (when given) counts them.
std::string Utf8DocumentToGbk(std::string_view utf8,
                              ConversionLoss* loss = nullptr);

// UTF-8 text of segmenter output. A byte sequence that is not GBK becomes
// U+FFFD (it cannot come from a document converted above).
std::string GbkToUtf8Lossy(std::string_view gbk);

}  // namespace veldra

#endif  // VELDRA_APP_DOCUMENT_ENCODING_H_
