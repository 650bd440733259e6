// COrderedLines: maps the lines of input streams to output text on several
// worker threads and writes the outputs in input order. It streams: lines
// are read as they come, at most a bounded number of them is in flight
// (read but not yet written), and each output is written as soon as the
// outputs before it are, so it works on an endless pipe and its memory does
// not grow with the input.
//
// Lines go to the workers in blocks; with `flushEachLine` (a terminal or a
// pipe downstream) every block is one line and every output is flushed at
// once, so nothing waits for more input to arrive.
//
// Thread-safety: the object is driven from one thread (Feed, Finish); the
// map function runs on the workers, one call at a time per worker index.
#ifndef VELDRA_APP_ORDERED_LINES_H_
#define VELDRA_APP_ORDERED_LINES_H_

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace veldra {

class COrderedLines {
 public:
  // Writes the output of `line` (without its line end) into *out, which it
  // receives empty. `worker` is the index of the calling worker, `value`
  // what PrepareLine gave for the line.
  using MapLine = std::function<void(int worker, std::string_view line,
                                     int value, std::string* out)>;
  // Called on the reading thread for every line in input order, before the
  // line is handed on: it may shorten the line and returns a value that
  // goes with it to MapLine (state that follows the input, such as its
  // encoding).
  using PrepareLine = std::function<int(std::string_view* line)>;

  // Starts `workers` (at least 1) threads writing to `out`.
  COrderedLines(int workers, MapLine map, std::FILE* out, bool flushEachLine);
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
  bool writeFailed();

 private:
  struct Block {
    std::size_t number = 0;
    std::vector<std::string> lines;
    std::vector<int> values;
    std::string output;
  };

  void Submit(Block block);
  void Work(int worker);
  void Write();

  MapLine map_;
  std::FILE* out_;
  bool flushEachLine_;
  std::size_t blockLines_;
  std::size_t maxBlocksInFlight_;

  std::mutex mu_;
  std::condition_variable workAvailable_;   // workers wait for blocks
  std::condition_variable outputReady_;     // the writer waits for outputs
  std::condition_variable roomAvailable_;   // the reader waits for room
  std::deque<Block> pending_;               // read, not yet taken
  std::map<std::size_t, std::string> done_; // mapped, not yet written
  std::size_t nextNumber_ = 0;              // of the next block read
  std::size_t nextToWrite_ = 0;
  bool closing_ = false;
  bool writeFailed_ = false;
  bool finished_ = false;
  std::vector<std::thread> workers_;
  std::thread writer_;
};

}  // namespace veldra

#endif  // VELDRA_APP_ORDERED_LINES_H_
