// COptionParser and its number parsers: what a command line gives the
// variables, and the one form of every usage error.
#include "tools/option_parser.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace veldra {
namespace {

// With bounds 0 and 31, "31" and "0x1F" give the top value and "32" is one too many. "+1" fails
// although 1 is in range, so a sign is refused for its form, as are blanks, trailing letters and a
// bare "0x".
TEST(ParseNumberTest, IntIsStrict) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"0", true, 0},       {"31", true, 31},     {"007", true, 7},
      {"0x1F", true, 31},   {"0X1f", true, 31},   {"32", false, 0},
      {"-1", false, 0},     {"+1", false, 0},     {" 1", false, 0},
      {"1 ", false, 0},     {"5x", false, 0},     {"", false, 0},
      {"0x", false, 0},     {"0x-1", false, 0},   {"1.0", false, 0},
      {"99999999999", false, 0},
  };
  for (const Case& c : cases) {
    // A value outside 0 to 31, so a write by a failed parse would show: a refused text must leave
    // the variable as it was.
    int value = -7;
    EXPECT_EQ(ParseInt(c.text, 0, 31, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : -7) << c.text;
  }
}

// Both ends belong to the range: "0.01" and "100" pass, "0.001" and "100.5" do not. "1e1" would be
// 10 and "0x10" 16, both in range, so it is their form that is refused.
TEST(ParseNumberTest, RealIsStrict) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1", true, 1},       {"0.5", true, 0.5},   {".5", true, 0.5},
      {"2.", true, 2},      {"100", true, 100},   {"0.01", true, 0.01},
      {"0.001", false, 0},  {"100.5", false, 0},  {"1e1", false, 0},
      {"-1", false, 0},     {"+1", false, 0},     {".", false, 0},
      {"1.2.3", false, 0},  {"0x10", false, 0},   {"inf", false, 0},
      {"", false, 0},       {"1x", false, 0},     {" 1", false, 0},
  };
  for (const Case& c : cases) {
    double value = -7;
    EXPECT_EQ(ParseReal(c.text, 0.01, 100, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : -7) << c.text;
  }
}

// A command line of a test command with every kind of option.
struct Parsed {
  bool run = false;
  // Neither 0 nor 2, the statuses the tests expect, so either of those must come from Parse.
  int status = -1;
  std::string err;  // what went to standard error
  std::string out;  // what went to standard output
  bool verbose = false;
  bool tags = false;
  std::string data;
  std::vector<std::string> dicts;
  int jobs = 1;
  double scale = 1;
  std::string mode = "fast";
  std::vector<std::string> files;
};

std::string Captured(std::FILE* stream) {
  // The output was written through a duplicated descriptor that shares this file's offset, so
  // reading must first go back to the start.
  std::rewind(stream);
  std::string text;
  int c;
  while ((c = std::fgetc(stream)) != EOF) text += static_cast<char>(c);
  return text;
}

// Runs the parser on `args` (after the command name) with the standard
// streams sent to temporary files.
Parsed ParseLine(std::vector<std::string> args, bool positionals = true) {
  Parsed p;
  COptionParser parser("demo", "Usage: veldra demo [options] FILE...\n");
  parser.Flag("--verbose", &p.verbose, "-v");
  parser.Flag("--tags", &p.tags);
  parser.Text("--data", "a folder", &p.data);
  parser.Texts("--user-dict", "a file", &p.dicts);
  parser.Int("--jobs", 1, 1024, &p.jobs);
  parser.Real("--scale", 0.01, 100, &p.scale);
  parser.Option("--mode", "fast or slow", [&](const std::string& v) {
    // p.mode is written only after the check, so "medium" leaves it at "fast"; returning false
    // leads to the usage error that quotes "fast or slow".
    if (v != "fast" && v != "slow") return false;
    p.mode = v;
    return true;
  });
  if (positionals) parser.Positionals(&p.files);
  // The name fills argv[0]. It goes in before the pointers are taken, since an insertion would
  // move the strings they point at.
  args.insert(args.begin(), "demo");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // Text already buffered must reach the real streams now, or a later flush would write it to the
  // temporary files.
  std::fflush(stdout);
  std::fflush(stderr);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int savedOut = dup(fileno(stdout));
  const int savedErr = dup(fileno(stderr));
  dup2(fileno(out), fileno(stdout));
  dup2(fileno(err), fileno(stderr));
  p.run = parser.Parse(static_cast<int>(argv.size()), argv.data(), &p.status);
  // Flushed while the descriptors still lead to the temporary files; after the restore, buffered
  // parser output would go to the real streams and be absent from p.out and p.err.
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, fileno(stdout));
  dup2(savedErr, fileno(stderr));
  close(savedOut);
  close(savedErr);
  p.out = Captured(out);
  p.err = Captured(err);
  std::fclose(out);
  std::fclose(err);
  return p;
}

