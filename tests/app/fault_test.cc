// The command line under faults a user or the system can cause: writes that
// fail part-way (a file-size limit set in the child), a batch killed and run
// again, output places that cannot be made, data and corpus folders given
// where files belong, and an output that cannot be written. Every one must
// end in a message and a non-zero exit, and lose or garble nothing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/text/encoding.h"
#include "gtest/gtest.h"
#include "tests/app/test_data.h"

namespace veldra {
namespace {

namespace fs = std::filesystem;
using apptest::ReadFile;
using apptest::ReadTree;
using apptest::TempDir;
using apptest::WriteFile;

enum class Stdout { Pipe, Closed, DevFull };

struct ChildOptions {
  rlim_t fileSizeLimit = RLIM_INFINITY;
  Stdout stdoutKind = Stdout::Pipe;
};

struct Outcome {
  int status = -1;  // exit status, or -1 when a signal ended the child
  int signal = 0;
  std::string out;
  std::string err;
};

// Starts the program with `args`; its standard output and error go to the
// returned pipes (or stdout as asked), standard input is /dev/null.
pid_t Start(const std::vector<std::string>& args, const ChildOptions& options,
            int* outFd, int* errFd) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    if (options.stdoutKind == Stdout::Pipe) {
      dup2(out[1], 1);
    } else if (options.stdoutKind == Stdout::DevFull) {
      dup2(open("/dev/full", O_WRONLY), 1);
    } else {
      close(1);
    }
    dup2(err[1], 2);
    close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    if (options.fileSizeLimit != RLIM_INFINITY) {
      const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    std::string program = VELDRA_BIN;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  *outFd = out[0];
  *errFd = err[0];
  return pid;
}

// Reads both pipes to their ends and waits for the child.
Outcome Finish(pid_t pid, int outFd, int errFd) {
  Outcome o;
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&o.out, &o.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
      if (n > 0) {
        sinks[i]->append(buffer, n);
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int raw = 0;
  waitpid(pid, &raw, 0);
  if (WIFEXITED(raw)) o.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) o.signal = WTERMSIG(raw);
  return o;
}

Outcome RunVeldra(const std::vector<std::string>& args,
            const ChildOptions& options = {}) {
  int outFd = -1;
  int errFd = -1;
  const pid_t pid = Start(args, options, &outFd, &errFd);
  if (pid < 0) return Outcome();
  return Finish(pid, outFd, errFd);
}

std::string Utf8(const std::string& gbk) {
  std::string out;
  EXPECT_TRUE(GbkToUtf8(gbk, &out)) << gbk;
  return out;
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Paths of temporary files left below `root`.
std::vector<std::string> PartFiles(const std::string& root) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().string().find(".part") != std::string::npos) {
      found.push_back(it->path().string());
    }
  }
  return found;
}

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(apptest::WriteTestData(data(), &error)) << error;
  }
  std::string data() const { return tmp_.path() + "/data"; }
  std::string Path(const std::string& name) const {
    return tmp_.path() + "/" + name;
  }

  TempDir tmp_;
};

