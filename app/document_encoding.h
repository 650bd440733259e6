// Encoding of whole documents for the batch run with UTF-8 documents: they
// are turned into GBK for the segmenter and its output is turned back.
//
// Thread-safety: stateless functions; safe on any thread.
#ifndef VELDRA_APP_DOCUMENT_ENCODING_H_
#define VELDRA_APP_DOCUMENT_ENCODING_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/encoding.h"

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

// A document made ready for the segmenter by ReadDocumentText.
struct DocumentText {
  std::string gbk;  // the text the segmenter reads
  // One message per thing worth saying, each naming the document.
  std::vector<std::string> warnings;
  // Set when the document is mostly not valid in the encoding it was forced
  // into: it is not segmented (`gbk` is empty) and warnings says why.
  bool refused = false;
};

// The GBK text of the document `name` from its bytes. UTF-16 with a byte
// order mark is read as such whatever the other arguments say. Otherwise,
// with `detect`, the document is read as DetectTextEncoding says, a line in
// the other encoding (LineEncoding) of a GBK document in that one; without,
// as `forced`, and a document whose lines are mostly not valid in it is
// refused. Characters GBK cannot hold (GB18030's four-byte characters
// among them) become "?", as in Utf8DocumentToGbk. Text that reads as
// neither is left as it is (the chunker drops its stray bytes).
DocumentText ReadDocumentText(std::string_view bytes, const std::string& name,
                              bool detect, TextEncoding forced);

// UTF-8 text of segmenter output. A byte sequence that is not GBK becomes
// U+FFFD (it cannot come from a document converted above).
std::string GbkToUtf8Lossy(std::string_view gbk);

}  // namespace veldra

#endif  // VELDRA_APP_DOCUMENT_ENCODING_H_
