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
    block.values.push_back(prepare ? prepare(&line) : 0);
    block.lines.emplace_back(line);
    block.lineEnds.push_back(lineEnds);
    block.bytes += line.size();
    if (block.lines.size() >= blockLines_ || block.bytes >= kBlockBytes) {
      Submit(std::move(block));
      block = Block();
    }
  }
  if (!block.lines.empty()) Submit(std::move(block));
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
    Block& b = *shared;
    b.outputs.resize(b.lines.size());
    for (std::size_t i = 0; i < b.lines.size(); ++i) {
      map_(worker, b.lines[i], b.values[i], &b.outputs[i]);
      std::string().swap(b.lines[i]);  // read, no longer needed
    }
    return std::move(b);
  });
}

void COrderedLines::Write() {
  Block block;
  std::string output;
  while (work_.Next(&block)) {
    output.clear();
    for (std::size_t i = 0; i < block.outputs.size(); ++i) {
      const std::string& piece = block.outputs[i];
      if (!piece.empty()) {
        if (lineHasOutput_) output.push_back(' ');
        output += piece;
        lineHasOutput_ = true;
      }
      if (block.lineEnds[i]) {
        output.push_back('\n');
        lineHasOutput_ = false;
      }
    }
    errno = 0;
    if (std::fwrite(output.data(), 1, output.size(), out_) != output.size() ||
        (flushEachLine_ && std::fflush(out_) != 0)) {
      // Nothing more can reach the output: the reader and the workers stop.
      writeError_ = errno;
      writeFailed_ = true;
      work_.Stop();
      return;
    }
  }
}

bool COrderedLines::Finish() {
  work_.Close();
  writer_.join();
  finished_ = true;
  return !writeFailed_;
}

}  // namespace veldra
