// Small helpers shared by the subcommands of app/cli: the values of their
// common options (read with COptionParser, tools/option_parser.h).
// Stateless; thread-safe.
#ifndef VELDRA_APP_CLI_OPTIONS_H_
#define VELDRA_APP_CLI_OPTIONS_H_

#include <string>

#include "app/batch.h"
#include "app/stages.h"
#include "engine/facade/model.h"

namespace veldra {

// The --encoding option: "auto" (*detect true) or an encoding that
// ParseTextEncoding knows (*detect false).
bool ParseEncoding(const std::string& text, bool* detect,
                   TextEncoding* encoding);
// What --encoding takes, for the messages.
inline constexpr char kEncodingsWanted[] = "auto, gbk, gb18030 or utf-8";
// The encoding of user dictionaries: GBK when --encoding gbk is given,
// UTF-8 otherwise.
TextEncoding UserDictEncoding(bool detect, TextEncoding encoding);
// A --stages value: a mask of the STAGE_ bits (0 .. kAllStages), as a whole number
// (ParseInt).
bool ParseStages(const std::string& text, int* stages);
// What --stages takes, for the messages.
inline constexpr char kStagesWanted[] = "a mask from 0 to 255";

// The number of cores this process may run on: the default of --jobs.
int CoreCount();

}  // namespace veldra

#endif  // VELDRA_APP_CLI_OPTIONS_H_
