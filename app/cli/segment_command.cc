// veldra segment [FILE...]: the segmenter as a line filter. Every input line
// gives exactly one output line: its words separated by single spaces, so
// that joining them gives back the line without its white space.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/commands.h"
#include "app/cli/options.h"
#include "app/candidate_table.h"
#include "app/data_dir.h"
#include "app/discovered_words.h"
#include "app/line_discovery.h"
#include "app/line_segmenter.h"
#include "app/ordered_lines.h"
#include "app/segmenter_pool.h"
#include "app/user_dict_files.h"
#include "app/utf16_input.h"
#include "engine/facade/render_tag.h"
#include "engine/facade/model.h"
#include "engine/text/encoding.h"
#include "engine/text/tag_handle.h"
#include "tools/option_parser.h"

namespace veldra {

namespace {

constexpr char kUsage[] =
    "Usage: veldra segment [options] [FILE...]\n"
    "\n"
    "Segments the lines of the FILEs (or of standard input; '-' is standard\n"
    "input too) and writes one line per input line: the words separated by\n"
    "single spaces. Punctuation, numbers and Latin words are words too;\n"
    "only white space disappears.\n"
    "\n"
    "Options:\n"
    "  --tags              write word/tag with the rendered tag (nr as nh...)\n"
    "  --internal-tags     write word/tag with the segmenter's own tag names\n"
    "  --stages MASK       1 tagging, 2 place names, 4 person names,\n"
    "                      8 transliterated names, 16 unknown ordinary\n"
    "                      words, 32 the trained part-of-speech tagger,\n"
    "                      64 the joint decision of both word models,\n"
    "                      128 the trained path scorer in its place\n"
    "                      (default 255; 7 is the seed pipeline)\n"
    "  --data DIR          data folder (default: $VELDRA_DATA, else ./data\n"
    "                      when it holds the data files, else the program's\n"
    "                      own: ../share/veldra from the program)\n"
    "  --encoding ENC      auto (default): each input is read as UTF-8 when\n"
    "                      it begins with a byte order mark or its first\n"
    "                      line with non-ASCII bytes is valid UTF-8, else as\n"
    "                      GBK (GB18030), and written back in the same\n"
    "                      encoding; a later line in the other encoding is\n"
    "                      read and answered in that one, with a warning;\n"
    "                      gbk (or gb18030) or utf-8: input and output in\n"
    "                      it. UTF-16 with a byte order mark is always\n"
    "                      read, and answered in UTF-8\n"
    "  --jobs N            lines segmented in parallel (default: the number\n"
    "                      of cores); the output does not depend on it\n"
    "  --user-dict FILE    add the words of FILE (one a line: word\n"
    "                      [frequency [tag]]; UTF-8, GBK with --encoding gbk)\n"
    "                      to the dictionary; may be given more than once\n"
    "  --adapt             learn the input's own words first: a first pass\n"
    "                      over the FILEs (each line a document) gathers the\n"
    "                      words the segmenter proposes and keeps those with\n"
    "                      enough evidence over all of them; the second pass\n"
    "                      segments with them as user words. Needs FILEs\n"
    "                      (standard input cannot be read twice)\n"
    "  --discovered-words FILE\n"
    "                      with --adapt, write the words kept to FILE as a\n"
    "                      user dictionary (UTF-8, GBK with --encoding gbk)\n"
    "  --verbose           say which data folder is used, and how many\n"
    "                      sentences the segmenter did not give back whole\n";

enum class TagStyle { None, Rendered, Internal };

// The segmenter's own name of a tag: the letters of the handle; a class
// word's negative handle is named after its class's tag (-0x6D00 is m).
std::string InternalTagName(int tag) {
  return TagName(tag < 0 ? -tag : tag);
}

void WriteLine(const std::vector<LineWord>& words, TagStyle style,
               std::string* out) {
  out->clear();
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out->push_back(' ');
    *out += words[i].text;
    if (style == TagStyle::Rendered) {
      char tag[3];
      RenderTag(tag, words[i].tag);
      out->push_back('/');
      *out += tag;
    } else if (style == TagStyle::Internal) {
      out->push_back('/');
      *out += InternalTagName(words[i].tag);
    }
  }
}

bool HasNonAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// Decides the encoding of one input as its lines are read. With `detect`,
// a byte order mark at the start (which it takes off the line), or else the
// first line holding non-ASCII bytes, decides (lines before it read the
// same in either), so the filter still streams line by line. A later line
// written in the other encoding (LineEncoding) is read in that one, and
// answered in it; under a forced encoding it is read as forced. Either way
// Finish names the first such line.
class EncodingDecision {
 public:
  EncodingDecision(bool detect, TextEncoding given, const char* name,
                   bool verbose)
      : detect_(detect), decided_(!detect),
        encoding_(detect ? TextEncoding::Gbk : given), name_(name),
        verbose_(verbose) {}

