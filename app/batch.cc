#include "app/batch.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include "app/batch_discovery.h"
#include "app/batch_layout.h"
#include "app/candidate_table.h"
#include "app/directory.h"
#include "app/discovered_words.h"
#include "app/document_encoding.h"
#include "app/file_io.h"
#include "app/ordered_work.h"
#include "app/segment_file.h"
#include "app/segmenter_pool.h"
#include "app/stale_outputs.h"

namespace veldra {

namespace {

// The chosen directory as an absolute path without "." or ".." parts and
// without a trailing "/" (except for "/" itself). A relative path is taken
// from the current directory, so that the output root lands beside the
// work directory and not at the file-system root.
std::string NormalizeDirectory(const std::string& chosen) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(chosen, ec);
  if (ec) path = chosen;
  std::string s = path.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string CurrentDirectory() {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? std::string(".") : cwd.string();
}

// `path` with its links resolved as far as it exists, without a trailing
// "/" except for "/" itself.
std::string ResolvedPath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
  std::string s = ec ? path : resolved.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Whether `inner` is `outer` or lies inside it (both resolved).
bool IsSameOrInside(const std::string& inner, const std::string& outer) {
  if (inner == outer) return true;
  const std::string prefix = outer == "/" ? outer : outer + "/";
  return inner.compare(0, prefix.size(), prefix) == 0;
}

// The output root is written to and its files replaced, so it must never be
// the work directory, lie inside it or hold it: a work directory named
// "Split" would have its own documents overwritten.
bool OutputRootIsApart(const std::string& workDir,
                       const std::string& outputRoot, std::string* error) {
  const std::string work = ResolvedPath(workDir);
  const std::string output = ResolvedPath(outputRoot);
  if (IsSameOrInside(output, work) || IsSameOrInside(work, output)) {
    *error = "refusing work directory " + workDir + ": its output folder " +
             outputRoot + (work == output ? " is the work directory itself"
                           : IsSameOrInside(output, work)
                               ? " would lie inside it"
                               : " would hold it") +
             "; rename the work directory or move it into another folder";
    return false;
  }
  return true;
}

// Warns about the outputs earlier runs left for documents or classes that
// are gone, or removes them when asked.
void ReportStaleOutputs(const ScanResult& scan, const BatchPlan& plan,
                        bool remove, BatchProgress* report) {
  std::set<std::string> written;
  for (const DocumentJob& job : plan.jobs) written.insert(job.outputPath);
  for (const ClassPlan& c : plan.classes) written.insert(c.summaryPath);
  // The root and the class folders of the run stay, even when emptied.
  std::set<std::string> kept = {
      scan.outputDir.substr(0, scan.outputDir.size() - 1)};
  for (const std::string& name : scan.classNames) {
    kept.insert(scan.outputDir + name);
  }
  const std::vector<std::string> stale =
      FindStaleOutputs(scan.outputDir, written);
  if (stale.empty()) return;
  if (!remove) {
    report->warnings.push_back(StaleOutputsWarning(stale));
    return;
  }
  std::vector<std::string> errors;
  report->staleRemoved = RemoveStaleOutputs(stale, kept, &errors);
  report->failures += static_cast<unsigned>(errors.size());
  for (std::string& e : errors) report->warnings.push_back(std::move(e));
}

}  // namespace

bool ScanClasses(ScanResult* scan, std::string* error) {
  scan->classCount = 0;
  scan->docTotal = 0;
  scan->classNames.clear();
  scan->countLines.clear();
  scan->status.clear();
  std::vector<std::string> names;
  if (!ListEntries(scan->workDir, EntryKind::Directory, "*", &names, error)) {
    return false;
  }
  for (const std::string& name : names) {
    // The whole folder name is the class: "news.2008" stays "news.2008", so
    // its documents are found and its outputs land in a folder of that name.
    const unsigned n = static_cast<unsigned>(
        CountDocuments(scan->workDir + name + "/", kDocumentPattern));
    scan->classNames.push_back(name);
    scan->countLines.push_back(std::to_string(n) + "\r\n");
    ++scan->classCount;
    scan->docTotal += n;
  }
  scan->status = "共" + std::to_string(scan->classCount) + "个子目录,总共" +
                 std::to_string(scan->docTotal) + "篇文本";
  return true;
}

bool ScanWorkDir(const std::string& chosenDir, ScanResult* scan,
                 std::string* error) {
  *scan = ScanResult();
  if (chosenDir.empty()) return true;
  const std::string dir = NormalizeDirectory(chosenDir);
  if (!IsDirectory(dir)) {
    *error = "cannot read work directory " + dir + ": " +
             (access(dir.c_str(), F_OK) == 0 ? "not a directory"
                                             : "no such directory");
    return false;
  }
  const size_t slash = dir.rfind('/');
  const std::string outputRoot =
      (slash == std::string::npos ? std::string() : dir.substr(0, slash)) +
      "/Split";
  if (!OutputRootIsApart(dir, outputRoot, error)) return false;
  scan->outputDir = outputRoot + "/";
  scan->workDir = dir == "/" ? dir : dir + "/";
  if (!ScanClasses(scan, error)) {
    *scan = ScanResult();
    return false;
  }
  // The output root is made when the run has its data and documents, so a
  // run that writes nothing leaves nothing behind.
  return true;
}

BatchOutcome RunBatch(const ScanResult& scan, const BatchOptions& options,
                      const std::function<void(const BatchProgress&)>& progress,
                      std::string* error) {
  std::string localError;
  if (error == nullptr) error = &localError;
  if (scan.classCount == 0 || scan.docTotal == 0) {
    return BatchOutcome::NothingToDo;
  }
  const std::string dataDir = options.dataDir.empty()
                                  ? CurrentDirectory() + "/data"
                                  : options.dataDir;
  CSegmenterPool pool;
  if (!pool.Load(dataDir, options.stageMask, options.userWords, error)) {
    return BatchOutcome::DataLoadFailed;
  }
  if (!MakeDirectory(scan.outputDir, error)) {
    return BatchOutcome::NoOutputFolder;
  }
  BatchOptions resolved = options;
  resolved.encoding = OutputEncoding(scan, options);

  BatchProgress report;
  // Role files that the stages of the batch need but that are missing.
  report.warnings = pool.model().MissingModelFiles(options.stageMask);
  // The documents are listed when the run starts, sorted by name.
  BatchPlan plan = PlanBatch(scan);
  for (std::string& w : plan.warnings) report.warnings.push_back(std::move(w));
  report.failures += plan.failures;
  const std::vector<ClassPlan>& classes = plan.classes;
  const std::vector<DocumentJob>& jobs = plan.jobs;
  report.documentsTotal = static_cast<unsigned>(jobs.size());

  // The documents are segmented in parallel and taken in document order;
  // no more workers than documents.
  const int workers = static_cast<int>(
      std::min<size_t>(options.jobs < 1 ? 1 : options.jobs, jobs.size()));
  std::unique_ptr<CSegmenterPool> adapted;
  if (options.adapt) {
    std::string listPath;
    if (!DiscoveredWordsPath(scan, &listPath, error)) {
      return BatchOutcome::NoWordList;
    }
    CCandidateTable table;
    GatherBatchCandidates(&pool, workers, plan, resolved, progress, &table);
    const std::vector<DiscoveredWord> words =
        table.Select(pool.model(), DiscoverySettings());
    // The list is read back as a user dictionary, whose encoding is UTF-8
    // unless GBK is asked for.
    const TextEncoding listEncoding =
        !options.detectEncoding && options.encoding != TextEncoding::Utf8
            ? TextEncoding::Gbk
            : TextEncoding::Utf8;
    if (!WriteDiscoveredWords(listPath, words,
                              table.documents(), listEncoding, error)) {
      return BatchOutcome::NoWordList;
    }
    adapted = std::make_unique<CSegmenterPool>(
        CModel::WithUserWords(pool.sharedModel(), AsUserWords(words)),
        options.stageMask);
    report.pass = 2;
    report.discoveredWords = static_cast<unsigned>(words.size());
  }
  CSegmenterPool& segmenters = adapted ? *adapted : pool;
  COrderedWork<DocumentResult> work(&segmenters, workers, jobs.size() + 1);
  for (size_t i = 0; i < jobs.size(); ++i) {
    work.Add([&, i](CSegmenterPool::Worker& worker) {
      DocumentResult r;
      ProcessDocument(*worker.segmenter, jobs[i], resolved, &r);
      return r;
    });
  }
  work.Close();
  auto take = [&](size_t) {
    DocumentResult r;
    work.Next(&r);
    return r;
  };

  for (const ClassPlan& classPlan : classes) {
    // A summary that cannot be written does not stop its class: the
    // documents still get their own outputs.
    CSummaryWriter summary;
    std::string summaryError;
    if (!summary.Open(classPlan, &summaryError)) {
      report.warnings.push_back(summaryError);
      ++report.failures;
    }
    for (size_t i = classPlan.firstJob;
         i < classPlan.firstJob + classPlan.jobCount; ++i) {
      DocumentResult r = take(i);
      summary.AddDocument(r.line);
      ++report.documentsDone;
      report.bytesDone += r.bytes;
      if (r.failed) ++report.failures;
      for (std::string& w : r.warnings) report.warnings.push_back(std::move(w));
      if (progress) progress(report);
      report.warnings.clear();
    }
    if (!summary.Commit(&summaryError)) {
      report.warnings.push_back(summaryError);
      ++report.failures;
    }
  }
  ReportStaleOutputs(scan, plan, options.removeStaleOutputs, &report);
  if ((!report.warnings.empty() || report.staleRemoved > 0) && progress) {
    progress(report);
  }
  return BatchOutcome::Done;
}

}  // namespace veldra
