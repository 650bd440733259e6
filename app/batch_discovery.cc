/*
 * Workers read and segment the documents in parallel, each filling a map of its own, while the
 * calling thread takes the finished maps back and alone updates the table and the progress report,
 * so neither needs a lock. Adding and taking alternate to bound the maps in memory, and the rest
 * are drained once the queue is closed.
 */
#include "app/batch_discovery.h"

#include "app/document_encoding.h"
#include "app/ordered_work.h"
#include "app/word_candidates.h"
#include "engine/lexicon/file_bytes.h"

namespace veldra {

namespace {

struct GatheredDocument {
  CandidateMap candidates;
  uint64_t bytes = 0;
};

}  // namespace

uint64_t GatherDocumentCandidates(CSegmenter& segmenter, const DocumentJob& job,
                              const BatchOptions& options,
                              CandidateMap* document) {
  std::string content;
  std::string error;
  // An unreadable document leaves its map empty and returns 0, but the caller still adds it, so it
  // raises the table's document count.
  if (!ReadFileBytes(job.inputPath, &content, &error)) return 0;
  DocumentText text = ReadDocumentText(content, job.inputPath,
                                       options.detectEncoding,
                                       options.encoding);
  // A refused text gives no candidates, though its bytes still count as read.
  if (!text.refused) GatherCandidates(segmenter, text.gbk, document);
  return content.size();
}

void GatherBatchCandidates(CSegmenterPool* pool, int workers,
                           const BatchPlan& plan, const BatchOptions& options,
                           const std::function<void(const BatchProgress&)>&
                               progress,
                           CCandidateTable* table) {
  const std::vector<DocumentJob>& jobs = plan.jobs;
  // A bounded window: the candidates of at most this many documents wait
  // to be added.
  const size_t window = 4 * static_cast<size_t>(workers < 1 ? 1 : workers);
  COrderedWork<GatheredDocument> work(pool, workers, window);
  BatchProgress report;
  report.pass = 1;
  report.documentsTotal = static_cast<unsigned>(jobs.size());
  size_t added = 0;
  auto takeOne = [&] {
    GatheredDocument done;
    if (!work.Next(&done)) return false;
    table->AddDocument(done.candidates);
    ++report.documentsDone;
    report.bytesDone += done.bytes;
    if (progress) progress(report);
    return true;
  };
  for (size_t i = 0; i < jobs.size(); ++i) {
    // Same outputs share a document only in the second pass; every
    // document is read once here.
    work.Add([&, i](CSegmenterPool::Worker& worker) {
      GatheredDocument done;
      done.bytes = GatherDocumentCandidates(*worker.segmenter, jobs[i],
                                            options, &done.candidates);
      return done;
    });
    ++added;
    // Keeps the documents in flight below the window: with 2 workers it is 8, so the seventh Add
    // is the first to take one back, leaving 6.
    if (added - report.documentsDone + 1 >= window && !takeOne()) break;
  }
  work.Close();
  // documentsDone doubles as the number taken; 10 documents with 2 workers leave 6 for this loop.
  while (report.documentsDone < added && takeOne()) {
  }
}

}  // namespace veldra
