// CLineSegmenter: the engine as a plain text filter. One line of text (GBK
// or UTF-8) becomes a list of words that hold every non-blank character of
// the line in order: Chinese words, punctuation, numbers and Latin words
// alike; only white space disappears. Characters the segmenter cannot take
// (characters GBK cannot encode, bytes that are not valid in the line's
// encoding, NUL bytes) pass through as words of their own.
//
// Thread-safety: one object per thread; it uses the segmenter it is given.
#ifndef VELDRA_APP_LINE_SEGMENTER_H_
#define VELDRA_APP_LINE_SEGMENTER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/batch.h"
#include "engine/facade/word_segment.h"
#include "engine/text/tag_handle.h"

namespace veldra {

struct LineWord {
  std::string text;  // in the line's encoding
  int tag = 0;       // tag handle; kPassThroughTag for passed-through words
};

// The tag of words that did not go through the segmenter: x, the tag of
// non-morpheme characters and strings.
constexpr int kPassThroughTag = TagHandle('x');

// The most characters one sentence of the pipeline gets: every result word
// takes at least one character and a result holds kMaxResultWords words,
// two of them the sentence markers.
constexpr int kMaxSentenceChars = kMaxResultWords - 2;
// The longest run of characters the segmentation core would read as one
// atom (one-byte letters and digits, full-width letters, full-width digits)
// that a sentence may hold; an atom holds at most 99 bytes.
constexpr int kMaxAtomRunBytes = 96;

class CLineSegmenter {
 public:
  // `segmenter` must be loaded; its stageMask is used as it stands.
  CLineSegmenter(CWordSegment* segmenter, TextEncoding encoding);

  // The encoding of the lines from now on.
  void set_encoding(TextEncoding encoding) { encoding_ = encoding; }

  // Cuts `line` (without its line end) into *words (cleared first).
  void SegmentLine(std::string_view line, std::vector<LineWord>* words);

  // Sentences whose best result did not spell them exactly (so they were
  // halved and segmented again), since construction.
  size_t mismatches() const { return mismatches_; }

 private:
  enum class UnitKind : uint8_t { Normal, Blank, PassThrough };
  // One character of the line: its bytes in the line and, unless it passes
  // through, its GBK bytes.
  struct Unit {
    std::string_view original;
    char gbk[2] = {0, 0};
    uint8_t gbkLength = 0;
    UnitKind kind = UnitKind::Normal;
    int charKind = 0;  // CharKind of the GBK character
  };

  void SplitUnitsGbk(std::string_view line);
  void SplitUnitsUtf8(std::string_view line);
  void AddGbkUnit(std::string_view original, const char* gbk, int length);
  // Segments piece_, cut into sentences the pipeline takes whole.
  void SegmentPiece(std::vector<LineWord>* words);
  size_t FindCut(size_t begin, size_t end) const;
  void SegmentChecked(size_t begin, size_t end, std::vector<LineWord>* words);
  static void PassThrough(const Unit& unit, std::vector<LineWord>* words);

  CWordSegment* segmenter_;
  TextEncoding encoding_;
  std::vector<Unit> units_;  // the characters of the line
  std::vector<Unit> piece_;  // the characters of the current piece
  size_t mismatches_ = 0;
};

}  // namespace veldra

#endif  // VELDRA_APP_LINE_SEGMENTER_H_