  // The encoding of *line (the next line of the input).
  TextEncoding Next(std::string_view* line) {
    ++lineNumber_;
    if (!decided_) {
      const size_t bom = lineNumber_ == 1 ? Utf8BomLength(*line) : 0;
      if (bom > 0) {
        line->remove_prefix(bom);
        Decide(TextEncoding::Utf8);
      } else if (HasNonAscii(*line)) {
        Decide(DetectTextEncoding(*line));
      }
    }
    if (!decided_ || !HasNonAscii(*line)) return encoding_;
    ++nonAsciiLines_;
    if (!detect_ && encoding_ == TextEncoding::Utf8) {
      const Utf8Misfit misfit = CountUtf8Misfit(*line);
      nonAsciiBytes_ += misfit.nonAsciiBytes;
      invalidBytes_ += misfit.invalidBytes;
      // Valid UTF-8: LineEncoding below would answer UTF-8, so it fits.
      if (misfit.invalidBytes == 0) return encoding_;
    }
    const TextEncoding fits = LineEncoding(*line, encoding_);
    const bool misfit =
        fits != encoding_ ||
        (!detect_ && encoding_ == TextEncoding::Utf8 && !IsValidUtf8(*line));
    if (!misfit) return encoding_;
    if (misfits_++ == 0) firstMisfit_ = lineNumber_;
    return detect_ ? fits : encoding_;
  }

  // Says which lines did not read in the input's encoding, at the end of
  // the input. False when UTF-8 was forced and most non-ASCII bytes are not
  // UTF-8: the output of the input is no segmentation.
  bool Finish() const {
    if (misfits_ == 0) return true;
    const char* usual = EncodingName(encoding_);
    const char* other = EncodingName(encoding_ == TextEncoding::Utf8
                                         ? TextEncoding::Gbk
                                         : TextEncoding::Utf8);
    const std::string lines =
        std::to_string(misfits_) + (misfits_ == 1 ? " line" : " lines") +
        " (the first here) of " + std::to_string(nonAsciiLines_) +
        " with non-ASCII bytes";
    if (detect_) {
      std::fprintf(stderr,
                   "veldra segment: warning: %s:%zu: %s %s written in %s, "
                   "not %s like the input; read and answered in %s\n",
                   name_, firstMisfit_, lines.c_str(),
                   misfits_ == 1 ? "is" : "are", other, usual, other);
      return true;
    }
    // Forced UTF-8 passes the bytes of the other lines through unsegmented:
    // when that is most of the input's non-ASCII bytes, its output is no
    // output.
    const bool one = misfits_ == 1;
    const bool utf8 = encoding_ == TextEncoding::Utf8;
    const bool most = utf8 && 2 * invalidBytes_ > nonAsciiBytes_;
    std::fprintf(stderr,
                 "veldra segment: %s%s:%zu: %s %s, but --encoding %s has %s "
                 "read as %s; %s %s\n",
                 most ? "" : "warning: ", name_, firstMisfit_, lines.c_str(),
                 utf8 ? (one ? "is not UTF-8" : "are not UTF-8")
                      : (one ? "reads as UTF-8" : "read as UTF-8"),
                 utf8 ? "utf-8" : "gbk", one ? "it" : "them", usual,
                 one ? "its" : "their",
                 utf8 ? "bytes pass through unsegmented"
                      : "words may come out garbled");
    return !most;
  }

 private:
  static const char* EncodingName(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? "UTF-8" : "GBK";
  }

  void Decide(TextEncoding encoding) {
    encoding_ = encoding;
    decided_ = true;
    if (verbose_) {
      std::fprintf(stderr, "veldra segment: %s read as %s\n", name_,
                   EncodingName(encoding));
    }
  }

