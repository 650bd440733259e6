// `veldra dict`: dumps .dct and .ctx data files as text and builds them back.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/lexicon/file_bytes.h"
#include "tools/commands.h"
#include "tools/dict_text.h"
#include "tools/option_parser.h"

namespace veldra {

namespace {

const char kUsage[] =
    "Usage: veldra dict dump [--encoding utf-8|gbk] FILE\n"
    "       veldra dict build [--encoding utf-8|gbk] TEXT OUT\n"
    "\n"
    "dump   prints a .dct dictionary (one 'word<TAB>tag<TAB>frequency' line\n"
    "       per entry, in file order) or .ctx context statistics (tag table,\n"
    "       totals and non-zero counts) on standard output.\n"
    "build  writes the .dct or .ctx file OUT from such text; the first line\n"
    "       of the text, or else the name of OUT, tells which. TEXT may be\n"
    "       '-' for standard input. Entries are sorted into lookup order.\n"
    "\n"
    "Options:\n"
    "  --encoding E   encoding of the text side, utf-8 (default) or gbk\n"
    "  -h, --help     show this help\n";

// TEXT of `build`: a file, or standard input for "-".
bool ReadText(const std::string& path, std::string* text, std::string* error) {
  // Only the exact name "-" means standard input; a file of that name can still be given as "./-".
  if (path != "-") return ReadFileBytes(path, text, error);
  if (!ReadStreamBytes(stdin, text, error)) {
    *error = "standard input: " + *error;
    return false;
  }
  return true;
}

// A failed run exits with 1. Wrong arguments go through parser.UsageError instead, which supplies
// its own status.
int Fail(const std::string& message) {
  std::fprintf(stderr, "veldra dict: %s\n", message.c_str());
  return 1;
}

}  // namespace

// The first positional selects the action and the rest are its operands. A dump is built
// completely in memory before anything is printed, so a file that cannot be dumped leaves standard
// output empty.
int RunDictCommand(int argc, char** argv) {
  std::vector<std::string> positional;
  TextEncoding encoding = TextEncoding::Utf8;
  COptionParser parser("dict", kUsage);
  // The callback writes to the local `encoding` by reference, so UTF-8 stays in force unless the
  // option is given.
  parser.Option("--encoding", "utf-8 or gbk", [&](const std::string& v) {
    return ParseTextEncoding(v, &encoding);
  });
  parser.Positionals(&positional);
  int status = 0;
  // When Parse returns false the run ends here with the status it has set.
  if (!parser.Parse(argc, argv, &status)) return status;
  if (positional.empty()) return parser.UsageError("missing dump or build");
  const std::string& action = positional[0];
  std::string error;
  if (action == "dump") {
    // The action itself is positional[0], so one FILE makes a count of two.
    if (positional.size() != 2) {
      return parser.UsageError("dump takes one FILE");
    }
    std::string text;
    if (!DumpDataFile(positional[1], encoding, &text, &error)) {
      return Fail(error);
    }
    // fwrite may only fill the stdio buffer. Without the flush, a full disk or closed pipe could
    // go unnoticed and the command would still return 0.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
      return Fail("cannot write to standard output");
    }
    return 0;
  }
  if (action == "build") {
    if (positional.size() != 3) {
      return parser.UsageError("build takes TEXT and OUT");
    }
    std::string text;
    if (!ReadText(positional[1], &text, &error)) return Fail(error);
    if (!BuildDataFile(text, positional[2], encoding, &error)) {
      // Faults in the text are reported as TEXT: line N: ...
      if (error.rfind("line ", 0) == 0 || error.rfind("the text", 0) == 0) {
        error = positional[1] + ": " + error;
      }
      return Fail(error);
    }
    return 0;
  }
  return parser.UsageError("unknown action '" + action +
                           "'; use dump or build");
}

}  // namespace veldra
