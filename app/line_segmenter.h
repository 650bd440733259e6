// CLineSegmenter: the engine as a plain text filter. One line of text (GBK
// or UTF-8) becomes a list of words that hold every non-blank character of
// the line in order: Chinese words, punctuation, numbers and Latin words
// alike; only white space disappears. Characters the segmenter cannot take
// (characters GBK cannot encode, GB18030's four-byte characters, bytes
// that are not valid in the line's encoding, NUL bytes) pass through as
// words of their own.
//
// Thread-safety: one object per thread; it uses the segmenter it is given.
#ifndef VELDRA_APP_LINE_SEGMENTER_H_
#define VELDRA_APP_LINE_SEGMENTER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/batch.h"
#include "engine/facade/segmenter.h"
#include "engine/text/tag_handle.h"

namespace veldra {

struct LineWord {
  std::string text;  // in the line's encoding
  int tag = 0;       // tag handle; kPassThroughTag for passed-through words
};

// The tag of words that did not go through the segmenter: x, the tag of
// non-morpheme characters and strings.
constexpr int kPassThroughTag = TagHandle('x');

class CLineSegmenter {
 public:
  // Uses `segmenter` with its stage mask as it stands.
  CLineSegmenter(CSegmenter* segmenter, TextEncoding encoding);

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
  // Where the window of the line that starts at `at` ends: at a character
  // boundary about kWindowBytes later, or at the end of the line.
  size_t WindowEnd(std::string_view line, size_t at) const;
  // Adds one character of the line to the current piece, or ends it.
  void TakeUnit(const Unit& u, std::vector<LineWord>* words);
  // Segments piece_, cut into sentences the pipeline takes whole: all of
  // it when `whole`, else all but its last kMaxSentenceChars characters
  // (a sentence ending there could still grow).
  void SegmentPiece(bool whole, std::vector<LineWord>* words);
  size_t FindCut(size_t begin, size_t end) const;
  // Segments piece_[begin, end) whole (CSegmenter::SegmentWhole).
  void SegmentSentence(size_t begin, size_t end, std::vector<LineWord>* words);
  static void PassThrough(const Unit& unit, std::vector<LineWord>* words);

  CSegmenter* segmenter_;
  TextEncoding encoding_;
  std::string sentence_;          // GBK bytes of the current sentence
  std::vector<Word> sentenceWords_;  // its words
  // Bytes of the line split into characters at a time.
  static constexpr size_t kWindowBytes = 64 * 1024;

  std::vector<Unit> units_;  // the characters of the current window
  std::vector<Unit> piece_;  // the characters of the current piece not
                             // segmented yet
  bool blankSeen_ = false;   // white space since the last character
  size_t mismatches_ = 0;
};

}  // namespace veldra

#endif  // VELDRA_APP_LINE_SEGMENTER_H_