  bool detect_;
  bool decided_;
  TextEncoding encoding_;
  const char* name_;
  bool verbose_;
  size_t lineNumber_ = 0;
  size_t nonAsciiLines_ = 0;
  size_t misfits_ = 0;
  size_t firstMisfit_ = 0;
  size_t nonAsciiBytes_ = 0;  // under forced UTF-8
  size_t invalidBytes_ = 0;
};

// The first pass of --adapt: gathers the words of every line of `files`,
// writes them to `listPath` (when given) and replaces *model with a model
// holding them. Progress goes to a terminal's stderr, or with `verbose`.
bool Adapt(const std::vector<std::string>& files, int jobs, bool detect,
           TextEncoding encoding, const std::string& listPath,
           uint16_t stages, bool verbose, ModelPtr* model) {
  CSegmenterPool pool(*model, stages);
  CCandidateTable table;
  const bool terminal = isatty(STDERR_FILENO) == 1;
  std::string error;
  const bool read = GatherLineFiles(
      &pool, jobs, files, detect, encoding, &table,
      [&](const LineDiscoveryProgress& p) {
        if (terminal && p.lines % 1024 == 0) {
          std::fprintf(stderr,
                       "\r\033[Kveldra segment: pass 1 of 2, gathering "
                       "words: %llu lines, %.1f MB",
                       static_cast<unsigned long long>(p.lines),
                       p.bytes / 1e6);
        }
      },
      &error);
  if (terminal) std::fprintf(stderr, "\r\033[K");
  if (!read) {
    std::fprintf(stderr, "veldra segment: %s\n", error.c_str());
    return false;
  }
  const std::vector<DiscoveredWord> words =
      table.Select(**model, DiscoverySettings());
  if (!listPath.empty()) {
    const TextEncoding listEncoding =
        detect ? TextEncoding::Utf8 : encoding;
    if (!WriteDiscoveredWords(listPath, words, table.documents(),
                              listEncoding, &error)) {
      std::fprintf(stderr, "veldra segment: %s\n", error.c_str());
      return false;
    }
  }
  if (verbose || terminal) {
    std::fprintf(stderr,
                 "veldra segment: %zu words discovered in %llu lines; pass 2 "
                 "of 2 segments with them\n",
                 words.size(),
                 static_cast<unsigned long long>(table.documents()));
  }
  *model = CModel::WithUserWords(*model, AsUserWords(words));
  return true;
}

}  // namespace

