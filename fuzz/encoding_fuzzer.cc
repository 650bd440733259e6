// Fuzz target: the GBK/UTF-8 conversions on arbitrary bytes, both ways, the
// batch run's lossy document conversions, UTF-8 validation and encoding
// detection. Checked: a failed conversion stops at an offset where the text
// before it converts, the pieces of SplitUtf8ForGbk make up the input, the
// lossy conversions always give valid text of their target encoding, and
// detection follows its rule.
#include <cstdint>
#include <string>

#include "app/document_encoding.h"
#include "engine/text/encoding.h"
#include "fuzz/fuzz_check.h"

using veldra::fuzz::Check;

namespace {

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
    Check(veldra::IsValidUtf8(utf8), "GBK converts to valid UTF-8");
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
  Check(veldra::IsValidUtf8(veldra::GbkToUtf8Lossy(input)),
        "the lossy conversion gives valid UTF-8");

  // Validity: a failure names the first byte where the text stops being
  // UTF-8; detection follows its rule.
  std::size_t bad = ~std::size_t{0};
  const bool valid = veldra::IsValidUtf8(input, &bad);
  if (!valid) {
    Check(bad < input.size() && veldra::IsValidUtf8(input.substr(0, bad)),
          "UTF-8 is valid up to the offset of its first fault");
  }
  const std::size_t bom = veldra::Utf8BomLength(input);
  Check(bom == 0 || (bom == 3 && input.substr(0, 3) == "\xEF\xBB\xBF"),
        "a byte order mark is three bytes");
  bool high = false;
  for (char c : input) high = high || static_cast<uint8_t>(c) >= 0x80;
  const bool readAsUtf8 = bom > 0 || (valid && high);
  Check(veldra::DetectTextEncoding(input) ==
            (readAsUtf8 ? veldra::TextEncoding::Utf8 : veldra::TextEncoding::Gbk),
        "detection: UTF-8 with a byte order mark, or valid with a high byte");

  veldra::TextEncoding encoding;
  veldra::ParseTextEncoding(input, &encoding);
  return 0;
}
