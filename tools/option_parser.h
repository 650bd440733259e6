// The command line of a `veldra` subcommand. A command declares its options
// once and Parse reads its arguments against them:
//   - flags ("--tags"; a short name such as "-q" may stand for one),
//   - options with a value ("--data DIR" or "--data=DIR"), checked as they
//     are read; an empty value is refused, and the last one given counts
//     unless the command collects every one (Texts),
//   - positional arguments, in order; "-" and "" are arguments, and so is
//     everything after "--",
//   - "-h" and "--help", which print the command's help on standard output.
// Every usage error has one form: "veldra COMMAND: MESSAGE" and a line that
// points to --help, on standard error, for exit status 2. The messages name
// the option: "unknown option '--x'", "option --tags takes no value",
// "option --data needs a folder", "option --jobs needs a number from 1 to
// 1024, not '0'".
//
// It lives with the tools because that is the lowest layer every subcommand
// reaches: `veldra dict` and `veldra train` here, `veldra batch` and
// `veldra segment` in app/cli (the command line links the tools).
//
// Thread-safety: a parser belongs to one thread; the number parsers are
// stateless.
#ifndef VELDRA_TOOLS_OPTION_PARSER_H_
#define VELDRA_TOOLS_OPTION_PARSER_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veldra {

// A whole number within [low, high]: decimal digits, or "0x" and hexadecimal
// digits, and nothing else (no sign, no white space, no trailing text).
bool ParseInt(std::string_view text, int low, int high, int* value);

// A decimal number within [low, high]: digits with at most one point
// ("2", "0.5", ".5", "2."), and nothing else (no sign, exponent or space).
bool ParseReal(std::string_view text, double low, double high, double* value);

class COptionParser {
 public:
  // Takes a value into the command's variables; false refuses it.
  using Accept = std::function<bool(const std::string& value)>;

  // `command` names the subcommand in messages ("batch"); `help` is its
  // --help text.
  COptionParser(std::string command, const char* help);

  // A flag: *on becomes true when it is given.
  void Flag(std::string name, bool* on, std::string shortName = {});
  // An option with a value that `accept` checks. `wants` says what it
  // takes, for the messages: "a folder", "auto, gbk or utf-8".
  void Option(std::string name, std::string wants, Accept accept);
  // Any non-empty value, into *value.
  void Text(std::string name, std::string wants, std::string* value);
  // Any non-empty value, each one given appended to *values.
  void Texts(std::string name, std::string wants,
             std::vector<std::string>* values);
  // A whole number within [low, high] (ParseInt).
  void Int(std::string name, int low, int high, int* value);
  // A decimal number within [low, high] (ParseReal).
  void Real(std::string name, double low, double high, double* value);
  // Where positional arguments go; without it, any is a usage error.
  void Positionals(std::vector<std::string>* arguments);

  // Reads argv[1 .. argc-1] (argv[0] is the subcommand's name). True when
  // the command is to run; false when it is done, with *status its exit
  // status: 0 after printing the help, 2 after a usage error.
  bool Parse(int argc, char** argv, int* status);

  // Prints a usage error of the command in the common form; returns 2.
  int UsageError(const std::string& message) const;

 private:
  struct Spec {
    std::string name;
    std::string shortName;
    bool takesValue = false;
    bool* flag = nullptr;
    std::string wants;
    Accept accept;
  };

  const Spec* Find(std::string_view name) const;

  std::string command_;
  const char* help_;
  std::vector<Spec> specs_;
  std::vector<std::string>* positionals_ = nullptr;
};

}  // namespace veldra

#endif  // VELDRA_TOOLS_OPTION_PARSER_H_
