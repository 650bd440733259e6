// veldra: the command line. A thin dispatcher over the subcommands.
#include <cstdio>
#include <cstring>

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
    if (std::strcmp(name, c.name) == 0) return c.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "veldra: unknown command '%s'\n\n", name);
  PrintUsage(stderr);
  return 2;
}
