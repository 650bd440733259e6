// veldra batch WORKDIR: scans a work directory into classes and documents
// and segments every document into ../Split, in one go.
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <thread>

#include "app/batch.h"
#include "app/cli/commands.h"
#include "app/cli/options.h"
#include "app/data_dir.h"
#include "app/discovered_words.h"
#include "app/file_io.h"
#include "app/temp_file_cleanup.h"
#include "app/user_dict_files.h"
#include "tools/option_parser.h"

namespace veldra {

namespace {

// The options and defaults named here are set separately in RunBatchCommand, so a change to one
// needs the same change in the other.
constexpr char kUsage[] =
    "Usage: veldra batch WORKDIR [options]\n"
    "\n"
    "Segments every .txt document of every class folder of WORKDIR into\n"
    "Split/<class>/<title>_cla.txt beside WORKDIR, and gathers each class\n"
    "into Split/<class>.txt (its document count, then one line per\n"
    "document).\n"
    "\n"
    "Options:\n"
    "  --keep-stop-words   keep stop words (they are removed by default)\n"
    "  --tags              write word/tag with a one-letter tag\n"
    "  --stages MASK       1 tagging, 2 place names, 4 person names,\n"
    "                      8 transliterated names, 16 unknown ordinary\n"
    "                      words, 32 the trained part-of-speech tagger,\n"
    "                      64 the joint decision of both word models,\n"
    "                      128 the trained path scorer in its place\n"
    "                      (default 255; 7 is the seed pipeline and the\n"
    "                      dialog's batch run)\n"
    "  --data DIR          data folder (default: $VELDRA_DATA, else ./data\n"
    "                      when it holds the data files, else the program's\n"
    "                      own: ../share/veldra from the program)\n"
    "  --jobs N            documents segmented in parallel (default: the\n"
    "                      number of cores); the output does not depend on it\n"
    "  --encoding ENC      auto (default): each document is read as UTF-8\n"
    "                      when it is valid UTF-8 with non-ASCII bytes (or\n"
    "                      begins with a byte order mark), else as GBK; the\n"
    "                      outputs are UTF-8 when every document is, else\n"
    "                      GBK. gbk or utf-8: documents and outputs in it\n"
    "  --user-dict FILE    add the words of FILE (one a line: word\n"
    "                      [frequency [tag]]; UTF-8, GBK with --encoding gbk)\n"
    "                      to the dictionary; may be given more than once\n"
    "  --adapt             learn the corpus's own words first: a first pass\n"
    "                      gathers the words the segmenter proposes, keeps\n"
    "                      those with enough evidence over the corpus,\n"
    "                      writes them to Split/discovered-words.txt (a user\n"
    "                      dictionary) and segments with them in a second\n"
    "                      pass\n"
    "  --clean             remove the outputs earlier runs left for\n"
    "                      documents or classes that are gone (only\n"
    "                      Split/<class>/*_cla.txt and class summaries;\n"
    "                      without it they are listed in a warning)\n"
    "  --quiet             print nothing but errors and warnings\n"
    "  --verbose           say which data folder is used\n"
    "\n"
    "Exit status: 0 done, 1 the run failed or a document could not be\n"
    "processed, 2 bad usage.\n";

// Adding a half before the cast rounds to the nearest second, which holds only for values that are
// not negative. Hours appear from 3600 seconds on: 59.6 gives 1:00, 75 gives 1:15 and 3725 gives
// 1:02:05.
std::string FormatDuration(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char buffer[32];
  if (s >= 3600) {
    std::snprintf(buffer, sizeof(buffer), "%ld:%02ld:%02ld", s / 3600,
                  s / 60 % 60, s % 60);
  } else {
    std::snprintf(buffer, sizeof(buffer), "%ld:%02ld", s / 60, s % 60);
  }
  return buffer;
}

// Progress on stderr: on a terminal one line redrawn in place at most ten
// times a second; otherwise a plain line every ten seconds.
class CProgressPrinter {
  using Clock = std::chrono::steady_clock;

