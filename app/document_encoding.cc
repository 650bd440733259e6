/*
 * Brings a document to GBK while collecting warnings about what was lost, and turns GBK back into
 * UTF-8. Text with a UTF-16 byte order mark first becomes UTF-8; then the encoding is detected or
 * taken as forced, and the UTF-8 or the GBK path converts the text. Both paths write "?" for what
 * GBK cannot hold and record how many there were and where the first stood, from which the
 * warnings are worded at the end.
 */
#include "app/document_encoding.h"

#include <algorithm>
#include <cstdint>

#include "engine/text/encoding.h"
#include "engine/text/utf16.h"

namespace veldra {

// Tries the whole text in one go and splits it into pieces only when that fails. The loss may be
// null; it is added to, not reset.
std::string Utf8DocumentToGbk(std::string_view utf8, ConversionLoss* loss) {
  const std::size_t bom = Utf8BomLength(utf8);
  utf8.remove_prefix(bom);
  std::string gbk;
  if (Utf8ToGbk(utf8, &gbk)) return gbk;
  gbk.clear();
  // Offsets count from the start of the input, so they include the byte order mark removed above.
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

namespace {

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The lines of `text` (ended by "\n") with non-ASCII bytes that `misfit`
// picks: how many of each, the first one's number.
struct LineCount {
  std::size_t nonAscii = 0;
  std::size_t misfits = 0;
  std::size_t first = 0;
};

// Lines are numbered from 1, and pure ASCII lines are numbered too but never shown to misfit. A
// final newline opens no further line: "a\n" is one line. When nothing is picked, first stays 0.
template <typename Misfit>
LineCount CountLines(std::string_view text, const Misfit& misfit) {
  LineCount count;
  std::size_t number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    ++number;
    start = end + 1;
    const bool nonAscii = std::any_of(line.begin(), line.end(), [](char c) {
      return static_cast<uint8_t>(c) >= 0x80;
    });
    if (!nonAscii) continue;
    ++count.nonAscii;
    if (misfit(line) && count.misfits++ == 0) count.first = number;
  }
  return count;
}

// GBK text with every GB18030 four-byte character made "?", counted in
// *loss.
std::string DropFourByteCharacters(std::string_view gbk, ConversionLoss* loss,
                                   std::size_t baseOffset) {
  // The bytes from copied up to i are passed over but not yet written; they are flushed at each
  // replacement. With "ab", a four-byte character and "c", the step at i = 2 writes "ab?" and sets
  // copied to 6, and "c" is added after the loop.
  std::string out;
  std::size_t i = 0;
  std::size_t copied = 0;
  while (i < gbk.size()) {
    const auto b = static_cast<uint8_t>(gbk[i]);
    if (b < 0x80) {
      ++i;
    } else if (Gb18030FourByteLength(gbk.substr(i)) > 0) {
      out.append(gbk, copied, i - copied);
      out += '?';
      if (loss->count++ == 0) loss->firstOffset = baseOffset + i;
      i += 4;
      copied = i;
    } else {
      // A lead byte is stepped over together with its trail byte, which may itself look like ASCII
      // or like another lead. A lone byte at the end counts as one.
      i += i + 1 < gbk.size() ? 2 : 1;
    }
  }
  // Each replacement sets copied to at least 4, so 0 means that nothing was replaced.
  if (copied == 0) return std::string(gbk);
  out.append(gbk, copied, std::string_view::npos);
  return out;
}

// A GBK document with its UTF-8 lines converted and its four-byte
// characters dropped; *utf8Lines counts the lines read as UTF-8.
std::string GbkDocumentToGbk(std::string_view text, bool lineByLine,
                             ConversionLoss* gbkLoss, ConversionLoss* utf8Loss,
                             LineCount* utf8Lines) {
  if (lineByLine) {
    *utf8Lines = CountLines(text, [](std::string_view line) {
      return LineEncoding(line, TextEncoding::Gbk) == TextEncoding::Utf8;
    });
  }
  // Also taken when lineByLine is false and the caller's count is still zero: the whole text is
  // then GBK.
  if (utf8Lines->misfits == 0) return DropFourByteCharacters(text, gbkLoss, 0);
  std::string gbk;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The newline stays with its line here, so the joined lines keep their breaks.
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(start, end - start);
    if (LineEncoding(line, TextEncoding::Gbk) == TextEncoding::Utf8) {
      // Each line gets its own loss, because its offsets count from the start of the line. A line
      // starting at byte 100 whose first loss is at 7 is recorded as 107, and only if no earlier
      // line lost anything.
      ConversionLoss loss;
      gbk += Utf8DocumentToGbk(line, &loss);
      if (loss.count > 0 && utf8Loss->count == 0) {
        utf8Loss->firstOffset = start + loss.firstOffset;
      }
      utf8Loss->count += loss.count;
    } else {
      gbk += DropFourByteCharacters(line, gbkLoss, start);
    }
    start = end;
  }
  return gbk;
}

}  // namespace

