// Encoding of whole documents for the batch run with UTF-8 documents: they
// are turned into GBK for the segmenter and its output is turned back.
//
// Thread-safety: stateless functions; safe on any thread.
#ifndef VELDRA_APP_DOCUMENT_ENCODING_H_
#define VELDRA_APP_DOCUMENT_ENCODING_H_

#include <string>
#include <string_view>

namespace veldra {

// GBK text of a UTF-8 document. A character GBK cannot encode, or a byte
// that is not valid UTF-8, becomes the ASCII punctuation "?": like a symbol
// of a GBK document it separates chunks and never reaches the output.
std::string Utf8DocumentToGbk(std::string_view utf8);

// UTF-8 text of segmenter output. A byte sequence that is not GBK becomes
// U+FFFD (it cannot come from a document converted above).
std::string GbkToUtf8Lossy(std::string_view gbk);

}  // namespace veldra

#endif  // VELDRA_APP_DOCUMENT_ENCODING_H_
