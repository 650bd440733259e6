#include "app/ordered_lines.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace veldra {

namespace {

// Lines per block when nobody waits for each line, and blocks in flight per
// worker: enough to keep every worker busy while the writer waits for the
// oldest block.
constexpr std::size_t kBlockLines = 64;
constexpr std::size_t kBlocksPerWorker = 4;

}  // namespace

COrderedLines::COrderedLines(int workers, MapLine map, std::FILE* out,
                             bool flushEachLine)
    : map_(std::move(map)),
      out_(out),
      flushEachLine_(flushEachLine),
      blockLines_(flushEachLine ? 1 : kBlockLines) {
  const int n = workers < 1 ? 1 : workers;
  maxBlocksInFlight_ = kBlocksPerWorker * static_cast<std::size_t>(n);
  for (int w = 0; w < n; ++w) workers_.emplace_back([this, w] { Work(w); });
  writer_ = std::thread([this] { Write(); });
}

COrderedLines::~COrderedLines() {
  if (!finished_) Finish();
}

bool COrderedLines::Feed(std::FILE* in, const char* name,
                         const PrepareLine& prepare) {
  char* buffer = nullptr;
  std::size_t capacity = 0;
  bool ok = true;
  Block block;
  for (;;) {
    errno = 0;
    const ssize_t n = getline(&buffer, &capacity, in);
    if (n < 0) {
      if (std::ferror(in)) {
        std::fprintf(stderr, "veldra segment: %s: cannot read: %s\n", name,
                     std::strerror(errno));
        ok = false;
      }
      break;
    }
    std::size_t length = static_cast<std::size_t>(n);
    if (length > 0 && buffer[length - 1] == '\n') --length;
    std::string_view line(buffer, length);
    block.values.push_back(prepare ? prepare(&line) : 0);
    block.lines.emplace_back(line);
    if (block.lines.size() >= blockLines_) {
      Submit(std::move(block));
      block = Block();
      if (writeFailed()) break;
    }
  }
  std::free(buffer);
  if (!block.lines.empty()) Submit(std::move(block));
  return ok;
}

bool COrderedLines::writeFailed() {
  std::lock_guard<std::mutex> lock(mu_);
  return writeFailed_;
}

void COrderedLines::Submit(Block block) {
  std::unique_lock<std::mutex> lock(mu_);
  roomAvailable_.wait(lock, [&] {
    return writeFailed_ || nextNumber_ - nextToWrite_ < maxBlocksInFlight_;
  });
  if (writeFailed_) return;
  block.number = nextNumber_++;
  pending_.push_back(std::move(block));
  workAvailable_.notify_one();
}

void COrderedLines::Work(int worker) {
  std::string out;
  for (;;) {
    Block block;
    {
      std::unique_lock<std::mutex> lock(mu_);
      workAvailable_.wait(lock, [&] { return !pending_.empty() || closing_; });
      if (pending_.empty()) return;
      block = std::move(pending_.front());
      pending_.pop_front();
    }
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
      out.clear();
      map_(worker, block.lines[i], block.values[i], &out);
      block.output += out;
    }
    std::lock_guard<std::mutex> lock(mu_);
    done_.emplace(block.number, std::move(block.output));
    outputReady_.notify_one();
  }
}

void COrderedLines::Write() {
  for (;;) {
    std::string output;
    {
      std::unique_lock<std::mutex> lock(mu_);
      outputReady_.wait(lock, [&] {
        return done_.count(nextToWrite_) > 0 ||
               (closing_ && nextToWrite_ == nextNumber_);
      });
      auto at = done_.find(nextToWrite_);
      if (at == done_.end()) return;  // closing, everything written
      output = std::move(at->second);
      done_.erase(at);
    }
    bool failed = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      failed = writeFailed_;
    }
    // After a failed write the outputs are only dropped, so that the
    // workers and the reader still come to an end.
    if (!failed &&
        (std::fwrite(output.data(), 1, output.size(), out_) != output.size() ||
         (flushEachLine_ && std::fflush(out_) != 0))) {
      failed = true;
    }
    std::lock_guard<std::mutex> lock(mu_);
    writeFailed_ = writeFailed_ || failed;
    ++nextToWrite_;
    roomAvailable_.notify_all();
  }
}

bool COrderedLines::Finish() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    closing_ = true;
  }
  workAvailable_.notify_all();
  outputReady_.notify_all();
  for (std::thread& t : workers_) t.join();
  // The last outputs may have come in before closing_ was seen.
  outputReady_.notify_all();
  writer_.join();
  finished_ = true;
  std::lock_guard<std::mutex> lock(mu_);
  return !writeFailed_;
}

}  // namespace veldra