// Writes that fail part-way: the documents and summaries that could not be
// written are named, the exit status is 1, and nothing under Split looks
// finished that is not: a failed output is either absent or complete.
TEST_F(FaultTest, BatchWithWritesFailingPartWay) {
  const std::string work = Path("w");
  fs::create_directories(work + "/c");
  WriteFile(work + "/c/a.txt", "我们喜欢读书");
  WriteFile(work + "/c/big.txt", Repeat("我们喜欢读书今天天气很好\r\n", 3000));
  WriteFile(work + "/c/z.txt", "今天天气很好");
  ChildOptions limited;
  limited.fileSizeLimit = 16 * 1024;
  for (const char* jobs : {"1", "2"}) {
    fs::remove_all(Path("Split"));
    const Outcome r =
        RunVeldra({"batch", work, "--data", data(), "--jobs", jobs, "--quiet"},
            limited);
    EXPECT_EQ(r.signal, 0) << "killed by signal " << r.signal;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("big_cla.txt"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Split/c.txt"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("2 files could not be read or written"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(Path("Split/c/a_cla.txt")), "我们 喜欢 读书 ");
    EXPECT_EQ(ReadFile(Path("Split/c/z_cla.txt")), "今天 天气 很 好 ");
    EXPECT_FALSE(fs::exists(Path("Split/c/big_cla.txt")));
    EXPECT_FALSE(fs::exists(Path("Split/c.txt")));
    EXPECT_TRUE(PartFiles(Path("Split")).empty());
  }
}

// A batch killed part-way and run again gives the tree of a clean run:
// temporary files it left are replaced, never counted or kept.
TEST_F(FaultTest, BatchKilledAndRunAgainEqualsACleanRun) {
  auto fixture = [](const std::string& work) {
    for (const char* c : {"c1", "c2"}) {
      fs::create_directories(work + "/" + c);
      for (int i = 0; i < 150; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "/%s/d%03d.txt", c, i);
        WriteFile(work + name,
                  Repeat(i % 2 ? "我们喜欢读书。" : "今天天气很好，", 40 + i));
      }
    }
  };
  fixture(Path("clean/w"));
  fixture(Path("killed/w"));
  Outcome r = RunVeldra({"batch", Path("clean/w"), "--data", data(), "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;

  int outFd = -1;
  int errFd = -1;
  const pid_t pid = Start({"batch", Path("killed/w"), "--data", data(),
                           "--jobs", "2", "--quiet"},
                          {}, &outFd, &errFd);
  ASSERT_GT(pid, 0);
  // Kill it once some outputs are there (or after a while at most).
  for (int wait = 0; wait < 10000; ++wait) {
    if (fs::exists(Path("killed/Split/c1/d010_cla.txt"))) break;
    usleep(2000);
  }
  kill(pid, SIGKILL);
  Finish(pid, outFd, errFd);
  // What a kill in the middle of a write leaves: temporary files, one of
  // them holding part of an output.
  fs::create_directories(Path("killed/Split/c2"));
  WriteFile(Path("killed/Split/c2/d149_cla.txt.part"), "我们 喜");
  WriteFile(Path("killed/Split/c2.txt.part"), "150\r\n");

  r = RunVeldra({"batch", Path("killed/w"), "--data", data(), "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadTree(Path("killed/Split")), ReadTree(Path("clean/Split")));
}

// A batch interrupted at the terminal or told to stop leaves no temporary
// files, and its exit status names the signal.
TEST_F(FaultTest, BatchInterruptedLeavesNoTemporaryFiles) {
  for (const int signal : {SIGINT, SIGTERM}) {
    const std::string root = Path("s" + std::to_string(signal));
    fs::create_directories(root + "/w/c");
    for (int i = 0; i < 600; ++i) {
      WriteFile(root + "/w/c/d" + std::to_string(i) + ".txt",
                Repeat("我们喜欢读书。今天天气很好，", 30));
    }
    int outFd = -1;
    int errFd = -1;
    const pid_t pid = Start({"batch", root + "/w", "--data", data(),
                             "--jobs", "2", "--quiet"},
                            {}, &outFd, &errFd);
    ASSERT_GT(pid, 0);
    // The summary's temporary file is open while the class is segmented.
    bool seen = false;
    for (int wait = 0; wait < 10000 && !seen; ++wait) {
      seen = fs::exists(root + "/Split/c.txt.part");
      if (!seen) usleep(1000);
    }
    ASSERT_TRUE(seen) << "the run ended before it could be interrupted";
    kill(pid, signal);
    const Outcome o = Finish(pid, outFd, errFd);
    EXPECT_EQ(o.signal, signal) << o.status << o.err;
    EXPECT_EQ(PartFiles(root + "/Split"), std::vector<std::string>())
        << strsignal(signal);
    EXPECT_FALSE(fs::exists(root + "/Split/c.txt")) << strsignal(signal);
  }
}

// The output folder: refused when it would overwrite the work directory,
// and a clear message when it cannot be made.
TEST_F(FaultTest, BatchOutputFolderFaults) {
  struct Case {
    std::string name;
    std::string work;
    std::function<void()> prepare;
    std::string message;
  };
  const std::string base = tmp_.path();
  const std::vector<Case> cases = {
      {"work folder named Split", base + "/t/Split", [] {},
       "is the work directory itself"},
      {"Split is a file", base + "/f/w",
       [&] { WriteFile(base + "/f/Split", "x"); },
       "a file of that name is in the way"},
      {"Split is a dangling link", base + "/l/w",
       [&] { fs::create_symlink(base + "/l/nowhere/x", base + "/l/Split"); },
       "cannot create folder " + base + "/l/Split"},
  };
  for (const Case& c : cases) {
    fs::create_directories(c.work + "/c");
    WriteFile(c.work + "/c/a.txt", "我们");
    WriteFile(c.work + "/c/a_cla.txt", "an input document");
    c.prepare();
    const Outcome r = RunVeldra({"batch", c.work, "--data", data()});
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos)
        << c.name << "\n" << r.err;
    EXPECT_EQ(ReadFile(c.work + "/c/a_cla.txt"), "an input document")
        << c.name;
  }
}

// Two documents with one output: reported, exit status 1.
TEST_F(FaultTest, BatchDocumentsSharingAnOutput) {
  fs::create_directories(Path("w/c"));
  WriteFile(Path("w/c/a.txt"), "我们");
  WriteFile(Path("w/c/a.TXT"), "喜欢");
  const Outcome r = RunVeldra({"batch", Path("w"), "--data", data(), "--quiet"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("has the same output"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(Path("Split/c/a_cla.txt")), "喜欢 ");
}

// Characters beyond GB2312 reach the batch's output as they reach the
// filter's (朱镕基: the second byte of 镕 is below 0x80).
TEST_F(FaultTest, BatchKeepsEveryCharacter) {
  fs::create_directories(Path("w/c"));
  WriteFile(Path("w/c/a.txt"), "\xD6\xEC\xE9\x46\xBB\xF9\r\n");
  const Outcome r = RunVeldra({"batch", Path("w"), "--data", data(), "--quiet"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string joined;
  for (char c : ReadFile(Path("Split/c/a_cla.txt"))) {
    if (c != ' ') joined += c;
  }
  EXPECT_EQ(joined, "\xD6\xEC\xE9\x46\xBB\xF9");
}

// An output that fails in the middle of the stream is reported.
TEST_F(FaultTest, SegmentOutputThatCannotBeWritten) {
  const std::string input = Path("big.txt");
  WriteFile(input, Repeat("我们喜欢读书今天天气很好\n", 5000));
  ChildOptions full;
  full.stdoutKind = Stdout::DevFull;
  ChildOptions closed;
  closed.stdoutKind = Stdout::Closed;
  struct Case {
    const char* name;
    ChildOptions options;
    bool skip;
    const char* cause;
  };
  const Case cases[] = {
      {"/dev/full", full, !fs::exists("/dev/full"),
       "cannot write the output: No space left on device\n"},
      {"closed", closed, false,
       "cannot write the output: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    if (c.skip) continue;
    const Outcome r = RunVeldra({"segment", "--data", data(), input}, c.options);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.cause), std::string::npos)
        << c.name << "\n" << r.err;
  }
  // Help text to a closed output.
  const Outcome r = RunVeldra({"segment", "--help"}, closed);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write to standard output"), std::string::npos)
      << r.err;
}

// The trainer: folders where files belong, values missing or malformed, and
// corpora that would give useless data. None may crash, and none may touch
// the output folder.
TEST_F(FaultTest, TrainFaults) {
  const std::string corpus = Path("corpus.txt");
  WriteFile(corpus, "20260101-01-001-001/m  我们/r  喜欢/v  读书/v  。/w\n");
  const std::string gold = Path("gold.txt");
  WriteFile(gold, "我们/r  喜欢/v\n");
  WriteFile(Path("segmented.txt"), "我们 喜欢\n");
  const std::string dir = Path("folder");
  fs::create_directories(dir);
  const std::string out = Path("out");
  fs::create_directories(out);
  WriteFile(out + "/coreDict.dct", "old");
  WriteFile(Path("empty.txt"), "");
  WriteFile(Path("ids.txt"), "20260101-01-001-001/m\n20260101-01-001-002/m\n");
  WriteFile(Path("utf8.txt"),
            "20260101-01-001-001/m  " + Utf8("我们") + "/r  " + Utf8("喜欢") +
                "/v\n");
  WriteFile(Path("badtoken.txt"), "20260101-01-001-001/m  我们/r  中国\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"train", "--corpus", dir, "--out", out}, 1, dir + ": is a directory"},
      {{"train", "--score", "--gold", dir, "--segmented", Path("segmented.txt")},
       1, dir + ": is a directory"},
      {{"train", "--score", "--gold", gold, "--segmented", dir}, 1,
       dir + ": is a directory"},
      {{"train", "--eval", "--gold", dir, "--data", data()}, 1,
       dir + ": is a directory"},
      {{"train", "--corpus"}, 2, "--corpus needs a file"},
      {{"train", "--corpus", corpus, "--out"}, 2, "--out needs a folder"},
      {{"train", "--corpus", corpus, "--out", out, "--min-bigram-count", "5x"},
       2, "--min-bigram-count"},
      {{"train", "--corpus", corpus, "--out", out, "--scale", "1x"}, 2,
       "--scale"},
      {{"train", "--corpus", corpus, "--out", out, "--unknown-as-places", ""},
       2, "--unknown-as-places"},
      {{"train", "--eval", "--gold", gold, "--data", data(), "--mask", "7x"},
       2, "--mask"},
      {{"train", "--eval", "--gold", gold, "--data", data(), "--mask", "256"},
       2, "--mask"},
      {{"train", "--corpus", Path("empty.txt"), "--out", out}, 1,
       "no annotated words"},
      {{"train", "--corpus", Path("ids.txt"), "--out", out}, 1,
       "no annotated words"},
      {{"train", "--corpus", Path("utf8.txt"), "--out", out}, 1, "UTF-8"},
      // Corpus text in a message is shown as UTF-8.
      {{"train", "--corpus", Path("badtoken.txt"), "--out", out}, 1,
       "token '" + Utf8("中国") + "' is not word/tag"},
      {{"train", "--corpus", corpus, "--out", Path("missing")}, 1,
       Path("missing")},
  };
  for (const Case& c : cases) {
    const Outcome r = RunVeldra(c.args);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(r.signal, 0) << line;
    EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos)
        << line << "\n" << r.err;
  }
  EXPECT_EQ(ReadTree(out), (std::map<std::string, std::string>{
                               {"coreDict.dct", "old"}}));
}

// A scoring dump that cannot be written in full is a failure that names it.
TEST_F(FaultTest, EvalDumpThatCannotBeWrittenFails) {
  const std::string gold = Path("gold.txt");
  WriteFile(gold, "我们/r  喜欢/v  读书/v\n");
  ChildOptions limited;
  limited.fileSizeLimit = 4;  // less than the one segmented line
  const std::string prefix = Path("dump");
  const Outcome r = RunVeldra({"train", "--eval", "--gold", gold, "--data",
                               data(), "--mask", "0", "--dump", prefix,
                               "--quiet"},
                              limited);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(prefix + ".0.txt: cannot write the file"),
            std::string::npos)
      << r.err;
}

// Training whose writes fail part-way leaves the output folder as it was
// and no build folder behind.
TEST_F(FaultTest, TrainWithWritesFailingLeavesTheOutputAlone) {
  const std::string corpus = Path("corpus.txt");
  WriteFile(corpus, "20260101-01-001-001/m  我们/r  喜欢/v  读书/v  。/w\n");
  const std::string out = Path("out");
  fs::create_directories(out);
  WriteFile(out + "/coreDict.dct", "old");
  WriteFile(out + "/README.md", "kept");
  ChildOptions limited;
  limited.fileSizeLimit = 8 * 1024;  // less than an empty dictionary
  Outcome r = RunVeldra({"train", "--corpus", corpus, "--out", out, "--quiet"},
                  limited);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("coreDict.dct"), std::string::npos) << r.err;
  EXPECT_EQ(ReadTree(tmp_.path() + "/out"),
            (std::map<std::string, std::string>{{"README.md", "kept"},
                                                {"coreDict.dct", "old"}}));
  // Without the limit the whole set replaces the old files; others stay.
  r = RunVeldra({"train", "--corpus", corpus, "--out", out, "--quiet"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(out + "/README.md"), "kept");
  EXPECT_NE(ReadFile(out + "/coreDict.dct"), "old");
  EXPECT_TRUE(fs::exists(out + "/tr.ctx"));
  for (const auto& entry : fs::directory_iterator(tmp_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".training"),
              std::string::npos)
        << entry.path();
  }
}

// Data the format cannot hold is refused with the file named; a role file
// that is missing is said (a warning when a stage needs it), one that is
// there but cannot be opened is an error.
TEST_F(FaultTest, DataFaults) {
  struct Case {
    const char* name;
    std::function<void(const std::string& dir)> damage;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"all-0xFF core dictionary",
       [](const std::string& d) {
         WriteFile(d + "/coreDict.dct", std::string(871448, '\xFF'));
       },
       1, "coreDict.dct: negative entry count -1 for bucket 0"},
      {"all-zero core dictionary",
       [](const std::string& d) {
         WriteFile(d + "/coreDict.dct", std::string(871448, '\0'));
       },
       1, "coreDict.dct: 844376 bytes after the last bucket"},
      {"empty core dictionary",
       [](const std::string& d) {
         WriteFile(d + "/coreDict.dct", std::string(6768 * 4, '\0'));
       },
       1, "coreDict.dct: holds no words"},
      {"role file that cannot be opened",
       [](const std::string& d) {
         fs::remove(d + "/nr.ctx");
         fs::create_symlink("nr.ctx", d + "/nr.ctx");  // a link loop
       },
       1, "nr.ctx: cannot open"},
      {"role files missing",
       [](const std::string& d) {
         for (const char* f : {"nr.dct", "nr.ctx", "tr.ctx"}) {
           fs::remove(d + "/" + f);
         }
       },
       0, "warning: " + std::string() + "DATA/nr.dct is missing: person "
          "names (stage 4) are not recognized"},
      {"word-formation model that cannot be opened",
       [](const std::string& d) {
         fs::remove(d + "/wordform.mdl");
         fs::create_symlink("wordform.mdl", d + "/wordform.mdl");
       },
       1, "wordform.mdl: cannot open"},
      {"word-formation model missing",
       [](const std::string& d) { fs::remove(d + "/wordform.mdl"); },
       0, "warning: " + std::string() + "DATA/wordform.mdl is missing: "
          "unknown ordinary words (stage 16) are not proposed"},
      {"part-of-speech model malformed",
       [](const std::string& d) {
         WriteFile(d + "/postag.mdl", "VLDPOS01");
       },
       1, "postag.mdl: truncated header"},
      {"part-of-speech model missing",
       [](const std::string& d) { fs::remove(d + "/postag.mdl"); },
       0, "warning: " + std::string() + "DATA/postag.mdl is missing: the "
          "trained tagger (stage 32) leaves the tags as they are"},
  };
  for (const Case& c : cases) {
    const std::string dir = Path(std::string("data-") + c.name);
    fs::copy(data(), dir);
    c.damage(dir);
    std::string message = c.message;
    const size_t at = message.find("DATA");
    if (at != std::string::npos) message.replace(at, 4, dir);
    for (const char* command : {"segment", "batch"}) {
      std::vector<std::string> args = {command, "--data", dir};
      if (std::string(command) == "batch") {
        fs::create_directories(Path("w/c"));
        WriteFile(Path("w/c/a.txt"), "我们");
        args.push_back(Path("w"));
      }
      const Outcome r = RunVeldra(args);
      EXPECT_EQ(r.status, c.status) << c.name << " " << command << "\n"
                                    << r.err;
      EXPECT_NE(r.err.find(message), std::string::npos)
          << c.name << " " << command << "\n" << r.err;
    }
  }
  // The stages decide what is warned about; --verbose names the rest.
  const std::string dir = Path("data-role files missing");
  Outcome r = RunVeldra({"segment", "--data", dir, "--stages", "1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  r = RunVeldra({"segment", "--data", dir, "--stages", "8", "--verbose"});
  EXPECT_NE(r.err.find("warning: " + dir + "/tr.ctx is missing: "
                       "transliterated names (stage 8)"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("veldra segment: " + dir + "/nr.ctx is missing: "
                       "person names (stage 4)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("warning: " + dir + "/nr"), std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace veldra
