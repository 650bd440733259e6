#include "app/document_encoding.h"

#include <cstdint>

#include "engine/text/encoding.h"

namespace veldra {

std::string Utf8DocumentToGbk(std::string_view utf8, ConversionLoss* loss) {
  const std::size_t bom = Utf8BomLength(utf8);
  utf8.remove_prefix(bom);
  std::string gbk;
  if (Utf8ToGbk(utf8, &gbk)) return gbk;
  gbk.clear();
  std::size_t offset = bom;
  for (const Utf8Piece& piece : SplitUtf8ForGbk(utf8)) {
    if (piece.encodable) {
      gbk += piece.gbk;
    } else {
      gbk += '?';
      if (loss != nullptr && loss->count++ == 0) loss->firstOffset = offset;
    }
    offset += piece.utf8.size();
  }
  return gbk;
}

std::string GbkToUtf8Lossy(std::string_view gbk) {
  std::string utf8;
  if (GbkToUtf8(gbk, &utf8)) return utf8;
  utf8.clear();
  while (!gbk.empty()) {
    std::string part;
    size_t bad = 0;
    if (GbkToUtf8(gbk, &part, &bad)) {
      utf8 += part;
      break;
    }
    utf8 += part;
    utf8 += "\xEF\xBF\xBD";
    const bool lead = static_cast<uint8_t>(gbk[bad]) >= 0x80 &&
                      bad + 1 < gbk.size();
    gbk.remove_prefix(bad + (lead ? 2 : 1));
  }
  return utf8;
}

}  // namespace veldra
