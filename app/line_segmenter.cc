#include "app/line_segmenter.h"

#include <algorithm>
#include <cstring>

#include "engine/text/encoding.h"
#include "engine/text/gbk.h"

namespace veldra {

namespace {

bool IsAsciiSpace(uint8_t b) { return b == 0x20 || (b >= 0x09 && b <= 0x0D); }

// Sentence ends and comma-like marks, the preferred places to cut a long
// piece: after "。", "！", "？", "；", "…" or ".!?;", else after "，", "、",
// "：" or ",:".
bool IsSentenceEnd(const char* gbk, int length) {
  const auto b0 = static_cast<uint8_t>(gbk[0]);
  if (length == 1) return b0 == '.' || b0 == '!' || b0 == '?' || b0 == ';';
  const auto b1 = static_cast<uint8_t>(gbk[1]);
  return (b0 == 0xA1 && (b1 == 0xA3 || b1 == 0xAD)) ||
         (b0 == 0xA3 && (b1 == 0xA1 || b1 == 0xBF || b1 == 0xBB));
}

bool IsCommaLike(const char* gbk, int length) {
  const auto b0 = static_cast<uint8_t>(gbk[0]);
  if (length == 1) return b0 == ',' || b0 == ':';
  const auto b1 = static_cast<uint8_t>(gbk[1]);
  return (b0 == 0xA3 && (b1 == 0xAC || b1 == 0xBA)) ||
         (b0 == 0xA1 && b1 == 0xA2);
}

// Kinds whose consecutive characters the segmentation core joins into one
// atom.
bool JoinsIntoAtom(int kind) {
  return kind == SingleByte || kind == FullwidthLetter ||
         kind == FullwidthDigit;
}

// The code point of a UTF-8 character, or -1.
long DecodeUtf8(std::string_view c) {
  const auto b0 = static_cast<uint8_t>(c[0]);
  if (c.size() == 2) return ((b0 & 0x1F) << 6) | (c[1] & 0x3F);
  if (c.size() == 3) {
    return ((b0 & 0x0F) << 12) | ((c[1] & 0x3F) << 6) | (c[2] & 0x3F);
  }
  if (c.size() == 4) {
    return ((b0 & 0x07L) << 18) | ((c[1] & 0x3F) << 12) |
           ((c[2] & 0x3F) << 6) | (c[3] & 0x3F);
  }
  return -1;
}

// Unicode white space that GBK cannot encode (U+3000 it can), and the byte
// order mark, which is no character of the text.
bool IsUnicodeSpace(long cp) {
  return cp == 0xFEFF || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
         cp == 0x202F || cp == 0x205F;
}

}  // namespace

CLineSegmenter::CLineSegmenter(CSegmenter* segmenter, TextEncoding encoding)
    : segmenter_(segmenter), encoding_(encoding) {}

void CLineSegmenter::AddGbkUnit(std::string_view original, const char* gbk,
                                int length) {
  Unit u;
  u.original = original;
  u.gbk[0] = gbk[0];
  u.gbk[1] = length > 1 ? gbk[1] : 0;
  u.gbkLength = static_cast<uint8_t>(length);
  const auto b0 = static_cast<uint8_t>(gbk[0]);
  const auto b1 = static_cast<uint8_t>(u.gbk[1]);
  if (length == 1 && b0 == 0) {
    u.kind = UnitKind::PassThrough;  // a NUL would end the sentence
  } else if ((length == 1 && IsAsciiSpace(b0)) ||
             (length == 2 && b0 == 0xA1 && b1 == 0xA1)) {
    u.kind = UnitKind::Blank;
  } else {
    char text[3] = {u.gbk[0], u.gbk[1], 0};
    u.charKind = CharKind(text);
  }
  units_.push_back(u);
}

void CLineSegmenter::SplitUnitsGbk(std::string_view line) {
  size_t i = 0;
  while (i < line.size()) {
    const auto b = static_cast<uint8_t>(line[i]);
    if (b < 0x80) {
      AddGbkUnit(line.substr(i, 1), &line[i], 1);
      ++i;
      continue;
    }
    const uint8_t t =
        i + 1 < line.size() ? static_cast<uint8_t>(line[i + 1]) : 0;
    if (b >= 0x81 && b <= 0xFE && t >= 0x40 && t <= 0xFE && t != 0x7F) {
      AddGbkUnit(line.substr(i, 2), &line[i], 2);
      i += 2;
      continue;
    }
    // A GB18030 four-byte character passes through whole; a byte that is
    // not GBK passes through alone.
    const size_t length = std::max<size_t>(
        Gb18030FourByteLength(line.substr(i)), 1);
    Unit u;
    u.original = line.substr(i, length);
    u.kind = UnitKind::PassThrough;
    units_.push_back(u);
    i += length;
  }
}

void CLineSegmenter::SplitUnitsUtf8(std::string_view line) {
  // The characters the table encodes, one at a time, without building
  // pieces; from the first other one on, the pieces of the rest. A run of
  // tabled characters is always in step, so where it stops changes no
  // unit.
  size_t at = 0;
  while (at < line.size()) {
    char gbk[2];
    int gbkLength = 0;
    const size_t length = TabledGbkChar(line.substr(at), gbk, &gbkLength);
    if (length == 0) break;
    AddGbkUnit(line.substr(at, length), gbk, gbkLength);
    at += length;
  }
  if (at == line.size()) return;
  for (const Utf8Piece& piece : SplitUtf8ForGbk(line.substr(at))) {
    if (!piece.encodable) {
      Unit u;
      u.original = piece.utf8;
      u.kind = IsUnicodeSpace(DecodeUtf8(piece.utf8)) ? UnitKind::Blank
                                                      : UnitKind::PassThrough;
      units_.push_back(u);
      continue;
    }
    // A run GBK can encode: its characters and their GBK forms in step
    // (an ASCII character is one byte in both, any other two in GBK).
    size_t u8 = 0;
    size_t g = 0;
    const std::string_view utf8 = piece.utf8;
    const std::string& gbk = piece.gbk;
    while (u8 < utf8.size()) {
      const auto lead = static_cast<uint8_t>(utf8[u8]);
      size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      if (u8 + length > utf8.size()) length = utf8.size() - u8;
      const int gbkLength =
          g < gbk.size() && static_cast<uint8_t>(gbk[g]) >= 0x80 ? 2 : 1;
      if (g + gbkLength > gbk.size() || (lead < 0x80) != (gbkLength == 1)) {
        // Out of step: the rest of the run passes through unchanged.
        Unit u;
        u.original = utf8.substr(u8);
        u.kind = UnitKind::PassThrough;
        units_.push_back(u);
        break;
      }
      AddGbkUnit(utf8.substr(u8, length), &gbk[g], gbkLength);
      u8 += length;
      g += gbkLength;
    }
  }
}

size_t CLineSegmenter::WindowEnd(std::string_view line, size_t at) const {
  if (line.size() - at <= kWindowBytes) return line.size();
  size_t end = at + kWindowBytes;
  if (encoding_ == TextEncoding::Utf8) {
    // Before a byte that starts a character (or stands alone).
    for (int k = 0; k < 4 && end < line.size(); ++k, ++end) {
      if ((static_cast<uint8_t>(line[end]) & 0xC0) != 0x80) break;
    }
    return end;
  }
  // After a whole character, paired as SplitUnitsGbk pairs them.
  size_t i = at;
  while (i < end) {
    const auto b = static_cast<uint8_t>(line[i]);
    const uint8_t t =
        i + 1 < line.size() ? static_cast<uint8_t>(line[i + 1]) : 0;
    i += b >= 0x81 && b <= 0xFE && t >= 0x40 && t <= 0xFE && t != 0x7F ? 2
                                                                        : 1;
  }
  return i;
}

void CLineSegmenter::SegmentLine(std::string_view line,
                                 std::vector<LineWord>* words) {
  words->clear();
  piece_.clear();
  blankSeen_ = false;
  // The line is read a window at a time, so the work areas stay small
  // however long it is; the pieces go on across windows, so the words do
  // not depend on where a window ends.
  for (size_t at = 0; at < line.size();) {
    const size_t end = WindowEnd(line, at);
    units_.clear();
    if (encoding_ == TextEncoding::Utf8) {
      SplitUnitsUtf8(line.substr(at, end - at));
    } else {
      SplitUnitsGbk(line.substr(at, end - at));
    }
    for (const Unit& u : units_) TakeUnit(u, words);
    at = end;
  }
  SegmentPiece(true, words);
}

// Pieces are runs of characters without white space, except that white
// space between two double-byte characters is dropped without ending the
// piece (Chinese text broken across a space reads on), as in the batch.
void CLineSegmenter::TakeUnit(const Unit& u, std::vector<LineWord>* words) {
  if (u.kind == UnitKind::Blank) {
    blankSeen_ = true;
    return;
  }
  if (u.kind == UnitKind::PassThrough) {
    SegmentPiece(true, words);
    PassThrough(u, words);
  } else {
    if (!piece_.empty() && blankSeen_ &&
        !(piece_.back().gbkLength == 2 && u.gbkLength == 2)) {
      SegmentPiece(true, words);
    }
    piece_.push_back(u);
    // A long piece is segmented as it grows: a sentence's end depends only
    // on the kMaxSentenceChars characters from its start.
    if (piece_.size() >= 4 * static_cast<size_t>(kMaxSentenceChars)) {
      SegmentPiece(false, words);
    }
  }
  blankSeen_ = false;
}

void CLineSegmenter::PassThrough(const Unit& unit,
                                 std::vector<LineWord>* words) {
  words->push_back({std::string(unit.original), kPassThroughTag});
}

size_t CLineSegmenter::FindCut(size_t begin, size_t end) const {
  size_t limit = end - begin > static_cast<size_t>(kMaxSentenceChars)
                     ? begin + kMaxSentenceChars
                     : end;
  // A run that the core would read as one over-long atom is cut.
  int runKind = 0;
  int runBytes = 0;
  for (size_t i = begin; i < limit; ++i) {
    const Unit& u = piece_[i];
    if (JoinsIntoAtom(u.charKind) && u.charKind == runKind) {
      runBytes += u.gbkLength;
      if (runBytes > kMaxAtomRunBytes) return i;
    } else {
      runKind = u.charKind;
      runBytes = u.gbkLength;
    }
  }
  if (limit == end) return end;
  // Prefer a cut after a sentence end, then after a comma-like mark, in the
  // second half of the longest sentence.
  const size_t floor = begin + (limit - begin) / 2;
  for (auto test : {IsSentenceEnd, IsCommaLike}) {
    for (size_t i = limit; i > floor; --i) {
      const Unit& u = piece_[i - 1];
      if (test(u.gbk, u.gbkLength)) return i;
    }
  }
  return limit;
}

void CLineSegmenter::SegmentPiece(bool whole, std::vector<LineWord>* words) {
  size_t begin = 0;
  const size_t end = piece_.size();
  const size_t keep = whole ? 0 : static_cast<size_t>(kMaxSentenceChars);
  while (end - begin > keep) {
    const size_t cut = FindCut(begin, end);
    SegmentSentence(begin, cut, words);
    begin = cut;
  }
  piece_.erase(piece_.begin(), piece_.begin() + begin);
}

void CLineSegmenter::SegmentSentence(size_t begin, size_t end,
                                     std::vector<LineWord>* words) {
  sentence_.clear();
  for (size_t i = begin; i < end; ++i) {
    sentence_.append(piece_[i].gbk, piece_[i].gbkLength);
  }
  sentenceWords_.clear();
  mismatches_ += segmenter_->SegmentWhole(sentence_, true, &sentenceWords_);
  // The words spell the sentence exactly: each takes the next characters
  // of the piece, in the line's own encoding.
  size_t unit = begin;
  for (const Word& w : sentenceWords_) {
    LineWord word;
    word.tag = w.tag == kUntagged ? kPassThroughTag : w.tag;
    for (size_t matched = 0; matched < w.text.size() && unit < end; ++unit) {
      matched += piece_[unit].gbkLength;
      word.text += piece_[unit].original;
    }
    words->push_back(std::move(word));
  }
}

}  // namespace veldra
