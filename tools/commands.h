// Subcommands of the `veldra` command line that live in tools/: the
// dictionary tools and the trainer. Each takes its own arguments (argv[0] is
// the subcommand's name) and returns the process exit code.
#ifndef VELDRA_TOOLS_COMMANDS_H_
#define VELDRA_TOOLS_COMMANDS_H_

namespace veldra {

int RunDictCommand(int argc, char** argv);
int RunTrainCommand(int argc, char** argv);

}  // namespace veldra

#endif  // VELDRA_TOOLS_COMMANDS_H_
