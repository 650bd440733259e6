// veldra segment [FILE...]: the segmenter as a line filter. Every input line
// gives exactly one output line: its words separated by single spaces, so
// that joining them gives back the line without its white space.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/commands.h"
#include "app/cli/options.h"
#include "app/data_dir.h"
#include "app/line_segmenter.h"
#include "app/user_dict_files.h"
#include "engine/facade/render_tag.h"
#include "engine/facade/word_segment.h"
#include "engine/text/tag_handle.h"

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
    "                      8 transliterated names (default 7)\n"
    "  --data DIR          data folder (default: $VELDRA_DATA, else ./data\n"
    "                      when it holds the data files, else the installed\n"
    "                      data (../share/veldra from the program), else the\n"
    "                      data built with the program)\n"
    "  --encoding ENC      auto (default): each input is read as UTF-8 when\n"
    "                      it begins with a byte order mark or its first\n"
    "                      line with non-ASCII bytes is valid UTF-8, else as\n"
    "                      GBK, and written back in the same encoding; gbk\n"
    "                      or utf-8: input and output in it\n"
    "  --user-dict FILE    add the words of FILE (one a line: word\n"
    "                      [frequency [tag]]; UTF-8, GBK with --encoding gbk)\n"
    "                      to the dictionary; may be given more than once\n"
    "  --verbose           say which data folder is used, and how many\n"
    "                      sentences the segmenter did not give back whole\n";

enum class TagStyle { None, Rendered, Internal };

int Usage(const std::string& error) {
  std::fprintf(stderr,
               "veldra segment: %s\nRun 'veldra segment --help' for the "
               "options.\n",
               error.c_str());
  return 2;
}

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
  out->push_back('\n');
}

bool HasNonAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

enum class StreamOutcome { Done, ReadFailed, WriteFailed };

// Streams one input through the segmenter. A read error is reported here;
// a write error is left to the caller, which stops there. With `detect`, a byte order mark at the start, or else the first line
// holding non-ASCII bytes, decides the input's encoding (lines before it
// read the same in either), so the filter still streams line by line.
StreamOutcome SegmentStream(std::FILE* in, const char* name,
                            CLineSegmenter* lines, TagStyle style,
                            bool flushEachLine, bool detect, bool verbose) {
  bool decided = !detect;
  bool firstLine = true;
  if (detect) lines->set_encoding(TextEncoding::Gbk);
  auto decide = [&](TextEncoding encoding) {
    lines->set_encoding(encoding);
    decided = true;
    if (verbose) {
      std::fprintf(stderr, "veldra segment: %s read as %s\n", name,
                   encoding == TextEncoding::Utf8 ? "UTF-8" : "GBK");
    }
  };
  char* buffer = nullptr;
  size_t capacity = 0;
  std::vector<LineWord> words;
  std::string out;
  StreamOutcome outcome = StreamOutcome::Done;
  for (;;) {
    errno = 0;
    const ssize_t n = getline(&buffer, &capacity, in);
    if (n < 0) {
      if (std::ferror(in)) {
        std::fprintf(stderr, "veldra segment: cannot read %s: %s\n", name,
                     std::strerror(errno));
        outcome = StreamOutcome::ReadFailed;
      }
      break;
    }
    size_t length = static_cast<size_t>(n);
    if (length > 0 && buffer[length - 1] == '\n') --length;
    std::string_view line(buffer, length);
    if (!decided) {
      const size_t bom = firstLine ? Utf8BomLength(line) : 0;
      if (bom > 0) {
        line.remove_prefix(bom);
        decide(TextEncoding::Utf8);
      } else if (HasNonAscii(line)) {
        decide(DetectTextEncoding(line));
      }
    }
    firstLine = false;
    lines->SegmentLine(line, &words);
    WriteLine(words, style, &out);
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() ||
        (flushEachLine && std::fflush(stdout) != 0)) {
      outcome = StreamOutcome::WriteFailed;
      break;
    }
  }
  std::free(buffer);
  return outcome;
}

}  // namespace

