// `veldra segment` keeps its memory bounded whatever the input: a line of
// several megabytes without a break, and a stream of zero bytes on two
// workers, take about as much as one short line (peak resident size of the
// child from wait4).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/app/test_data.h"

namespace veldra {
namespace {

// Peak resident size in kilobytes of `veldra segment ARGS < input`, or -1
// when it did not run to a clean end.
long PeakKilobytes(const std::vector<std::string>& args,
                   const std::string& input) {
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(open(input.c_str(), O_RDONLY), 0);
    dup2(open("/dev/null", O_WRONLY), 1);
    std::vector<std::string> copy = args;
    std::string program = VELDRA_BIN;
    std::vector<char*> argv = {program.data()};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return -1;
  }
  return usage.ru_maxrss;
}

TEST(MemoryTest, LongLinesAndEndlessStreamsStayBounded) {
  if (std::getenv("VELDRA_SANITIZED") != nullptr) {
    GTEST_SKIP() << "the sanitizers' own memory hides the program's";
  }
  apptest::TempDir dir;
  std::string error;
  ASSERT_TRUE(apptest::WriteTestData(dir.path() + "/data", &error)) << error;
  const std::string data = dir.path() + "/data";
  // GBK text: 中国人民在北京，我们。 over and over, 2 MB without a line
  // break.
  const std::string sentence =
      "\xD6\xD0\xB9\xFA\xC8\xCB\xC3\xF1\xD4\xDA\xB1\xB1\xBE\xA9\xA3\xAC"
      "\xCE\xD2\xC3\xC7\xA1\xA3";
  std::string longLine;
  while (longLine.size() < (2u << 20)) longLine += sentence;
  std::ofstream(dir.path() + "/short", std::ios::binary) << sentence << "\n";
  std::ofstream(dir.path() + "/long", std::ios::binary) << longLine << "\n";
  std::ofstream(dir.path() + "/zeros", std::ios::binary)
      << std::string(8u << 20, '\0');

  const std::vector<std::string> common = {"segment", "--data", data,
                                           "--encoding", "gbk"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = common;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  const long base = PeakKilobytes(with({"--jobs", "2"}), dir.path() + "/short");
  ASSERT_GT(base, 0);
  struct Case {
    const char* input;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"long", with({"--tags", "--jobs", "1"})},
      {"zeros", with({"--jobs", "2"})},
  };
  // Before the input was read in pieces, the long line took about 100 MB
  // more than the short one, and the zero bytes several hundred.
  constexpr long kMarginKilobytes = 48 * 1024;
  for (const Case& c : cases) {
    const long peak = PeakKilobytes(c.args, dir.path() + "/" + c.input);
    ASSERT_GT(peak, 0) << c.input;
    EXPECT_LT(peak - base, kMarginKilobytes)
        << c.input << ": " << peak << " KB against " << base << " KB";
  }
}

}  // namespace
}  // namespace veldra
