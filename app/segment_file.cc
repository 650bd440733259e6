#include "app/segment_file.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/chunker.h"
#include "app/file_io.h"
#include "app/globals.h"
#include "engine/facade/render_tag.h"
#include "engine/lexicon/file_bytes.h"

namespace veldra {

namespace {

// Writes one character that is a chunk of its own: directly, unless it is a
// removed stop word or tags are asked for (it has no tag of its own).
int WriteOneCharacter(CWordSegment& segmenter, const char* character,
                      bool removeStop, bool tagOutput, std::string* out) {
  if (tagOutput || (removeStop && segmenter.IsStopWord(character))) return 0;
  out->append(character, 2);
  out->push_back(' ');
  return 1;
}

// Writes the words of the best-ranked result of `chunk` (`length` bytes of
// double-byte characters), without the sentence markers. Only the
// best-ranked result is written: the others are alternatives for the same
// text, and the output is the document's text once, in document order.
// When the words do not spell the chunk exactly (the segmenter refused it
// or cut its result short), the chunk is halved at a character boundary
// and each half segmented on its own, down to single characters, so that
// no character is lost.
int WritePipelineWords(CWordSegment& segmenter, const char* chunk, int length,
                       bool removeStop, bool tagOutput, std::string* out) {
  const std::string sentence(chunk, length);
  if (length == 2) {
    return WriteOneCharacter(segmenter, sentence.c_str(), removeStop,
                             tagOutput, out);
  }
  std::vector<const WordItem*> words;
  size_t spelled = 0;
  bool whole = false;
  if (segmenter.SegmentSentence(sentence.c_str()) &&
      segmenter.resultCount() > 0) {
    const Result& best = segmenter.rankedResults[0];
    int n = 0;
    while (n < kResultItems && best[n].text[0] != '\0') ++n;
    whole = n > 2;
    for (int i = 1; whole && i + 1 < n; ++i) {
      const std::string_view text(best[i].text,
                                  strnlen(best[i].text, kWordTextBytes));
      whole = sentence.compare(spelled, text.size(), text) == 0;
      spelled += text.size();
      words.push_back(&best[i]);
    }
    whole = whole && spelled == sentence.size();
  }
  if (!whole) {
    const int half = length / 4 * 2;
    return WritePipelineWords(segmenter, chunk, half, removeStop, tagOutput,
                              out) +
           WritePipelineWords(segmenter, chunk + half, length - half,
                              removeStop, tagOutput, out);
  }
  int count = 0;
  for (const WordItem* item : words) {
    if (removeStop && segmenter.IsStopWord(item->text)) continue;
    out->append(item->text, strnlen(item->text, kWordTextBytes));
    if (tagOutput) {
      char tag[3];
      RenderTag(tag, item->tag);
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
      } else {
        count += WritePipelineWords(segmenter, chunk, length, removeStop,
                                    tagOutput, out);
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
  if (!ReadFileBytes(inputPath, &text, &error)) return -1;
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
