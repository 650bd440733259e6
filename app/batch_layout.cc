#include "app/batch_layout.h"

#include <map>

#include "app/directory.h"
#include "app/document_encoding.h"
#include "app/segment_file.h"
#include "engine/lexicon/file_bytes.h"
#include "engine/text/utf16.h"

namespace veldra {

BatchPlan PlanBatch(const ScanResult& scan) {
  BatchPlan plan;
  // Every class output folder is made before any document is written.
  std::string folderError;
  if (!MakeDirectory(scan.outputDir, &folderError)) {
    plan.warnings.push_back(folderError);
  }
  for (size_t c = 0; c < scan.classNames.size(); ++c) {
    const std::string& name = scan.classNames[c];
    const std::string outputFolder = scan.outputDir + name;
    if (!MakeDirectory(outputFolder, &folderError)) {
      plan.warnings.push_back(folderError);
    }
    ClassPlan classPlan;
    classPlan.summaryPath = scan.outputDir + name + ".txt";
    classPlan.countLine =
        c < scan.countLines.size() ? scan.countLines[c] : "0\r\n";
    classPlan.firstJob = plan.jobs.size();
    std::vector<std::string> documents;
    std::vector<std::string> passedOver;
    std::string listError;
    if (!ListEntries(scan.workDir + name + "/", EntryKind::Document,
                     kDocumentPattern, &documents, &listError, &passedOver)) {
      plan.warnings.push_back(listError);
      ++plan.failures;
    }
    // A .txt entry that is no regular file is no document; the user hears
    // of it rather than missing it in the counts.
    for (const std::string& entry : passedOver) {
      plan.warnings.push_back("skipping " + entry +
                              ", not a document (only regular files are)");
    }
    std::map<std::string, std::string> outputs;  // output -> its input
    for (const std::string& document : documents) {
      DocumentJob job{scan.workDir + name + "/" + document,
                      outputFolder + "/" + FileTitle(document) + "_cla.txt",
                      ""};
      const auto [it, added] = outputs.emplace(job.outputPath, job.inputPath);
      if (!added) job.sameOutputAs = it->second;
      plan.jobs.push_back(std::move(job));
    }
    classPlan.jobCount = plan.jobs.size() - classPlan.firstJob;
    plan.classes.push_back(std::move(classPlan));
  }
  return plan;
}

TextEncoding OutputEncoding(const ScanResult& scan,
                            const BatchOptions& options) {
  if (!options.detectEncoding) return options.encoding;
  if (!options.utf8WhenAllUtf8) return options.encoding;
  bool any = false;
  for (const std::string& name : scan.classNames) {
    std::vector<std::string> documents;
    std::string error;
    ListEntries(scan.workDir + name + "/", EntryKind::Document,
                kDocumentPattern, &documents, &error);
    for (const std::string& document : documents) {
      std::string content;
      if (!ReadFileBytes(scan.workDir + name + "/" + document, &content,
                         &error)) {
        continue;  // reported when the document's turn comes
      }
      // Plain ASCII is UTF-8 too, and UTF-16 is read as UTF-8; anything
      // else that is not valid UTF-8 keeps the run's outputs in `encoding`.
      if (Utf16BomOrder(content) == Utf16Order::None &&
          !IsValidUtf8(content)) {
        return options.encoding;
      }
      any = true;
    }
  }
  return any ? TextEncoding::Utf8 : options.encoding;
}

void ProcessDocument(CSegmenter& segmenter, const DocumentJob& job,
                     const BatchOptions& options, DocumentResult* result) {
  std::string content;
  std::string error;
  if (!ReadFileBytes(job.inputPath, &content, &error)) {
    // Left without output; its summary line stays empty.
    result->warnings.push_back(error);
    result->failed = true;
    return;
  }
  result->bytes = content.size();
  DocumentText text = ReadDocumentText(content, job.inputPath,
                                       options.detectEncoding,
                                       options.encoding);
  for (std::string& w : text.warnings) {
    result->warnings.push_back(std::move(w));
  }
  if (text.refused) {
    // Like a document that cannot be read: no output, an empty summary line.
    result->failed = true;
    return;
  }
  content = std::move(text.gbk);
  std::string output;
  SegmentText(segmenter, content.c_str(), options.removeStopWords,
              options.tagOutput, &output);
  if (options.encoding == TextEncoding::Utf8) output = GbkToUtf8Lossy(output);
  if (!job.sameOutputAs.empty()) {
    result->warnings.push_back(
        "not writing " + job.outputPath + " for " + job.inputPath + ": " +
        job.sameOutputAs + " has the same output; rename one of them");
    result->failed = true;
  } else if (!WriteFileReplacing(job.outputPath, output, &error)) {
    result->warnings.push_back(error);
    result->failed = true;
  }
  // The summary takes the segmented line even when the document's own
  // output could not be written.
  result->line = std::move(output);
}

bool CSummaryWriter::Open(const ClassPlan& plan, std::string* error) {
  if (IsDirectory(plan.summaryPath)) {
    // Class "a" beside a class folder "a.txt": the summary of one is the
    // output folder of the other, and the folder was made first.
    const size_t slash = plan.summaryPath.rfind('/');
    *error = "not writing the summary " + plan.summaryPath +
             ": the output folder of a class named " +
             plan.summaryPath.substr(slash + 1) +
             " has that name; rename one of the two class folders";
    return false;
  }
  const bool opened = file_.Open(plan.summaryPath, error);
  file_.Append(plan.countLine);
  return opened;
}

void CSummaryWriter::AddDocument(std::string_view line) {
  // One line per document; an empty one for a document that could not be
  // read.
  file_.Append(line);
  file_.Append("\r\n");
}

bool CSummaryWriter::Commit(std::string* error) {
  return !file_.is_open() || file_.Commit(error);
}

}  // namespace veldra