int RunSegmentCommand(int argc, char** argv) {
  TagStyle style = TagStyle::None;
  int stages = STAGE_POS_TAG | STAGE_PLACE | STAGE_PERSON;
  TextEncoding encoding = TextEncoding::Gbk;
  bool detect = true;
  std::string dataFlag;
  bool verbose = false;
  std::vector<std::string> files;
  std::vector<std::string> userDicts;
  COptionReader reader(argc, argv);
  std::string error;
  bool optionsEnded = false;
  while (!reader.Done()) {
    const std::string arg = reader.Next();
    std::string value;
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--tags") {
      if (style == TagStyle::None) style = TagStyle::Rendered;
    } else if (arg == "--internal-tags") {
      style = TagStyle::Internal;
    } else if (arg == "--verbose" || arg == "-v") {
      verbose = true;
    } else if (reader.Value(arg, "--data", &dataFlag, &error)) {
      if (!error.empty()) return Usage(error);
      if (dataFlag.empty()) return Usage("option --data needs a folder");
    } else if (reader.Value(arg, "--user-dict", &value, &error)) {
      if (!error.empty()) return Usage(error);
      if (value.empty()) return Usage("option --user-dict needs a file");
      userDicts.push_back(value);
    } else if (reader.Value(arg, "--stages", &value, &error)) {
      if (!error.empty()) return Usage(error);
      if (!ParseInt(value, 0, 15, &stages)) {
        return Usage("option --stages needs a mask from 0 to 15, not '" +
                     value + "'");
      }
    } else if (reader.Value(arg, "--encoding", &value, &error)) {
      if (!error.empty()) return Usage(error);
      if (!ParseEncoding(value, &detect, &encoding)) {
        return Usage(EncodingError(value));
      }
    } else {
      return Usage("unknown option " + arg);
    }
  }
  if (files.empty()) files.push_back("-");

  const DataDirChoice data = ResolveDataDir(dataFlag);
  if (verbose) {
    std::fprintf(stderr, "veldra segment: data folder %s (%s)\n",
                 data.dir.c_str(), data.source.c_str());
  }
  // The segmenter is large (its result arrays alone take over a megabyte),
  // so it lives on the heap rather than on the stack.
  auto segmenter = std::make_unique<CWordSegment>();
  if (!segmenter->LoadResourcesFromDir(data.dir, &error)) {
    std::fprintf(stderr, "veldra segment: Data目录加载失败！ %s\n",
                 error.c_str());
    return 1;
  }
  if (!userDicts.empty()) {
    std::vector<DictWord> userWords;
    std::vector<std::string> messages;
    if (!ReadUserDictionaries(userDicts, UserDictEncoding(detect, encoding),
                              segmenter->partOfSpeechTags(), &userWords,
                              &messages)) {
      for (const std::string& m : messages) {
        std::fprintf(stderr, "veldra segment: %s\n", m.c_str());
      }
      return 2;
    }
    segmenter->AddUserWords(userWords);
    if (verbose) {
      std::fprintf(stderr, "veldra segment: %zu user words from %zu file%s\n",
                   userWords.size(), userDicts.size(),
                   userDicts.size() == 1 ? "" : "s");
    }
  }
  segmenter->stageMask = static_cast<uint16_t>(stages);
  CLineSegmenter lines(segmenter.get(), encoding);

  // Each line is flushed when the output is a terminal or a pipe, so the
  // filter works as a streaming mapper; a file gets full buffering.
  struct stat st;
  const bool flushEachLine =
      isatty(STDOUT_FILENO) == 1 ||
      (fstat(STDOUT_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) ||
                                          S_ISSOCK(st.st_mode)));
  int status = 0;
  bool writeFailed = false;
  for (const std::string& file : files) {
    StreamOutcome outcome;
    if (file == "-") {
      outcome = SegmentStream(stdin, "standard input", &lines, style,
                              flushEachLine, detect, verbose);
    } else {
      std::FILE* in = std::fopen(file.c_str(), "rb");
      if (in == nullptr) {
        std::fprintf(stderr, "veldra segment: cannot open %s: %s\n",
                     file.c_str(), std::strerror(errno));
        status = 1;
        continue;
      }
      outcome = SegmentStream(in, file.c_str(), &lines, style, flushEachLine,
                              detect, verbose);
      std::fclose(in);
    }
    if (outcome != StreamOutcome::Done) status = 1;
    if (outcome == StreamOutcome::WriteFailed) {
      // Nothing more can reach the output.
      writeFailed = true;
      break;
    }
  }
  if (writeFailed || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "veldra segment: cannot write the output: %s\n",
                 std::strerror(errno != 0 ? errno : EIO));
    status = 1;
  }
  if (verbose && lines.mismatches() > 0) {
    std::fprintf(stderr,
                 "veldra segment: %zu sentence%s did not come back whole from "
                 "the segmenter and were segmented again in halves\n",
                 lines.mismatches(), lines.mismatches() == 1 ? "" : "s");
  }
  segmenter->ReleaseResources();
  return status;
}

}  // namespace veldra
