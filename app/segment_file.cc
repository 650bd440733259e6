#include "app/segment_file.h"

#include <cstdint>
#include <vector>

#include "app/chunker.h"
#include "app/file_io.h"
#include "engine/facade/render_tag.h"
#include "engine/lexicon/file_bytes.h"

namespace veldra {

namespace {

// Writes the words of a Chinese chunk. Only the best-ranked result is
// written: the others are alternatives for the same text, and the output
// is the document's text once, in document order. A character that is a
// piece of its own is written directly, unless it is a removed stop word
// or tags are asked for (it has no tag of its own).
int WritePipelineWords(CSegmenter& segmenter, std::string_view chunk,
                       bool removeStop, bool tagOutput,
                       std::vector<Word>* words, std::string* out) {
  words->clear();
  segmenter.SegmentWhole(chunk, false, words);
  int count = 0;
  for (const Word& word : *words) {
    const bool single = word.tag == kUntagged;
    if ((single && tagOutput) ||
        (removeStop && segmenter.model().IsStopWord(word.text))) {
      continue;
    }
    out->append(word.text);
    if (tagOutput) {
      char tag[3];
      RenderTag(tag, word.tag);
      out->push_back('/');
      out->push_back(tag[0]);  // one letter: "nh" is written as "n"
    }
    out->push_back(' ');
    ++count;
  }
  return count;
}

}  // namespace

int SegmentText(CSegmenter& segmenter, const char* text, bool removeStop,
                bool tagOutput, std::string* out) {
  out->clear();
  int count = 0;
  size_t pos = 0;
  if (text[0] == '\0') return 0;
  std::vector<char> chunk(kChunkBytes);
  std::vector<Word> words;
  do {
    size_t next = pos;
    const int length =
        NextChunk(pos, text, &next, chunk.data(), kMaxPipelineChunk);
    if (length > 0) {
      const uint8_t first = static_cast<uint8_t>(chunk[0]);
      if (first < 0x80) {
        // ASCII words of two or more bytes that are not numbers; they are
        // tested against the stop words whatever removeStop says.
        const bool number = first >= '0' && first <= '9';
        if (length >= 2 && !number && !tagOutput &&
            !segmenter.model().IsStopWord(std::string_view(chunk.data(),
                                                           length))) {
          out->append(chunk.data(), length);
          out->push_back(' ');
          ++count;
        }
      } else {
        count += WritePipelineWords(
            segmenter, std::string_view(chunk.data(), length), removeStop,
            tagOutput, &words, out);
      }
    }
    pos = next;
  } while (text[pos] != '\0');
  return count;
}

int SegmentFile(CSegmenter& segmenter, const std::string& inputPath,
                const std::string& outputPath, bool removeStop,
                bool tagOutput) {
  std::string text;
  std::string error;
  if (!ReadFileBytes(inputPath, &text, &error)) return -1;
  std::string output;
  const int count =
      SegmentText(segmenter, text.c_str(), removeStop, tagOutput, &output);
  if (!WriteFileReplacing(outputPath, output, &error)) return -1;
  return count;
}

}  // namespace veldra
