// The text chunker: cuts a zero-terminated GBK document into chunks, one per
// call. A chunk is either a run of Chinese double-byte characters, which goes
// on to the sentence pipeline, or a run of ASCII letters, digits and control
// bytes. White space and punctuation, one-byte and double-byte alike,
// separate chunks and never appear in one; GB2312 punctuation and symbol rows
// are recognised by fixed byte ranges. Every GBK character outside those
// rows, GB2312 or not, belongs to a Chinese run; only a lead byte that no
// valid second byte follows is dropped, with that byte.
//
// Thread-safety: safe on any number of threads, each with its own buffer.
#ifndef VELDRA_APP_CHUNKER_H_
#define VELDRA_APP_CHUNKER_H_

#include <cstddef>

#include "engine/facade/segmenter.h"

namespace veldra {

// The longest chunk: the longest the sentence pipeline takes
// (kMaxChunkBytes), rounded down to whole double-byte characters, so that no
// chunk the chunker hands out is ever refused. The buffer adds the zero byte.
constexpr int kMaxChunkLength = kMaxChunkBytes / 2 * 2;
constexpr int kChunkBytes = kMaxChunkLength + 1;

// Reads the chunk that starts at or after byte `start` of `text` into
// `chunk` (at least maxLength + 1 bytes), zero-terminated, and returns its
// length in bytes; *next is where the following call starts. 0 means an
// empty chunk: the end of the text was reached (the byte at *next is then
// zero) or a separator stood at the start and was consumed. *next lies
// beyond `start` unless `start` is already at the end.
//
// A run longer than maxLength (at least 2) is cut at a character boundary,
// preferably where white space inside the Chinese run was skipped (a line
// break in the middle of a paragraph), and the rest comes with the
// following calls. kMaxChunkLength is the longest run the pipeline takes.
int NextChunk(size_t start, const char* text, size_t* next, char* chunk,
              int maxLength);

}  // namespace veldra

#endif  // VELDRA_APP_CHUNKER_H_
