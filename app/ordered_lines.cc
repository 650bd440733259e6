/*
 * Streams lines through worker threads and writes the results in input order. Feed gathers pieces
 * into blocks and Submit queues them, MapBlock turns each into output text on a worker, and Write,
 * on a thread of its own, takes the blocks back in order. Whether the current line already has
 * output passes between blocks through leads, open and lineHasOutput_. Finish comes after the last
 * Feed, since it closes the queue.
 */
#include "app/ordered_lines.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "app/line_reader.h"

namespace veldra {

namespace {

// Lines (and bytes) per block when nobody waits for each line, and blocks
// in flight per worker: enough to keep every worker busy while the writer
// waits for the oldest block.
constexpr std::size_t kBlockLines = 64;
constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kBlocksPerWorker = 4;

}  // namespace

COrderedLines::COrderedLines(CSegmenterPool* pool, int workers, MapLine map,
                             std::FILE* out, bool flushEachLine)
    : map_(std::move(map)),
      out_(out),
      flushEachLine_(flushEachLine),
      blockLines_(flushEachLine ? 1 : kBlockLines),
      work_(pool, workers,
            kBlocksPerWorker * static_cast<std::size_t>(
                                   workers < 1 ? 1 : workers)) {
  writer_ = std::thread([this] { Write(); });
}

COrderedLines::~COrderedLines() {
  if (!finished_) Finish();
}

bool COrderedLines::Feed(std::FILE* in, const char* name,
                         const PrepareLine& prepare) {
  CLineReader reader(in, kMaxPieceBytes);
  Block block;
  std::string_view line;
  bool lineEnds = true;
  while (!writeFailed() && reader.Next(&line, &lineEnds)) {
    if (block.text.capacity() == 0) block.text.reserve(kBlockBytes);
    const int value = prepare ? prepare(&line) : 0;
    // The offset is taken before the append and stays valid when text reallocates: pieces "ab" and
    // "cde" get offsets 0 and 2.
    block.pieces.push_back({block.text.size(), line.size(), value, lineEnds});
    block.text += line;
    if (block.pieces.size() >= blockLines_ ||
        block.text.size() >= kBlockBytes) {
      Submit(std::move(block));
      block = Block();
    }
  }
  // Runs after a read error too, so the lines read before it are still handed on.
  if (!block.pieces.empty()) Submit(std::move(block));
  if (reader.failed()) {
    std::fprintf(stderr, "veldra segment: %s: cannot read: %s\n", name,
                 std::strerror(reader.error()));
    return false;
  }
  return true;
}

void COrderedLines::Submit(Block block) {
  auto shared = std::make_shared<Block>(std::move(block));
  work_.Add([this, shared](CSegmenterPool::Worker& worker) {
    MapBlock(worker, shared.get());
    return std::move(*shared);
  });
}

void COrderedLines::MapBlock(CSegmenterPool::Worker& worker,
                             Block* block) const {
  std::string piece;
  std::string& output = block->output;
  output.reserve(block->text.size() + block->text.size() / 2 +
                 block->pieces.size());
  bool lineHasOutput = false;  // within this block
  for (const Piece& p : block->pieces) {
    piece.clear();
    map_(worker, std::string_view(block->text).substr(p.offset, p.length),
         p.value, &piece);
    if (!piece.empty()) {
      if (lineHasOutput) {
        output.push_back(' ');
      } else if (!block->hasLineEnd) {
        block->leads = true;  // nothing before it in the block's output
      }
      output += piece;
      lineHasOutput = true;
    }
    if (p.lineEnds) {
      output.push_back('\n');
      lineHasOutput = false;
      block->hasLineEnd = true;
    }
  }
  block->open = lineHasOutput;
  // A swap gives the memory back while the block waits for its turn to be written; clear() may
  // keep it.
  std::string().swap(block->text);  // read, no longer needed
}

void COrderedLines::Write() {
  Block block;
  while (work_.Next(&block)) {
    errno = 0;
    const bool space = block.leads && lineHasOutput_;
    const std::string& output = block.output;
    if ((space && std::fputc(' ', out_) == EOF) ||
        std::fwrite(output.data(), 1, output.size(), out_) != output.size() ||
        (flushEachLine_ && std::fflush(out_) != 0)) {
      // Nothing more can reach the output: the reader and the workers stop.
      writeError_ = errno;
      writeFailed_ = true;
      // Also wakes a Feed blocked in Add, which would otherwise wait forever for room that nobody
      // makes.
      work_.Stop();
      return;
    }
    // Without a line end the earlier state carries over: if one line's three blocks give "a",
    // nothing and "b", the flag stays true across the empty one and the line becomes "a b".
    lineHasOutput_ = block.hasLineEnd ? block.open
                                      : lineHasOutput_ || block.open;
  }
}

bool COrderedLines::Finish() {
  // Must precede the join: until the queue is closed, Next keeps waiting for another block and
  // Write does not return.
  work_.Close();
  writer_.join();
  finished_ = true;
  return !writeFailed_;
}

}  // namespace veldra