DocumentText ReadDocumentText(std::string_view bytes, const std::string& name,
                              bool detect, TextEncoding forced) {
  DocumentText result;
  std::string decoded;
  const Utf16Order order = Utf16BomOrder(bytes);
  if (order != Utf16Order::None) {
    std::size_t replaced = 0;
    DecodeUtf16(bytes.substr(2), order, true, &decoded, &replaced);
    if (replaced > 0) {
      result.warnings.push_back(
          name + ": " + Plural(replaced, "UTF-16 unit", "UTF-16 units") +
          " that are no characters (unpaired surrogates) read as U+FFFD");
    }
    // From here on bytes views decoded, which therefore has to outlive every later use of it.
    // Detection is switched off because the encoding is now known.
    bytes = decoded;
    detect = false;
    forced = TextEncoding::Utf8;
  }
  // This only warns: bytes is not shortened, and the conversion below is given all of it.
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string::npos) {
    result.warnings.push_back(
        name + ": a NUL byte at offset " + std::to_string(nul) +
        (order != Utf16Order::None ? " of its text as UTF-8" : "") +
        " ends the document; the rest is not segmented");
  }
  const TextEncoding input = detect ? DetectTextEncoding(bytes) : forced;
  if (!detect && input == TextEncoding::Gbk &&
      DetectTextEncoding(bytes) == TextEncoding::Utf8) {
    // Read as asked, but a UTF-8 document read as GBK comes out garbled.
    result.warnings.push_back(
        name +
        ": reads as UTF-8 text, but --encoding gbk has it read as GBK; "
        "its words may come out garbled");
  }
  if (!detect && input == TextEncoding::Utf8) {
    const Utf8Misfit misfit = CountUtf8Misfit(bytes);
    // Refuses when more than half of the non-ASCII bytes are invalid: 6 of 10 is refused, 5 of 10
    // goes on to the conversion.
    if (2 * misfit.invalidBytes > misfit.nonAsciiBytes) {
      const LineCount lines = CountLines(bytes, [](std::string_view line) {
        return !IsValidUtf8(line);
      });
      result.warnings.push_back(
          name + ":" + std::to_string(lines.first) + ": " +
          std::to_string(misfit.invalidBytes) + " of its " +
          Plural(misfit.nonAsciiBytes, "non-ASCII byte", "non-ASCII bytes") +
          " (the first on this line) are not UTF-8, but --encoding utf-8 "
          "reads the document as UTF-8; not segmented");
      result.refused = true;
      return result;
    }
  }
  // Kept apart because a GBK document with UTF-8 lines can have losses of both kinds, each with
  // its own warning.
  ConversionLoss utf8Loss;
  ConversionLoss gbkLoss;
  if (input == TextEncoding::Utf8) {
    result.gbk = Utf8DocumentToGbk(bytes, &utf8Loss);
  } else {
    LineCount utf8Lines;
    // Passing detect as lineByLine means that a forced GBK document is read as GBK throughout,
    // without looking for UTF-8 lines.
    result.gbk =
        GbkDocumentToGbk(bytes, detect, &gbkLoss, &utf8Loss, &utf8Lines);
    if (utf8Lines.misfits > 0) {
      result.warnings.push_back(
          name + ":" + std::to_string(utf8Lines.first) + ": " +
          Plural(utf8Lines.misfits, "line", "lines") + " (the first here) of " +
          std::to_string(utf8Lines.nonAscii) +
          " with non-ASCII bytes written in UTF-8 in a GBK document; read as "
          "UTF-8");
    }
  }
  if (utf8Loss.count > 0) {
    result.warnings.push_back(
        name + ": " + Plural(utf8Loss.count, "character", "characters") +
        " that GBK cannot hold, or bytes that are not UTF-8 (the first at "
        "byte " + std::to_string(utf8Loss.firstOffset) +
        "), left out of the output");
  }
  if (gbkLoss.count > 0) {
    result.warnings.push_back(
        name + ": " +
        Plural(gbkLoss.count, "GB18030 four-byte character",
               "GB18030 four-byte characters") +
        ", which GBK cannot hold (the first at byte " +
        std::to_string(gbkLoss.firstOffset) + "), left out of the output");
  }
  return result;
}

std::string GbkToUtf8Lossy(std::string_view gbk) {
  std::string utf8;
  if (GbkToUtf8(gbk, &utf8)) return utf8;
  utf8.clear();
  // Each round keeps the text converted before the bad byte, adds U+FFFD and goes on behind it. At
  // least one byte is removed each time, so the loop ends.
  while (!gbk.empty()) {
    std::string part;
    size_t bad = 0;
    if (GbkToUtf8(gbk, &part, &bad)) {
      utf8 += part;
      break;
    }
    utf8 += part;
    utf8 += "\xEF\xBF\xBD";
    // A high byte takes the byte after it along, as the two would form one character. With bad =
    // 4, six bytes are removed, or five when the high byte is the last.
    const bool lead = static_cast<uint8_t>(gbk[bad]) >= 0x80 &&
                      bad + 1 < gbk.size();
    gbk.remove_prefix(bad + (lead ? 2 : 1));
  }
  return utf8;
}

}  // namespace veldra
