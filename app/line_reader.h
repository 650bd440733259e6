// CLineReader: reads the lines of a stream in pieces of bounded size, so
// that a reader's memory does not grow with the line (a file without line
// breaks, or an endless stream such as /dev/zero, is read a piece at a
// time). A line that fits is one piece; a longer one is cut, preferably
// after white space, else after a byte that is a character of its own in
// GBK and UTF-8 alike (below 0x40), else at a place that is a character
// boundary in both.
//
// Thread-safety: one object per stream and thread.
#ifndef VELDRA_APP_LINE_READER_H_
#define VELDRA_APP_LINE_READER_H_

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>

namespace veldra {

class CLineReader {
 public:
  // Pieces of at most `maxBytes` (at least 16) bytes from `in`, which stays
  // open.
  CLineReader(std::FILE* in, std::size_t maxBytes);

  // The next piece, without its line end ("\n"), valid until the next call;
  // *lineEnds is false when the line goes on in the next piece. False at
  // the end of the input or after a read error (failed()).
  bool Next(std::string_view* piece, bool* lineEnds);
  bool failed() const { return failed_; }
  int error() const { return error_; }  // errno of the failed read

 private:
  // Reads more input behind what is buffered; false when none came.
  bool Fill();
  // Where to cut the `length` buffered bytes from begin_ (all of them more
  // than maxBytes_ and no line end among the first maxBytes_).
  std::size_t Cut() const;

  std::FILE* in_;
  std::size_t maxBytes_;
  // 2 * maxBytes_, not zero-filled: a short input touches only the pages
  // it fills.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t begin_ = 0;  // of the unread bytes in buffer_
  std::size_t end_ = 0;
  bool eof_ = false;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace veldra

#endif  // VELDRA_APP_LINE_READER_H_
