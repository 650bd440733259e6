// Fuzz target: the GBK/UTF-8 conversions on arbitrary bytes, both ways, and
// the batch run's lossy document conversions. Checked: a failed conversion
// stops at an offset where the text before it converts, the pieces of
// SplitUtf8ForGbk make up the input, and the lossy conversions always give
// valid text of their target encoding.
#include <cstdint>
#include <string>

#include "app/document_encoding.h"
#include "engine/text/encoding.h"
#include "fuzz/fuzz_check.h"

using veldra::fuzz::Check;

namespace {

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3
                                           : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (int k = 1; k < n; ++k) {
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

using Convert = bool (*)(std::string_view, std::string*, std::size_t*);

// A strict conversion: on failure, the text before the offset converts to
// what was given back.
void Strict(Convert convert, std::string_view input) {
  std::string out;
  std::size_t bad = ~std::size_t{0};
  if (convert(input, &out, &bad)) return;
  Check(bad < input.size(), "a failed conversion names an offset inside");
  std::string before;
  Check(convert(input.substr(0, bad), &before, nullptr),
        "the text before the failure converts");
  Check(before == out, "a failed conversion gives back the text before it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Strict(veldra::GbkToUtf8, input);
  Strict(veldra::Utf8ToGbk, input);

  std::string utf8;
  if (veldra::GbkToUtf8(input, &utf8)) {
    Check(IsValidUtf8(utf8), "GBK converts to valid UTF-8");
  }
  std::string gbk;
  if (veldra::Utf8ToGbk(input, &gbk)) {
    Check(veldra::GbkToUtf8(gbk, &utf8), "converted GBK converts back");
  }

  std::string joined;
  for (const veldra::Utf8Piece& piece : veldra::SplitUtf8ForGbk(input)) {
    joined += piece.utf8;
    Check(!piece.utf8.empty(), "a piece is not empty");
    if (piece.encodable) {
      std::string expected;
      Check(veldra::Utf8ToGbk(piece.utf8, &expected) && expected == piece.gbk,
            "an encodable piece holds its GBK form");
    } else {
      Check(piece.gbk.empty(), "a piece GBK cannot encode has no GBK form");
    }
  }
  Check(joined == input, "the pieces make up the input");

  const std::string document = veldra::Utf8DocumentToGbk(input);
  Check(veldra::GbkToUtf8(document, &utf8),
        "a converted UTF-8 document is GBK");
  Check(IsValidUtf8(veldra::GbkToUtf8Lossy(input)),
        "the lossy conversion gives valid UTF-8");

  veldra::TextEncoding encoding;
  veldra::ParseTextEncoding(input, &encoding);
  return 0;
}
