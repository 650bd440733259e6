// Per-document segmentation: a GBK document is cut into chunks; ASCII words
// and one-character Chinese chunks are written directly as far as the
// options allow, and every Chinese chunk of two or more characters goes
// through the sentence pipeline, whose best-ranked result is written word by
// word. The output is one line: each word followed by one space, optionally
// as word/tag-letter, optionally without stop words.
//
// Thread-safety: the forms without a segmenter argument use g_wordSegment
// and g_chunk and are for one thread; the others touch only the segmenter
// and chunk buffer they are given.
#ifndef VELDRA_APP_SEGMENT_FILE_H_
#define VELDRA_APP_SEGMENT_FILE_H_

#include <string>

#include "app/chunker.h"
#include "engine/facade/word_segment.h"
#include "engine/segment/word_item.h"

namespace veldra {

// The longest Chinese chunk handed to the pipeline. A result holds at most
// kMaxResultWords words, two of them the sentence markers, and every word
// takes at least one character, so a chunk of at most that many characters
// less two can never lose a word. It also keeps well inside the sentence
// buffer (kMaxChunkBytes) and the atom limit of the segmentation core.
constexpr int kMaxPipelineChunk = 2 * (kMaxResultWords - 2);
static_assert(kMaxPipelineChunk <= kMaxChunkLength,
              "a pipeline chunk must fit the sentence buffer");

// Segments the zero-terminated GBK `text` into *out (cleared first), using
// `segmenter` (loaded) and `chunk` (at least kChunkBytes bytes). Processing
// stops at the zero byte. Returns the number of output words.
int SegmentText(CWordSegment& segmenter, char* chunk, const char* text,
                bool removeStop, bool tagOutput, std::string* out);

// Segments the document at inputPath into outputPath (created or replaced,
// through a temporary file). Returns the number of output words, or -1 when
// the input cannot be read (the output is then left untouched) or the
// output cannot be written.
int SegmentFile(const std::string& inputPath, const std::string& outputPath,
                bool removeStop, bool tagOutput);
int SegmentFile(CWordSegment& segmenter, char* chunk,
                const std::string& inputPath, const std::string& outputPath,
                bool removeStop, bool tagOutput);

}  // namespace veldra

#endif  // VELDRA_APP_SEGMENT_FILE_H_
