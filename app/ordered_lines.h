// COrderedLines: maps the lines of input streams to output lines on several
// worker threads (COrderedWork, each worker with a segmenter of one pool)
// and writes the outputs in input order. It streams: lines are read as they
// come, at most a bounded number of bytes is in flight (read but not yet
// written), and each output is written as soon as the outputs before it
// are, so it works on an endless pipe and its memory grows neither with the
// input nor with a line: a line longer than kMaxPieceBytes is handed on in
// pieces (CLineReader), and the outputs of its pieces are joined by one
// space.
//
// Lines go to the workers in blocks; with `flushEachLine` (a terminal or a
// pipe downstream) every block is one line (or piece) and every output is
// flushed at once, so nothing waits for more input to arrive.
//
// Thread-safety: the object is driven from one thread (Feed, Finish); the
// map function runs on the workers, one call at a time per worker.
#ifndef VELDRA_APP_ORDERED_LINES_H_
#define VELDRA_APP_ORDERED_LINES_H_

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/ordered_work.h"
#include "app/segmenter_pool.h"

namespace veldra {

class COrderedLines {
 public:
  // Writes the output of `line` (a line or a piece of one, without its line
  // end) into *out, which it receives empty, without a line end: the
  // outputs of a line's pieces are joined by one space (empty ones left
  // out), and every line's output ends with "\n". `worker` is the calling
  // worker's, `value` what PrepareLine gave for the line.
  using MapLine = std::function<void(CSegmenterPool::Worker& worker,
                                     std::string_view line, int value,
                                     std::string* out)>;
  // Called on the reading thread for every line in input order, before the
  // line is handed on: it may shorten the line and returns a value that
  // goes with it to MapLine (state that follows the input, such as its
  // encoding).
  using PrepareLine = std::function<int(std::string_view* line)>;

  // The longest piece of a line handed to MapLine.
  static constexpr std::size_t kMaxPieceBytes = 256 * 1024;

  // Starts `workers` (at least 1) threads with segmenters from `pool`,
  // writing to `out`.
  COrderedLines(CSegmenterPool* pool, int workers, MapLine map,
                std::FILE* out, bool flushEachLine);
  ~COrderedLines();
  COrderedLines(const COrderedLines&) = delete;
  COrderedLines& operator=(const COrderedLines&) = delete;

  // Reads every line of `in` and hands it on; false after a read error
  // (reported on stderr under `name`). Stops early once writing has failed.
  bool Feed(std::FILE* in, const char* name,
            const PrepareLine& prepare = nullptr);
  // Waits until every line fed is written and stops the threads; false when
  // a write failed.
  bool Finish();
  // Whether a write has failed (nothing more reaches the output).
  bool writeFailed() const { return writeFailed_; }
  // The errno of the write that failed (the writer runs on a thread of its
  // own, so the caller's errno does not hold it), or 0.
  int writeError() const { return writeError_; }

 private:
  // One piece of a block: where its bytes lie in the block's text, the
  // value PrepareLine gave and whether it ends its line.
  struct Piece {
    std::size_t offset = 0;
    std::size_t length = 0;
    int value = 0;
    bool lineEnds = true;
  };
  // Lines go to a worker in a block: their bytes in one buffer, and come
  // back as the block's output in one buffer, joined as they are written
  // (one allocation each per block, not per line). A line's pieces may
  // span blocks: `leads` says the output begins with a non-empty piece
  // continuing a line an earlier block began (the writer puts the joining
  // space before it when that line has output), `open` that output follows
  // the block's last line end.
  struct Block {
    std::string text;
    std::vector<Piece> pieces;
    std::string output;
    bool hasLineEnd = false;
    bool leads = false;
    bool open = false;
  };

  // Maps every piece of `block` into its output (on a worker).
  void MapBlock(CSegmenterPool::Worker& worker, Block* block) const;
  void Submit(Block block);
  void Write();

  MapLine map_;
  std::FILE* out_;
  bool flushEachLine_;
  std::size_t blockLines_;
  std::atomic<bool> writeFailed_{false};
  std::atomic<int> writeError_{0};
  bool lineHasOutput_ = false;  // the writer's: output in the current line
  bool finished_ = false;
  COrderedWork<Block> work_;
  std::thread writer_;
};

}  // namespace veldra

#endif  // VELDRA_APP_ORDERED_LINES_H_
