// Small helpers shared by the subcommands of app/cli: reading options that
// take a value ("--data DIR" or "--data=DIR") and the common value types.
// Stateless; thread-safe.
#ifndef VELDRA_APP_CLI_OPTIONS_H_
#define VELDRA_APP_CLI_OPTIONS_H_

#include <string>

#include "app/batch.h"
#include "app/stages.h"
#include "engine/facade/word_segment.h"

namespace veldra {

// Steps through argv[1 .. argc-1] of a subcommand.
class COptionReader {
 public:
  COptionReader(int argc, char** argv) : argc_(argc), argv_(argv) {}

  bool Done() const { return index_ >= argc_; }
  // The current argument; moves past it.
  std::string Next() { return argv_[index_++]; }
  // True when `arg` is the option `name`, alone or as name=value. The value
  // comes from "=value" or from the next argument; *error is set when it is
  // missing.
  bool Value(const std::string& arg, const std::string& name,
             std::string* value, std::string* error);

 private:
  int argc_;
  char** argv_;
  int index_ = 1;
};

// The --encoding option: "auto" (*detect true) or an encoding that
// ParseTextEncoding knows (*detect false).
bool ParseEncoding(const std::string& text, bool* detect,
                   TextEncoding* encoding);
// The message for a value ParseEncoding refuses.
std::string EncodingError(const std::string& text);
// The encoding of user dictionaries: GBK when --encoding gbk is given,
// UTF-8 otherwise.
TextEncoding UserDictEncoding(bool detect, TextEncoding encoding);
// A --stages value: a mask of the STAGE_ bits (0 .. 31). On failure *error
// says what is wrong.
bool ParseStages(const std::string& text, int* stages, std::string* error);
// A whole decimal (or 0x hexadecimal) number within [low, high].
bool ParseInt(const std::string& text, int low, int high, int* value);

// The number of cores this process may run on: the default of --jobs.
int CoreCount();

}  // namespace veldra

#endif  // VELDRA_APP_CLI_OPTIONS_H_