int RunSegmentCommand(int argc, char** argv) {
  int stages = kCommandLineStages;
  TextEncoding encoding = TextEncoding::Gbk;
  bool detect = true;
  std::string dataFlag;
  bool verbose = false;
  int jobs = CoreCount();
  std::vector<std::string> files;
  std::vector<std::string> userDicts;
  bool tags = false;
  bool internalTags = false;
  bool adapt = false;
  std::string discoveredPath;
  COptionParser parser("segment", kUsage);
  parser.Flag("--adapt", &adapt);
  parser.Text("--discovered-words", "a file", &discoveredPath);
  parser.Flag("--tags", &tags);
  parser.Flag("--internal-tags", &internalTags);
  parser.Flag("--verbose", &verbose, "-v");
  parser.Text("--data", "a folder", &dataFlag);
  parser.Texts("--user-dict", "a file", &userDicts);
  parser.Int("--jobs", 1, 1024, &jobs);
  parser.Option("--stages", kStagesWanted, [&](const std::string& v) {
    return ParseStages(v, &stages);
  });
  parser.Option("--encoding", kEncodingsWanted, [&](const std::string& v) {
    return ParseEncoding(v, &detect, &encoding);
  });
  parser.Positionals(&files);
  int usageStatus = 0;
  if (!parser.Parse(argc, argv, &usageStatus)) return usageStatus;
  if (tags && internalTags) {
    return parser.UsageError(
        "--tags and --internal-tags exclude each other; give one");
  }
  const TagStyle style = internalTags ? TagStyle::Internal
                         : tags       ? TagStyle::Rendered
                                      : TagStyle::None;
  if (files.empty()) files.push_back("-");
  if (adapt) {
    for (const std::string& file : files) {
      if (file == "-") {
        return parser.UsageError(
            "--adapt reads its inputs twice: give them as files, not as "
            "standard input");
      }
    }
  } else if (!discoveredPath.empty()) {
    return parser.UsageError("--discovered-words needs --adapt");
  }

  const DataDirChoice data = ResolveDataDir(dataFlag);
  if (verbose) {
    std::fprintf(stderr, "veldra segment: data folder %s (%s)\n",
                 data.dir.c_str(), data.source.c_str());
  }
  ModelOrError loaded = CModel::Load(data.dir);
  if (!loaded) {
    std::fprintf(stderr, "veldra segment: Data目录加载失败！ %s\n",
                 loaded.error.c_str());
    return 1;
  }
  ModelPtr model = std::move(loaded.model);
  if (!userDicts.empty()) {
    std::vector<DictWord> userWords;
    std::vector<std::string> messages;
    if (!ReadUserDictionaries(userDicts, UserDictEncoding(detect, encoding),
                              model->partOfSpeechTags(), &userWords,
                              &messages)) {
      for (const std::string& m : messages) {
        std::fprintf(stderr, "veldra segment: %s\n", m.c_str());
      }
      return 2;
    }
    model = CModel::WithUserWords(model, userWords);
    if (verbose) {
      std::fprintf(stderr, "veldra segment: %zu user words from %zu file%s\n",
                   userWords.size(), userDicts.size(),
                   userDicts.size() == 1 ? "" : "s");
    }
  }
  // Missing role files: a warning when a stage asked for needs them, a note
  // with --verbose otherwise.
  for (const std::string& note : model->MissingModelFiles(stages)) {
    std::fprintf(stderr, "veldra segment: warning: %s\n", note.c_str());
  }
  if (verbose) {
    const uint16_t others =
        (STAGE_PERSON | STAGE_PLACE | STAGE_TRANSLIT) & ~stages;
    for (const std::string& note : model->MissingModelFiles(others)) {
      std::fprintf(stderr, "veldra segment: %s\n", note.c_str());
    }
  }
  if (adapt && !Adapt(files, jobs, detect, encoding, discoveredPath,
                      static_cast<uint16_t>(stages), verbose, &model)) {
    return 1;
  }
  // One segmenter per worker, all reading the model loaded above.
  CSegmenterPool pool(model, static_cast<uint16_t>(stages));
  std::atomic<std::size_t> mismatches{0};

  // Each line is flushed when the output is a terminal or a pipe, so the
  // filter works as a streaming mapper; a file gets full buffering.
  struct stat st;
  const bool flushEachLine =
      isatty(STDOUT_FILENO) == 1 ||
      (fstat(STDOUT_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) ||
                                          S_ISSOCK(st.st_mode)));
  COrderedLines filter(
      &pool, jobs,
      [&](CSegmenterPool::Worker& worker, std::string_view line, int encoding,
          std::string* out) {
        CLineSegmenter& lines = *worker.lines;
        const std::size_t before = lines.mismatches();
        lines.set_encoding(static_cast<TextEncoding>(encoding));
        lines.SegmentLine(line, &worker.words);
        WriteLine(worker.words, style, out);
        mismatches += lines.mismatches() - before;
      },
      stdout, flushEachLine);
  // Every input decides its own encoding, on the reading side, in order.
  // A read error is reported there and the next input follows; after a
  // write error nothing more can reach the output.
  // UTF-16 (found by its byte order mark) is read as UTF-8 and answered in
  // UTF-8, whatever --encoding says: neither of the others can begin so.
  auto feed = [&](std::FILE* in, const char* name) {
    CUtf16Input input(in);
    const bool utf16 = input.order() != Utf16Order::None;
    if (utf16 && verbose) {
      std::fprintf(stderr, "veldra segment: %s read as UTF-16%s\n", name,
                   input.order() == Utf16Order::LittleEndian ? "LE" : "BE");
    }
    EncodingDecision decision(detect && !utf16,
                              utf16 ? TextEncoding::Utf8 : encoding, name,
                              verbose);
    const bool read =
        filter.Feed(input.stream(), name, [&](std::string_view* line) {
          return static_cast<int>(decision.Next(line));
        });
    if (input.replaced() > 0) {
      std::fprintf(stderr,
                   "veldra segment: warning: %s: %zu UTF-16 unit%s that "
                   "%s no character%s (unpaired surrogates) read as U+FFFD\n",
                   name, input.replaced(), input.replaced() == 1 ? "" : "s",
                   input.replaced() == 1 ? "is" : "are",
                   input.replaced() == 1 ? "" : "s");
    }
    return decision.Finish() && read;
  };
  int status = 0;
  for (const std::string& file : files) {
    bool read = true;
    if (file == "-") {
      read = feed(stdin, "standard input");
    } else {
      std::FILE* in = std::fopen(file.c_str(), "rb");
      if (in == nullptr) {
        std::fprintf(stderr, "veldra segment: %s: cannot open: %s\n",
                     file.c_str(), std::strerror(errno));
        status = 1;
        continue;
      }
      read = feed(in, file.c_str());
      std::fclose(in);
    }
    if (!read) status = 1;
    if (filter.writeFailed()) break;
  }
  const bool writeFailed = !filter.Finish();
  errno = 0;
  if (writeFailed || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    // The cause: that of the writer's failed write, or of the last flush.
    const int cause = filter.writeError() != 0 ? filter.writeError()
                      : errno != 0             ? errno
                                               : EIO;
    std::fprintf(stderr, "veldra segment: cannot write the output: %s\n",
                 std::strerror(cause));
    status = 1;
  }
  if (verbose && mismatches > 0) {
    std::fprintf(stderr,
                 "veldra segment: %zu sentence%s did not come back whole from "
                 "the segmenter and were segmented again in halves\n",
                 mismatches.load(), mismatches == 1 ? "" : "s");
  }
  return status;
}

}  // namespace veldra
