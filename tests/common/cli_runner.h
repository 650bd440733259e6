// Runs the `veldra` command line (VELDRA_BIN) for end-to-end tests: the
// arguments are quoted for the shell, standard input comes from a file and
// standard output and error are captured. Tests that include it are built
// with VELDRA_BIN and VELDRA_SOURCE_DIR (tests/CMakeLists.txt).
#ifndef VELDRA_TESTS_COMMON_CLI_RUNNER_H_
#define VELDRA_TESTS_COMMON_CLI_RUNNER_H_

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/common/temp_dir.h"
#include "tests/common/utf8_literal.h"

namespace veldra::test {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

// Runs `program` with `args` and `input` on standard input; `scratch` is a
// directory for the captured streams.
inline RunResult RunProgram(const std::string& program,
                            const std::vector<std::string>& args,
                            const std::string& input,
                            const std::string& scratch) {
  std::string command = ShellQuote(program);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  const std::string in = scratch + "/stdin";
  std::ofstream(in, std::ios::binary) << input;
  command += " <" + ShellQuote(in) + " >" + ShellQuote(scratch + "/stdout") +
             " 2>" + ShellQuote(scratch + "/stderr");
  RunResult r;
  const int raw = std::system(command.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadBytes(scratch + "/stdout");
  r.err = ReadBytes(scratch + "/stderr");
  return r;
}

// A test that runs veldra with the shipped data, in a scratch directory of
// its own.
class ShippedDataCliTest : public ::testing::Test {
 protected:
  RunResult Run(const std::vector<std::string>& args,
                const std::string& input = "") {
    return RunProgram(VELDRA_BIN, args, input, tmp_.path());
  }
  std::string data() const { return std::string(VELDRA_SOURCE_DIR) + "/data"; }

  TempDir tmp_;
};

}  // namespace veldra::test

#endif  // VELDRA_TESTS_COMMON_CLI_RUNNER_H_
