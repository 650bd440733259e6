// veldra: the command line. A thin dispatcher over the subcommands; it
// also makes sure that no failure of the output goes unreported, whatever
// the subcommand: a file-size limit makes writes fail instead of killing the
// process, an exception a subcommand lets through ends it with a message and
// exit status 1, and standard output is checked once the subcommand is done.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/cli/commands.h"
#include "app/data_dir.h"
#include "tools/commands.h"

namespace {

struct Subcommand {
  const char* name;
  int (*run)(int, char**);
  const char* summary;
};

const Subcommand kSubcommands[] = {
    {"batch", veldra::RunBatchCommand,
     "segment every document of a work directory into ../Split"},
    {"segment", veldra::RunSegmentCommand,
     "segment text files or standard input line by line"},
    {"dict", veldra::RunDictCommand,
     "dump or build .dct and .ctx data files"},
    {"train", veldra::RunTrainCommand,
     "build every data file from an annotated corpus"},
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: veldra <command> [options]\n\n"
               "Veldra cuts Chinese text into words.\n\nCommands:\n");
  for (const Subcommand& c : kSubcommands) {
    std::fprintf(out, "  %-9s %s\n", c.name, c.summary);
  }
  std::fprintf(out,
               "\nRun 'veldra <command> --help' for the options of a "
               "command;\n'veldra --version' prints the version and the data "
               "folder found.\n");
}

// Runs a subcommand and turns what it lets through into a message.
int RunSubcommand(const Subcommand& c, int argc, char** argv) {
  // A write beyond the file-size limit fails with EFBIG and is reported
  // like any other write error, instead of the signal ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  int status = 1;
  try {
    status = c.run(argc - 1, argv + 1);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veldra %s: %s\n", c.name, e.what());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "veldra %s: failed for an unknown reason\n", c.name);
    return 1;
  }
  if ((std::fflush(stdout) != 0 || std::ferror(stdout) != 0) && status == 0) {
    std::fprintf(stderr, "veldra %s: cannot write to standard output: %s\n",
                 c.name, std::strerror(errno));
    status = 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  const char* name = argv[1];
  if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0 ||
      std::strcmp(name, "help") == 0) {
    PrintUsage(stdout);
    return 0;
  }
  if (std::strcmp(name, "--version") == 0) {
    const veldra::DataDirChoice data = veldra::ResolveDataDir("");
    std::printf("veldra %s\ndata: %s (%s)\n", VELDRA_VERSION, data.dir.c_str(),
                data.source.c_str());
    return 0;
  }
  for (const Subcommand& c : kSubcommands) {
    if (std::strcmp(name, c.name) == 0) return RunSubcommand(c, argc, argv);
  }
  std::fprintf(stderr, "veldra: unknown command '%s'\n\n", name);
  PrintUsage(stderr);
  return 2;
}
