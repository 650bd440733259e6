/*
 * Reads files on the calling thread, groups their lines into blocks and has worker threads turn
 * the blocks into candidate maps. Finished blocks come back to the calling thread, which alone
 * writes the table and reports progress, so neither needs a lock here. Reading and taking results
 * alternate, which bounds the blocks held in memory. After the last file the queue is closed and
 * drained before returning.
 */
#include "app/line_discovery.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/document_encoding.h"
#include "app/line_reader.h"
#include "app/ordered_work.h"
#include "app/utf16_input.h"
#include "app/word_candidates.h"

namespace veldra {

namespace {

// Lines handed to one task, and the most bytes of them.
constexpr size_t kBlockLines = 64;
constexpr size_t kBlockBytes = 256 * 1024;
// Longest piece of a line read at once (a longer line is several
// documents, as CLineReader cuts it).
constexpr size_t kPieceBytes = 256 * 1024;

struct Block {
  std::vector<std::string> lines;  // as read
  size_t bytes = 0;
};

std::vector<CandidateMap> GatherBlock(CSegmenter& segmenter, const Block& block,
                                      bool detect, TextEncoding forced) {
  std::vector<CandidateMap> documents(block.lines.size());
  for (size_t i = 0; i < block.lines.size(); ++i) {
    const DocumentText text =
        ReadDocumentText(block.lines[i], "", detect, forced);
    // A refused line keeps its empty map, so it still counts in the progress but adds no candidate
    // words.
    if (!text.refused) GatherCandidates(segmenter, text.gbk, &documents[i]);
  }
  return documents;
}

}  // namespace

bool GatherLineFiles(CSegmenterPool* pool, int jobs,
                     const std::vector<std::string>& paths, bool detect,
                     TextEncoding forced, CCandidateTable* table,
                     const std::function<void(const LineDiscoveryProgress&)>&
                         progress,
                     std::string* error) {
  const int workers = jobs < 1 ? 1 : jobs;
  // With 4 jobs the window is 10: submit takes a result once 9 are pending and so returns with 8.
  const size_t window = 2 * static_cast<size_t>(workers) + 2;
  COrderedWork<std::vector<CandidateMap>> work(pool, workers, window);
  LineDiscoveryProgress report;
  size_t pending = 0;
  auto takeOne = [&] {
    std::vector<CandidateMap> documents;
    if (!work.Next(&documents)) {
      // No further result will come, so zeroing the count ends the loops that wait on it.
      pending = 0;
      return;
    }
    --pending;
    for (const CandidateMap& document : documents) {
      table->AddDocument(document);
    }
    report.lines += documents.size();
    if (progress) progress(report);
  };
  auto submit = [&](Block block) {
    report.bytes += block.bytes;
    auto shared = std::make_shared<const Block>(std::move(block));
    work.Add([shared, detect, forced](CSegmenterPool::Worker& worker) {
      return GatherBlock(*worker.segmenter, *shared, detect, forced);
    });
    ++pending;
    // The results are taken on this thread as they come, so the window
    // never fills while this thread waits in Add.
    while (pending + 1 >= window) takeOne();
  };
  bool ok = true;
  for (const std::string& path : paths) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
      *error = path + ": cannot open: " + std::strerror(errno);
      ok = false;
      break;
    }
    CUtf16Input input(in);
    CLineReader reader(input.stream(), kPieceBytes);
    Block block;
    std::string_view piece;
    bool lineEnds = false;
    while (reader.Next(&piece, &lineEnds)) {
      // Copied, since the piece is valid only until the next call of Next.
      block.lines.emplace_back(piece);
      block.bytes += piece.size() + (lineEnds ? 1 : 0);
      if (block.lines.size() >= kBlockLines || block.bytes >= kBlockBytes) {
        submit(std::move(block));
        // The move leaves bytes at its old value, so the block is replaced whole.
        block = Block();
      }
    }
    if (!block.lines.empty()) submit(std::move(block));
    const bool failed = reader.failed();
    const int cause = reader.error();
    std::fclose(in);
    if (failed) {
      *error = path + ": cannot read: " + std::strerror(cause);
      ok = false;
      break;
    }
  }
  // Also reached after a failure: blocks already submitted still go into the table, so a false
  // return can leave it partly filled.
  work.Close();
  while (pending > 0) takeOne();
  return ok;
}

}  // namespace veldra