 public:
  // Setting last_ to the start means that without a terminal the first plain line comes no sooner
  // than ten seconds into the run, so a short run prints none.
  explicit CProgressPrinter(bool quiet)
      : quiet_(quiet), terminal_(isatty(STDERR_FILENO) == 1),
        start_(Clock::now()), last_(start_) {}

  // Failures and warnings are handled before the quiet test, so --quiet hides neither and the exit
  // status still counts them. The class takes no lock, so reports must arrive one at a time.
  void Update(const BatchProgress& p) {
    // Replaced, not added to: a report must carry the running total, because the value of the last
    // one decides the exit status.
    failures_ = p.failures;
    for (const std::string& w : p.warnings) {
      ClearLine();
      std::fprintf(stderr, "veldra batch: warning: %s\n", w.c_str());
    }
    if (quiet_) return;
    const auto now = Clock::now();
    // Rates and time left are those of the pass under way.
    if (p.pass != pass_) {
      // pass_ begins at 0, so a run whose reports all say pass 0 is timed from construction, and a
      // change of number restarts the clock.
      pass_ = p.pass;
      passStart_ = now;
    }
    const bool finished = p.documentsDone == p.documentsTotal;
    if (terminal_) {
      // A finished pass skips the limit, so the line on a terminal ends at the full count.
      if (now - last_ < std::chrono::milliseconds(100) && !finished) return;
    } else if (now - last_ < std::chrono::seconds(10)) {
      return;
    }
    last_ = now;
    const double elapsed =
        std::chrono::duration<double>(now - passStart_).count();
    // Both divisions are guarded, since the elapsed time is zero at the first report of a new
    // pass. With 50 of 200 documents done in 10 seconds the rate is 5 a second and 30 seconds are
    // left.
    const double rate = elapsed > 0 ? p.documentsDone / elapsed : 0;
    const double left =
        rate > 0 ? (p.documentsTotal - p.documentsDone) / rate : 0;
    char line[200];
    const char* pass = p.pass == 1   ? "pass 1 of 2, gathering words: "
                       : p.pass == 2 ? "pass 2 of 2: "
                                     : "";
    std::snprintf(line, sizeof(line),
                  "%s%u/%u documents, %.1f MB, %.2f MB/s, %s left", pass,
                  p.documentsDone, p.documentsTotal, p.bytesDone / 1e6,
                  elapsed > 0 ? p.bytesDone / 1e6 / elapsed : 0.0,
                  FormatDuration(left).c_str());
    if (terminal_) {
      // The carriage return goes back to the first column and the escape sequence erases the rest
      // of the line, so a shorter text leaves nothing of a longer one behind. No newline follows,
      // and drawn_ records that the cursor still stands on this line.
      std::fprintf(stderr, "\r\033[K%s", line);
      drawn_ = true;
    } else {
      std::fprintf(stderr, "veldra batch: %s\n", line);
    }
    std::fflush(stderr);
  }

  // drawn_ is set only on a terminal, so a log file never receives the escape sequence, and a
  // second call in a row does nothing.
  void ClearLine() {
    if (drawn_) {
      std::fprintf(stderr, "\r\033[K");
      drawn_ = false;
    }
  }

  double Seconds(Clock::time_point now) const {
    return std::chrono::duration<double>(now - start_).count();
  }
  double Elapsed() const { return Seconds(Clock::now()); }
  unsigned failures() const { return failures_; }

