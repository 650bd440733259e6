// Per-document segmentation: a GBK document is cut into chunks; ASCII words
// and one-character Chinese chunks are written directly as far as the
// options allow, and every Chinese chunk of two or more characters goes
// through the sentence pipeline (CSegmenter::SegmentWhole), whose words are
// written one by one. The output is one line: each word followed by one
// space, optionally as word/tag-letter, optionally without stop words.
//
// Thread-safety: the functions touch only the segmenter they are given.
#ifndef VELDRA_APP_SEGMENT_FILE_H_
#define VELDRA_APP_SEGMENT_FILE_H_

#include <string>

#include "app/chunker.h"
#include "engine/facade/segmenter.h"

namespace veldra {

// The longest Chinese chunk handed to the pipeline: kMaxSentenceChars
// characters, so that no word is lost to the result's word limit. It also
// keeps well inside the sentence buffer and the atom limit.
constexpr int kMaxPipelineChunk = 2 * kMaxSentenceChars;
static_assert(kMaxPipelineChunk <= kMaxChunkLength,
              "a pipeline chunk must fit the sentence buffer");

// Segments the zero-terminated GBK `text` into *out (cleared first) with
// `segmenter`. Processing stops at the zero byte. Returns the number of
// output words.
int SegmentText(CSegmenter& segmenter, const char* text, bool removeStop,
                bool tagOutput, std::string* out);

// Segments the document at inputPath into outputPath (created or replaced,
// through a temporary file). Returns the number of output words, or -1 when
// the input cannot be read (the output is then left untouched) or the
// output cannot be written.
int SegmentFile(CSegmenter& segmenter, const std::string& inputPath,
                const std::string& outputPath, bool removeStop,
                bool tagOutput);

}  // namespace veldra

#endif  // VELDRA_APP_SEGMENT_FILE_H_
