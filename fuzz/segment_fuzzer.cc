// Fuzz target: CWordSegment::SegmentSentence with the shipped data on
// arbitrary bytes (up to the first zero byte), under the stage masks 0, 7
// and 15 and the command line's default. The best result must hold the
// sentence's text: its words, joined, are every byte of the input except
// spaces, in order. That holds whole within the segmenter's limits (at most
// kMaxResultWords - 2 characters, no run of one kind of character longer
// than an atom holds); beyond them a result may be cut short, so its words
// must still come from the input in order.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "app/stages.h"
#include "engine/facade/word_segment.h"
#include "engine/segment/seg_graph.h"
#include "engine/text/gbk.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/shipped_segmenter.h"

using veldra::fuzz::Check;
using veldra::fuzz::CheckSame;

namespace {

// The masks worth a run of their own: no recognizer, the batch's fixed
// mask, the seed stages with transliterated names, and the command line's
// default.
constexpr uint16_t kMasks[] = {
    0, veldra::STAGE_POS_TAG | veldra::STAGE_PLACE | veldra::STAGE_PERSON,
    veldra::STAGE_POS_TAG | veldra::STAGE_PLACE | veldra::STAGE_PERSON |
        veldra::STAGE_TRANSLIT,
    veldra::kCommandLineStages};

std::unique_ptr<veldra::CWordSegment> g_segmenter;

bool IsSpace(char c) { return c == ' '; }

// Characters of `text` and the longest run of characters the atom splitter
// joins (one-byte characters, full-width letters, full-width digits).
bool WithinLimits(const std::string& text) {
  int chars = 0;
  int runKind = 0;
  int runBytes = 0;
  const int length = static_cast<int>(text.size());
  for (int i = 0; i < length;) {
    const int n =
        static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < length ? 2 : 1;
    const int kind = veldra::CharKind(text.c_str() + i);
    const bool joins = kind == veldra::SingleByte ||
                       kind == veldra::FullwidthLetter ||
                       kind == veldra::FullwidthDigit || text[i] == '.';
    if (joins && (kind == runKind || text[i] == '.')) {
      runBytes += n;
    } else {
      runKind = kind;
      runBytes = n;
    }
    if (joins && runBytes > veldra::kAtomTextBytes - 4) return false;
    ++chars;
    i += n;
  }
  return chars <= veldra::kMaxResultWords - 2;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_segmenter = veldra::fuzz::LoadShippedSegmenter();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data),
                          strnlen(reinterpret_cast<const char*>(data), size));
  std::string expected;
  for (char c : input) {
    if (!IsSpace(c)) expected.push_back(c);
  }
  const bool whole = WithinLimits(input);
  veldra::CWordSegment& segmenter = *g_segmenter;
  for (uint16_t mask : kMasks) {
    segmenter.set_stageMask(mask);
    const bool taken = segmenter.SegmentSentence(input.c_str());
    if (input.size() > static_cast<std::size_t>(veldra::kMaxChunkBytes)) {
      Check(!taken && segmenter.resultCount() == 0,
            "a sentence longer than kMaxChunkBytes is refused");
      continue;
    }
    Check(taken, "a sentence within kMaxChunkBytes is taken");
    Check(segmenter.resultCount() > 0, "a sentence has a result");
    std::string joined;
    for (char c : veldra::fuzz::BestResultText(segmenter)) {
      if (!IsSpace(c)) joined.push_back(c);
    }
    if (whole) {
      CheckSame(joined, expected,
                "the best result spells the sentence without its spaces");
    } else {
      std::size_t at = 0;
      for (char c : joined) {
        at = expected.find(c, at);
        Check(at != std::string::npos,
              "the best result's words come from the sentence in order");
        ++at;
      }
    }
  }
  return 0;
}
