#include "app/segment_file.h"

#include <cstdint>
#include <cstring>

#include "app/chunker.h"
#include "app/file_io.h"
#include "app/globals.h"
#include "engine/facade/render_tag.h"

namespace veldra {

namespace {

// Writes the words of the best-ranked result of `chunk`, without the
// sentence markers. Only the best-ranked result is written: the others are
// alternatives for the same text, and the output is the document's text
// once, in document order.
int WritePipelineWords(CWordSegment& segmenter, const char* chunk,
                       bool removeStop, bool tagOutput, std::string* out) {
  segmenter.SegmentSentence(chunk);
  if (segmenter.resultCount() <= 0) return 0;
  const Result& best = segmenter.rankedResults[0];
  int n = 0;
  while (n < kResultItems && best[n].text[0] != '\0') ++n;
  int count = 0;
  for (int i = 1; i + 1 < n; ++i) {
    const WordItem& item = best[i];
    const size_t length = strnlen(item.text, kWordTextBytes);
    if (removeStop && segmenter.IsStopWord(item.text)) continue;
    out->append(item.text, length);
    if (tagOutput) {
      char tag[3];
      RenderTag(tag, item.tag);
      out->push_back('/');
      out->push_back(tag[0]);  // one letter: "nh" is written as "n"
    }
    out->push_back(' ');
    ++count;
  }
  return count;
}

}  // namespace

int SegmentText(CWordSegment& segmenter, char* chunk, const char* text,
                bool removeStop, bool tagOutput, std::string* out) {
  out->clear();
  int count = 0;
  size_t pos = 0;
  if (text[0] == '\0') return 0;
  do {
    size_t next = pos;
    const int length = NextChunk(pos, text, &next, chunk, kMaxPipelineChunk);
    if (length > 0) {
      const uint8_t first = static_cast<uint8_t>(chunk[0]);
      if (first < 0x80) {
        // ASCII words of two or more bytes that are not numbers; they are
        // tested against the stop words whatever removeStop says.
        const bool number = first >= '0' && first <= '9';
        if (length >= 2 && !number && !tagOutput &&
            !segmenter.IsStopWord(chunk)) {
          out->append(chunk, length);
          out->push_back(' ');
          ++count;
        }
      } else if (length == 2) {
        if (!tagOutput && !(removeStop && segmenter.IsStopWord(chunk))) {
          out->append(chunk, length);
          out->push_back(' ');
          ++count;
        }
      } else {
        count += WritePipelineWords(segmenter, chunk, removeStop, tagOutput,
                                    out);
      }
    }
    pos = next;
  } while (text[pos] != '\0');
  return count;
}

int SegmentFile(CWordSegment& segmenter, char* chunk,
                const std::string& inputPath, const std::string& outputPath,
                bool removeStop, bool tagOutput) {
  std::string text;
  std::string error;
  if (!ReadWholeFile(inputPath, &text, &error)) return -1;
  std::string output;
  const int count =
      SegmentText(segmenter, chunk, text.c_str(), removeStop, tagOutput,
                  &output);
  if (!WriteFileReplacing(outputPath, output, &error)) return -1;
  return count;
}

int SegmentFile(const std::string& inputPath, const std::string& outputPath,
                bool removeStop, bool tagOutput) {
  return SegmentFile(g_wordSegment, g_chunk, inputPath, outputPath,
                     removeStop, tagOutput);
}

}  // namespace veldra
