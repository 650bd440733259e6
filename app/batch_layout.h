// The layout of a batch run, in one place for every driver of it (the
// `veldra batch` threads, the dialog, the Python module's distributed
// driver): which documents of which class folders are segmented, where each
// output goes (Split/<class>/<title>_cla.txt; a second document of a class
// with the same output is segmented for the summary but not written), how
// one document is processed (read, encoding, segmentation, output written
// through a temporary name) and how a class summary is written
// (Split/<class>.txt: the count line, then one line per document in
// document order, each ending with CR LF).
//
// Thread-safety: PlanBatch, OutputEncoding and ProcessDocument are safe on
// any thread (ProcessDocument touches only the segmenter it is given); a
// CSummaryWriter belongs to one thread.
#ifndef VELDRA_APP_BATCH_LAYOUT_H_
#define VELDRA_APP_BATCH_LAYOUT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/batch.h"
#include "app/file_io.h"
#include "engine/facade/segmenter.h"

namespace veldra {

// The documents of a class folder: regular files matching this, sorted by
// name (byte order).
inline constexpr char kDocumentPattern[] = "*.txt";

struct DocumentJob {
  std::string inputPath;
  std::string outputPath;
  // Set when an earlier document of the class has the same output (names
  // that differ only in the case of ".txt"): this one is segmented for the
  // summary, but its own output is not written.
  std::string sameOutputAs;
};

struct ClassPlan {
  std::string summaryPath;
  std::string countLine;
  size_t firstJob = 0;
  size_t jobCount = 0;
};

struct BatchPlan {
  std::vector<ClassPlan> classes;  // in scan order
  std::vector<DocumentJob> jobs;   // every class's documents, in order
  // Output folders that could not be made, class folders that could not be
  // listed (UTF-8, each naming its folder); `failures` counts the latter.
  std::vector<std::string> warnings;
  unsigned failures = 0;
};

// Lists the documents of every class of `scan` (made by ScanWorkDir) and
// makes the output root and every class output folder.
BatchPlan PlanBatch(const ScanResult& scan);

// The encoding of the run's outputs: options.encoding, unless the documents
// are detected, options.utf8WhenAllUtf8 is set and every document that can
// be read is UTF-8 (plain ASCII included).
TextEncoding OutputEncoding(const ScanResult& scan,
                            const BatchOptions& options);

struct DocumentResult {
  std::string line;  // the document's output, without a line end
  uint64_t bytes = 0;
  std::vector<std::string> warnings;
  bool failed = false;
};

// Segments one document with `segmenter` (its stage mask set) and writes its output unless it shares it
// with an earlier document. options.encoding is the encoding of the output
// (OutputEncoding's answer); the other fields used are removeStopWords,
// tagOutput and detectEncoding.
void ProcessDocument(CSegmenter& segmenter, const DocumentJob& job,
                     const BatchOptions& options, DocumentResult* result);

// A class summary being written: Open, one AddDocument per document in
// document order, Commit. A summary that cannot be opened takes the lines
// in vain (the documents still get their own outputs).
class CSummaryWriter {
 public:
  // False with *error naming the file when it cannot be created.
  bool Open(const ClassPlan& plan, std::string* error);
  void AddDocument(std::string_view line);
  // True when nothing was opened; false with *error when the summary could
  // not be written.
  bool Commit(std::string* error);

 private:
  CReplacingFile file_;
};

}  // namespace veldra

#endif  // VELDRA_APP_BATCH_LAYOUT_H_