 private:
  bool quiet_;
  bool terminal_;
  bool drawn_ = false;
  unsigned failures_ = 0;
  // Members are initialized in the order of declaration, and passStart_ and last_ are both copied
  // from start_, so it must stay above them.
  Clock::time_point start_;
  Clock::time_point passStart_ = start_;
  int pass_ = 0;
  Clock::time_point last_;
};

}  // namespace

// Reads the options and user dictionaries and scans the work directory before it calls RunBatch,
// so bad input ends the command before any document is segmented. A bad user dictionary returns 2
// like bad usage; failures of the data, the scan or the run return 1.
int RunBatchCommand(int argc, char** argv) {
  BatchOptions options;
  options.jobs = CoreCount();
  options.detectEncoding = true;
  options.utf8WhenAllUtf8 = true;
  int stages = kCommandLineStages;
  std::string dataFlag;
  bool keepStopWords = false;
  bool quiet = false;
  bool verbose = false;
  std::vector<std::string> workDirs;
  std::vector<std::string> userDicts;
  // The parser is given the addresses of these locals and fills them in Parse, so values derived
  // from them, such as removeStopWords, are computed only after that call.
  COptionParser parser("batch", kUsage);
  parser.Flag("--keep-stop-words", &keepStopWords);
  parser.Flag("--tags", &options.tagOutput);
  parser.Flag("--clean", &options.removeStaleOutputs);
  parser.Flag("--adapt", &options.adapt);
  parser.Flag("--quiet", &quiet, "-q");
  parser.Flag("--verbose", &verbose, "-v");
  parser.Text("--data", "a folder", &dataFlag);
  parser.Texts("--user-dict", "a file", &userDicts);
  parser.Option("--stages", kStagesWanted, [&](const std::string& v) {
    return ParseStages(v, &stages);
  });
  parser.Int("--jobs", 1, 1024, &options.jobs);
  parser.Option("--encoding", kEncodingsWanted, [&](const std::string& v) {
    return ParseEncoding(v, &options.detectEncoding, &options.encoding);
  });
  parser.Positionals(&workDirs);
  int status = 0;
  if (!parser.Parse(argc, argv, &status)) return status;
  if (workDirs.size() > 1) {
    return parser.UsageError("more than one work directory given");
  }
  if (workDirs.empty() || workDirs[0].empty()) {
    return parser.UsageError("no work directory given");
  }
  const std::string& workDir = workDirs[0];
  options.removeStopWords = !keepStopWords;
  // Only auto detection may choose UTF-8 for the outputs by looking at the documents; with a
  // forced encoding this turns false, whatever was set above.
  options.utf8WhenAllUtf8 = options.detectEncoding;
  std::string error;

  // ParseStages accepts only 0 to kAllStages, so narrowing its int to 16 bits loses nothing.
  options.stageMask = static_cast<uint16_t>(stages);
  const DataDirChoice data = ResolveDataDir(dataFlag);
  options.dataDir = data.dir;
  if (verbose) {
    std::fprintf(stderr, "veldra batch: data folder %s (%s)\n",
                 data.dir.c_str(), data.source.c_str());
  }

  if (!userDicts.empty()) {
    // Checked before the work directory is touched: a bad line stops the
    // run with nothing segmented.
    std::vector<int> tags;
    // ReadUserDictionaries takes the tags of the data folder, so they are read first. A failure
    // here lies in the data, hence status 1 and not 2.
    if (!ReadDataTags(data.dir, &tags, &error)) {
      std::fprintf(stderr, "veldra batch: Data目录加载失败！ %s\n",
                   error.c_str());
      return 1;
    }
    std::vector<std::string> messages;
    if (!ReadUserDictionaries(userDicts,
                              UserDictEncoding(options.detectEncoding,
                                               options.encoding),
                              tags, &options.userWords, &messages)) {
      for (const std::string& m : messages) {
        std::fprintf(stderr, "veldra batch: %s\n", m.c_str());
      }
      return 2;
    }
    if (verbose) {
      std::fprintf(stderr, "veldra batch: %zu user words from %zu file%s\n",
                   options.userWords.size(), userDicts.size(),
                   userDicts.size() == 1 ? "" : "s");
    }
  }

  ScanResult scan;
  if (!ScanWorkDir(workDir, &scan, &error)) {
    std::fprintf(stderr, "veldra batch: %s\n", error.c_str());
    return 1;
  }
  if (!quiet) std::printf("%s\n", scan.status.c_str());
  // Standard output is buffered when it is a file or a pipe, so without the flush this line could
  // appear after the progress and warnings on stderr.
  std::fflush(stdout);
  if (scan.classCount == 0) {
    std::fprintf(stderr,
                 "veldra batch: no class folders in %s (every sub-folder of "
                 "the work directory is a class)\n",
                 scan.workDir.c_str());
    return 1;
  }
  if (scan.docTotal == 0) {
    std::fprintf(stderr,
                 "veldra batch: no .txt documents in the class folders of "
                 "%s; nothing written\n",
                 scan.workDir.c_str());
    return 1;
  }
  if (verbose) {
    std::fprintf(stderr, "veldra batch: %d segmenter%s\n", options.jobs,
                 options.jobs == 1 ? "" : "s in parallel");
  }

  // An interrupted run leaves no temporary files: one for each segmenter's
  // output and one for the summary are open at most.
  InstallTempFileCleanup(static_cast<size_t>(options.jobs) + 2);
  CProgressPrinter printer(quiet);
  BatchProgress last;
  const BatchOutcome outcome = RunBatch(
      scan, options,
      [&](const BatchProgress& p) {
        printer.Update(p);
        last = p;
      },
      &error);
  printer.ClearLine();
  // Without a default case, compilers that check switches over an enum can point out a value added
  // to BatchOutcome and not handled here.
  switch (outcome) {
    case BatchOutcome::NothingToDo:
      std::fprintf(stderr, "veldra batch: nothing to do\n");
      return 1;
    case BatchOutcome::DataLoadFailed:
      std::fprintf(stderr, "veldra batch: Data目录加载失败！ %s\n",
                   error.c_str());
      return 1;
    case BatchOutcome::NoOutputFolder:
      std::fprintf(stderr, "veldra batch: no output folder: %s\n",
                   error.c_str());
      return 1;
    case BatchOutcome::NoWordList:
      std::fprintf(stderr, "veldra batch: no word list: %s\n", error.c_str());
      return 1;
    case BatchOutcome::Done:
      break;
  }
  // Counted from the printer's construction, so with --adapt the speed below is figured over the
  // time of both passes. 25,000,000 bytes in 10 seconds print as 2.50 MB/s.
  const double seconds = printer.Elapsed();
  if (!quiet) {
    std::printf("分词完成！\n");
    std::printf(
        "%u documents, %" PRIu64 " bytes in %.2f s (%.2f MB/s); output in %s\n",
        last.documentsDone, last.bytesDone, seconds,
        seconds > 0 ? last.bytesDone / 1e6 / seconds : 0.0,
        scan.outputDir.c_str());
  }
  if (!quiet && options.adapt) {
    // The folder and the file name are printed with nothing between them, so outputDir has to end
    // with a slash.
    std::printf("%u words discovered, in %s%s\n", last.discoveredWords,
                scan.outputDir.c_str(), kDiscoveredWordsFile);
  }
  if (!quiet && last.staleRemoved > 0) {
    std::printf("removed %u output%s left from earlier runs\n",
                last.staleRemoved, last.staleRemoved == 1 ? "" : "s");
  }
  // A failed file does not undo a run that is Done: the summary above is still printed, but this
  // message and status 1 follow even with --quiet.
  if (printer.failures() > 0) {
    std::fprintf(stderr,
                 "veldra batch: %u file%s could not be read or written (see "
                 "the warnings above)\n",
                 printer.failures(), printer.failures() == 1 ? "" : "s");
    return 1;
  }
  // RunSubcommand flushes and checks standard output afterwards, and turns this 0 into 1 if a
  // write failed.
  return 0;
}

}  // namespace veldra
