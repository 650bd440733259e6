// Subcommands of the `veldra` command line that live in app/: the batch run
// and the plain-text filter. Each takes its own arguments (argv[0] is the
// subcommand's name) and returns the process exit code.
#ifndef VELDRA_APP_CLI_COMMANDS_H_
#define VELDRA_APP_CLI_COMMANDS_H_

namespace veldra {

int RunBatchCommand(int argc, char** argv);
int RunSegmentCommand(int argc, char** argv);

}  // namespace veldra

#endif  // VELDRA_APP_CLI_COMMANDS_H_
