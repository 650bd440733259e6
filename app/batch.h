// The batch run over a work directory: the platform-free logic shared by the
// `veldra batch` command and the dialog. Choosing a work directory scans it
// into classes (its sub-folders) and document counts and names the output
// root `Split` beside it (made by the run once it has data and documents,
// and by the dialog as soon as it scans); running segments every document
// of every class into Split/<class>/<title>_cla.txt and gathers each class
// into Split/<class>.txt (the count line, then one line per document, CR
// LF).
//
// Thread-safety: ScanWorkDir and RunBatch may run on any thread; RunBatch
// calls `progress` from the thread that called it, never concurrently.
#ifndef VELDRA_APP_BATCH_H_
#define VELDRA_APP_BATCH_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/facade/model.h"
#include "engine/lexicon/dictionary.h"
#include "engine/text/encoding.h"

namespace veldra {

struct ScanResult {
  std::string workDir;    // the chosen directory, ending with "/"
  std::string outputDir;  // the output root, ending with "/Split/"
  unsigned classCount = 0;
  unsigned docTotal = 0;
  std::vector<std::string> classNames;  // sorted by name (byte order)
  std::vector<std::string> countLines;  // "%u\r\n" per class
  std::string status;  // "共%d个子目录,总共%d篇文本" (UTF-8)
};

// Scans `chosenDir`. False with *error (naming the directory) when it is
// missing or unreadable; an empty `chosenDir` gives an empty result and true.
bool ScanWorkDir(const std::string& chosenDir, ScanResult* scan,
                 std::string* error);

// Fills the class names, counts, count lines and status of *scan from
// scan->workDir (ending with "/"): every sub-directory is a class, named by
// its whole folder name (dots included), and its documents are the regular
// files matching "*.txt" directly inside it. False with *error when the work
// directory cannot be read.
bool ScanClasses(ScanResult* scan, std::string* error);

struct BatchOptions {
  bool removeStopWords = true;
  bool tagOutput = false;
  std::string dataDir;  // the folder holding coreDict.dct etc.; empty:
                        // "data" below the current directory
  int jobs = 1;         // segmenters working in parallel
  // The encoding of the outputs and summaries, and of the documents when
  // they are not detected.
  TextEncoding encoding = TextEncoding::Gbk;
  // Read each document in its own encoding (DetectTextEncoding).
  bool detectEncoding = false;
  // With detection: write UTF-8 instead of `encoding` when every document
  // of the run is UTF-8.
  bool utf8WhenAllUtf8 = false;
  // User words every segmenter of the run adds after loading its data.
  std::vector<DictWord> userWords;
  // Remove the outputs earlier runs left for documents or classes that are
  // gone (app/stale_outputs.h) instead of warning about them.
  bool removeStaleOutputs = false;
  // The pipeline's stages; the seed pipeline's by default, which the
  // dialog's batch run keeps.
  uint16_t stageMask = STAGE_POS_TAG | STAGE_PLACE | STAGE_PERSON;
  // A corpus-adaptive run: a first pass gathers the corpus's own words
  // (app/batch_discovery.h), which are written to
  // Split/discovered-words.txt and added as user words for the second
  // pass, which writes the outputs.
  bool adapt = false;
};

struct BatchProgress {
  // 0 in a plain run; 1 (gathering words) or 2 (segmenting) in an adaptive
  // one. documentsDone and bytesDone start again at 0 with each pass.
  int pass = 0;
  // The words the first pass kept, from the first report of pass 2 on.
  unsigned discoveredWords = 0;
  unsigned documentsDone = 0;
  unsigned documentsTotal = 0;  // the documents found when the run started
  uint64_t bytesDone = 0;       // bytes of the documents read so far
  // Problems met since the previous call (UTF-8, each naming its file): a
  // document that could not be read or written, a summary that could not be
  // written, a document cut short by a NUL byte, a document with characters
  // the segmenter's GBK cannot hold (once per document: they are left out).
  // The run goes on after each.
  std::vector<std::string> warnings;
  // Documents that could not be read or written and summaries that could
  // not be written, so far; stale outputs that could not be removed.
  unsigned failures = 0;
  // Outputs of earlier runs removed at the end (removeStaleOutputs); stale
  // ones that are kept get a warning instead.
  unsigned staleRemoved = 0;
};

enum class BatchOutcome {
  Done,            // "分词完成！"
  NothingToDo,     // no class or no document: returns silently
  DataLoadFailed,  // "Data目录加载失败！"; *error says which file and why
  NoOutputFolder,  // the output root cannot be made; *error says why
  NoWordList,      // an adaptive run could not write its word list; *error
};

BatchOutcome RunBatch(const ScanResult& scan, const BatchOptions& options,
                      const std::function<void(const BatchProgress&)>& progress,
                      std::string* error);

}  // namespace veldra

#endif  // VELDRA_APP_BATCH_H_