TEST(OptionParserTest, ReadsEveryKindOfOption) {
  // Files and options are mixed on purpose, and --jobs comes once joined by "=" and once as two
  // arguments. A lone "-" and an empty argument count as files; the "--" itself does not.
  const Parsed p = ParseLine({"a.txt", "--verbose", "--data", "d", "--jobs=4",
                              "--user-dict", "u1", "-", "--user-dict=u2",
                              "--scale", "0.5", "--mode=slow", "--jobs", "8",
                              "", "--", "--tags", "-v"});
  ASSERT_TRUE(p.run) << p.err;
  EXPECT_EQ(p.err, "");
  EXPECT_TRUE(p.verbose);
  EXPECT_FALSE(p.tags);  // after "--" it is a file name
  EXPECT_EQ(p.data, "d");
  EXPECT_EQ(p.dicts, (std::vector<std::string>{"u1", "u2"}));
  EXPECT_EQ(p.jobs, 8);  // the last one given
  EXPECT_EQ(p.scale, 0.5);
  EXPECT_EQ(p.mode, "slow");
  EXPECT_EQ(p.files,
            (std::vector<std::string>{"a.txt", "-", "", "--tags", "-v"}));
  // A value is taken whatever it looks like.
  EXPECT_EQ(ParseLine({"--data", "--tags"}).data, "--tags");
  // The -v above stood after "--", so the short name needs a line of its own.
  EXPECT_TRUE(ParseLine({"-v"}).verbose);
}

TEST(OptionParserTest, HelpGoesToStandardOutput) {
  for (const char* help : {"-h", "--help"}) {
    // The unknown option after the help option draws no error, so reading stops at the help.
    const Parsed p = ParseLine({"a.txt", help, "--frobnicate"});
    EXPECT_FALSE(p.run);
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.out, "Usage: veldra demo [options] FILE...\n");
    EXPECT_EQ(p.err, "");
  }
}

TEST(OptionParserTest, UsageErrorsNameTheOption) {
  // An empty value counts as a missing one, in both ways of writing it. The "-2" after --jobs is
  // taken as its value, so the message is about the range and not about an unknown option.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--frob=1"}, "unknown option '--frob'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--tags=yes"}, "option --tags takes no value"},
      {{"--help=1"}, "option --help takes no value"},
      {{"--data"}, "option --data needs a folder"},
      {{"--data="}, "option --data needs a folder"},
      {{"--data", ""}, "option --data needs a folder"},
      {{"--user-dict"}, "option --user-dict needs a file"},
      {{"--jobs", "0"}, "option --jobs needs a number from 1 to 1024, not '0'"},
      {{"--jobs=4x"}, "option --jobs needs a number from 1 to 1024, not '4x'"},
      {{"--jobs", "-2"},
       "option --jobs needs a number from 1 to 1024, not '-2'"},
      {{"--scale", "1e1"},
       "option --scale needs a number from 0.01 to 100, not '1e1'"},
      {{"--mode", "medium"}, "option --mode needs fast or slow, not 'medium'"},
      // The first fault stops the reading.
      {{"--jobs", "0", "--frobnicate"},
       "option --jobs needs a number from 1 to 1024, not '0'"},
  };
  for (const Case& c : cases) {
    const Parsed p = ParseLine(c.args);
    EXPECT_FALSE(p.run) << c.message;
    EXPECT_EQ(p.status, 2) << c.message;
    EXPECT_EQ(p.err, "veldra demo: " + c.message +
                         "\nRun 'veldra demo --help' for the options.\n");
    EXPECT_EQ(p.out, "");
  }
}

TEST(OptionParserTest, ArgumentsOnlyWhereTheCommandTakesThem) {
  Parsed p = ParseLine({"--tags", "file"}, false);
  EXPECT_FALSE(p.run);
  EXPECT_EQ(p.status, 2);
  // rfind limited to position 0 can match only at the start, so this asks whether the error begins
  // with that line.
  EXPECT_EQ(p.err.rfind("veldra demo: unexpected argument 'file'\n", 0), 0u)
      << p.err;
  p = ParseLine({"--tags"}, false);
  EXPECT_TRUE(p.run) << p.err;
  EXPECT_TRUE(p.tags);
}

}  // namespace
}  // namespace veldra
