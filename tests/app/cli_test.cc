// The `veldra batch` and `veldra segment` commands end to end: a fixture
// work directory is segmented and the whole Split tree is checked byte for
// byte, for every option combination and one or two workers.
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/text/encoding.h"
#include "gtest/gtest.h"
#include "engine/tagging/word_formation.h"
#include "tests/app/test_data.h"
#include "tests/common/cli_runner.h"
#include "tests/common/memorized_formation.h"

namespace veldra {
namespace {

namespace fs = std::filesystem;
using apptest::ReadFile;
using apptest::TempDir;
using apptest::WriteFile;
using Tree = std::map<std::string, std::string>;

using test::RunResult;

// gtest builds a new fixture for each test, so every test starts with its own temporary folder and
// data. The commands run as separate processes, and the tests judge them by exit status, standard
// output, standard error and the files they leave.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure in SetUp makes gtest skip the test body, so no command runs against
    // half-written data.
    ASSERT_TRUE(apptest::WriteTestData(data(), &error)) << error;
  }

  std::string data() const { return tmp_.path() + "/data"; }

  // The arguments exclude the program name, and input is what the child reads on standard input. A
  // failing command is an ordinary result here: callers check the status themselves.
  RunResult Run(const std::vector<std::string>& args,
                const std::string& input = "") {
    return test::RunProgram(VELDRA_BIN, args, input, tmp_.path());
  }

  // Work directories must be folders below this path, not the path itself: the output root is
  // placed beside the work directory, so tmp/w writes to tmp/Split and stays inside the temporary
  // folder.
  TempDir tmp_;
};

// The Chinese literals in these tests are GBK bytes, two per character. Console messages and UTF-8
// documents are therefore built by converting them.
std::string Utf8(const std::string& gbk) {
  std::string out;
  // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns a string.
  EXPECT_TRUE(GbkToUtf8(gbk, &out)) << gbk;
  return out;
}

// The fixture: three classes (one with a dotted name, one empty), documents
// with ASCII words, numbers, stop words, line breaks inside Chinese runs,
// punctuation only, a NUL byte and bytes that are not GBK; plus files the
// scan must ignore.
void WriteFixture(const std::string& work) {
  // Creates the class folder 体育 as well as the folder below it. Files are at two depths, and only
  // those directly in a class folder count as documents.
  fs::create_directories(work + "/体育/deep");
  fs::create_directories(work + "/news.2008");
  fs::create_directories(work + "/空");
  WriteFile(work + "/readme.txt", "我们喜欢读书");
  // The three short ASCII words and the number probe different rules: the, 2008 and a are missing
  // from every expected output, while cat survives in the untagged ones. The final 的 follows a
  // full-width comma and so forms a run of its own.
  WriteFile(work + "/体育/001.txt",
            "今天天气很好。我们喜欢读书！the cat 2008 a，的\r\n");
  // The line break falls between 开始 and 我, inside one Chinese run. It must neither end up in the
  // output nor glue the two words together.
  WriteFile(work + "/体育/002.txt", "大型比赛开始\r\n我的书");
  // Has no words at all, yet it is still a document: it gets an empty output file, an empty line
  // in the summary and a place in the count.
  WriteFile(work + "/体育/a.b.txt", "，。！\r\n");
  WriteFile(work + "/体育/C.TXT", "学校图书馆");
  WriteFile(work + "/体育/notes.md", "我们");
  WriteFile(work + "/体育/deep/x.txt", "我们");
  // The explicit length is needed because a string built from a plain char pointer would stop at
  // the first NUL. The 14 bytes are 4 for 我们, 1 for the NUL, 8 for 喜欢读书 and 1 for the terminator
  // of the literal. The first NUL is thus at offset 4, the number the warning must show.
  WriteFile(work + "/news.2008/n1.txt", std::string("我们\0喜欢读书", 14));
  // 0x30 cannot be the second byte of a GBK character, so 0x81 is dropped together with it. The
  // last byte, 0xFF, has nothing after it. What remains is 好 and 人.
  WriteFile(work + "/news.2008/n2.txt", "好\x81\x30人\xFF");
}

// The expected Split tree for the four option combinations.
Tree ExpectedTree(bool removeStop, bool tags) {
  // Keys are paths relative to the output root. A folder has a key ending in a slash and empty
  // content, so a missing or extra folder fails the comparison just as a file does.
  std::string d001, d002, dC, dn1, dn2;
  if (tags) {
    // This line does not depend on removeStop: with tags, both cat and the lone 的 are absent
    // either way. The stop-word option shows in 002.txt, where 我 and 的 come and go.
    d001 = "今天/n 天气/n 很/d 好/a 我们/r 喜欢/v 读书/v ";
    d002 = removeStop ? "大型/f 比赛/v 开始/v 书/n "
                      : "大型/f 比赛/v 开始/v 我/r 的/u 书/n ";
    dC = "学校/n 图书馆/n ";
    // The text ends at the NUL byte, so 喜欢读书 after it must not appear in the document's output or
    // in the summary.
    dn1 = "我们/r ";
    dn2 = "好/a 人/n ";
  } else {
    // Keeping stop words brings back 的 but not the, a or 2008, so the absence of those three is
    // not the work of this option.
    d001 = removeStop ? "今天 天气 很 好 我们 喜欢 读书 cat "
                      : "今天 天气 很 好 我们 喜欢 读书 cat 的 ";
    d002 = removeStop ? "大型 比赛 开始 书 " : "大型 比赛 开始 我 的 书 ";
    dC = "学校 图书馆 ";
    dn1 = "我们 ";
    dn2 = "好 人 ";
  }
  // A summary is the document count, then one line per document, each ended by CR LF. In 体育.txt
  // the last document, a.b.txt, is empty, which is why the text ends in two line ends. C.TXT comes
  // before a.b.txt because 'C' (0x43) is below 'a' (0x61).
  return {
      {"news.2008/", ""},
      {"news.2008/n1_cla.txt", dn1},
      {"news.2008/n2_cla.txt", dn2},
      {"news.2008.txt", "2\r\n" + dn1 + "\r\n" + dn2 + "\r\n"},
      {"空/", ""},
      {"空.txt", "0\r\n"},
      {"体育/", ""},
      {"体育/001_cla.txt", d001},
      {"体育/002_cla.txt", d002},
      {"体育/C_cla.txt", dC},
      {"体育/a.b_cla.txt", ""},
      // Documents in byte order of their names.
      {"体育.txt", "4\r\n" + d001 + "\r\n" + d002 + "\r\n" + dC + "\r\n\r\n"},
  };
}

// Runs eight times: two stop-word settings, two tag settings and two worker counts. The worker
// count is not an input to the expected tree, so one and two workers must give identical bytes.
TEST_F(CliTest, BatchWritesTheWholeSplitTree) {
  const std::string work = tmp_.path() + "/corpus/train";
  WriteFixture(work);
  const std::string split = tmp_.path() + "/corpus/Split";
  for (bool removeStop : {true, false}) {
    for (bool tags : {false, true}) {
      for (const char* jobs : {"1", "2"}) {
        std::vector<std::string> args = {"batch", work, "--data", data(),
                                         "--jobs", jobs};
        if (!removeStop) args.push_back("--keep-stop-words");
        if (tags) args.push_back("--tags");
        const std::string label = std::string("removeStop=") +
                                  (removeStop ? "1" : "0") +
                                  " tags=" + (tags ? "1" : "0") +
                                  " jobs=" + jobs;
        // The runs with one and two jobs expect the same tree. Without this removal, a second run
        // that wrote nothing would pass on the files of the first.
        fs::remove_all(split);
        const RunResult r = Run(args);
        // The NUL byte in n1.txt is reported as a warning and does not count as a failure, so the
        // status stays 0.
        ASSERT_EQ(r.status, 0) << label << "\n" << r.err;
        EXPECT_EQ(apptest::ReadTree(split), ExpectedTree(removeStop, tags))
            << label;
        // The scan line, the finish message and where the output went.
        EXPECT_EQ(r.out.find(Utf8("共3个子目录,总共6篇文本") + "\n"), 0u)
            << r.out;
        // Messages are matched as UTF-8 even though the documents and the output tree of this run
        // are GBK.
        EXPECT_NE(r.out.find(Utf8("分词完成！")), std::string::npos) << r.out;
        // Four documents in 体育, two in news.2008 and none in 空. The files the scan ignores would
        // raise this number if they were picked up.
        EXPECT_NE(r.out.find("6 documents"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(split + "/"), std::string::npos) << r.out;
        // The NUL byte is reported.
        EXPECT_NE(r.err.find("n1.txt: a NUL byte at offset 4"),
                  std::string::npos)
            << r.err;
      }
    }
  }
  // A second run over an existing tree gives the same files.
  ASSERT_EQ(Run({"batch", work, "--data", data(), "--quiet"}).status, 0);
  ASSERT_EQ(Run({"batch", work, "--data", data(), "--quiet"}).status, 0);
  // With neither option given, stop words are removed and no tags are written. That makes this the
  // tree for (true, false).
  EXPECT_EQ(apptest::ReadTree(split), ExpectedTree(true, false));
}

TEST_F(CliTest, BatchReadsAndWritesUtf8) {
  const std::string work = tmp_.path() + "/utf8/work";
  // Folder names are UTF-8 here too, and the output folder and summary must carry the same name
  // bytes as the class folder.
  fs::create_directories(work + "/" + Utf8("体育"));
  // An emoji separates like a symbol; a byte that is not UTF-8 too.
  WriteFile(work + "/" + Utf8("体育") + "/1.txt",
            Utf8("我们") + "\xF0\x9F\x98\x80" + Utf8("喜欢读书") + "\xFF" +
                Utf8("，今天 cat"));
  const RunResult r =
      Run({"batch", work, "--data", data(), "--encoding", "utf-8"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The four-byte emoji and the stray 0xFF each end a run and leave no trace, so 我们, 喜欢读书 and 今天
  // are segmented separately.
  const std::string line = Utf8("我们 喜欢 读书 今天 cat ");
  EXPECT_EQ(apptest::ReadTree(tmp_.path() + "/utf8/Split"),
            (Tree{{Utf8("体育") + "/", ""},
                  {Utf8("体育") + "/1_cla.txt", line},
                  {Utf8("体育") + ".txt", "1\r\n" + line + "\r\n"}}));
}

// Status 1 means the command line was understood but the run could not be done. Status 2 means a
// usage error, found before any work.
TEST_F(CliTest, BatchFailures) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // Three work directories that differ in one respect each: w has a class without documents, flat
  // has a document but no class, and ok is complete. The cases using ok can therefore fail only
  // because of the data folder or the options. All three lie directly in the temporary folder and
  // share one output root, so a single check at the end covers them.
  const std::string work = tmp_.path() + "/w";
  fs::create_directories(work + "/noclass");
  fs::create_directories(tmp_.path() + "/flat");
  WriteFile(tmp_.path() + "/flat/a.txt", "x");
  fs::create_directories(tmp_.path() + "/ok/c");
  WriteFile(tmp_.path() + "/ok/c/a.txt", "我们");
  const Case cases[] = {
      {{"batch", tmp_.path() + "/missing", "--data", data()}, 1,
       "cannot read work directory " + tmp_.path() + "/missing"},
      {{"batch", tmp_.path() + "/flat", "--data", data()}, 1,
       "no class folders"},
      {{"batch", work, "--data", data()}, 1, "no .txt documents"},
      {{"batch", tmp_.path() + "/ok", "--data", tmp_.path() + "/nodata"}, 1,
       "Data" + Utf8("目录加载失败！")},
      {{"batch", tmp_.path() + "/ok", "--jobs", "0"}, 2, "--jobs"},
      {{"batch", tmp_.path() + "/ok", "--encoding", "latin1"}, 2,
       "--encoding"},
      {{"batch", tmp_.path() + "/ok", "--frobnicate"}, 2, "--frobnicate"},
      {{"batch"}, 2, "no work directory"},
      {{"batch", "a", "b"}, 2, "more than one"},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1] << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos)
        << c.message << "\n" << r.err;
  }
  // A run that writes nothing makes nothing, not even the output root.
  EXPECT_FALSE(fs::exists(tmp_.path() + "/Split"));
}

// Outputs of documents and classes deleted since an earlier run are listed
// in a warning; --clean removes them and nothing else (files of other shapes,
// the folders of the run, a folder still holding anything).
TEST_F(CliTest, BatchListsAndCleansStaleOutputs) {
  const std::string work = tmp_.path() + "/w";
  const std::string split = tmp_.path() + "/Split";
  // Creates the parent folder first, so that callers can name files in folders that do not exist
  // yet.
  auto put = [](const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, content);
  };
  for (const char* doc : {"/c/a.txt", "/c/b.txt", "/gone/x.txt", "/mixed/y.txt",
                          "/empty/z.txt"}) {
    put(work + doc, "我们");
  }
  // Fills the output tree for four classes. The deletions that follow then turn part of it into
  // leftovers.
  RunResult r = Run({"batch", work, "--data", data(), "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Three ways of going stale: class c loses one of its two documents, empty loses its only one
  // but remains a class, and gone and mixed disappear as classes.
  fs::remove(work + "/c/b.txt");
  fs::remove(work + "/empty/z.txt");
  for (const char* cls : {"/gone", "/mixed"}) fs::remove_all(work + cls);
  // Files a run never writes, which must outlive any cleaning.
  const Tree own = {{"notes.txt", "not a summary\r\n"},
                    {"c/b_cla.txt.bak", "x"},
                    {"c/notes.txt", "x"},
                    {"mixed/keep.md", "x"}};
  // notes.txt is named as the summary of a class called notes would be, so a matching name alone
  // must not be enough to delete it. mixed/keep.md keeps its folder in place after the stale
  // output beside it is removed.
  for (const auto& [path, content] : own) put(split + "/" + path, content);
  // The order matters because the warning is matched as one block of text. It is byte order of the
  // paths: gone.txt precedes gone/x_cla.txt because '.' (0x2E) is below '/' (0x2F). The summaries
  // c.txt and empty.txt are not listed, since the run writes them again.
  const std::vector<std::string> stale = {
      split + "/c/b_cla.txt", split + "/empty/z_cla.txt", split + "/gone.txt",
      split + "/gone/x_cla.txt", split + "/mixed.txt",
      split + "/mixed/y_cla.txt"};

  // Without --clean the leftovers are only listed. The run succeeds and each file must still be
  // there.
  r = Run({"batch", work, "--data", data(), "--quiet"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string listed;
  for (const std::string& path : stale) {
    listed += "\n  " + path;
    EXPECT_TRUE(fs::exists(path)) << path;
  }
  EXPECT_NE(r.err.find("warning: 6 outputs are left from an earlier run, for "
                       "documents or classes that are gone (veldra batch "
                       "--clean removes them):" + listed + "\n"),
            std::string::npos)
      << r.err;

  // Run without --quiet because the removal count is checked on standard output. Standard error
  // must be empty: what has been removed is not also warned about.
  r = Run({"batch", work, "--data", data(), "--clean"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("removed 6 outputs left from earlier runs"),
            std::string::npos)
      << r.out;
  // The tree after cleaning is the user's own files plus what this run writes. The class empty
  // keeps its folder and a summary with count 0, while gone/ must be absent.
  Tree expected = own;
  expected["c/a_cla.txt"] = "我们 ";
  expected["c.txt"] = "1\r\n我们 \r\n";
  expected["empty.txt"] = "0\r\n";
  for (const char* folder : {"c/", "empty/", "mixed/"}) expected[folder] = "";
  EXPECT_EQ(apptest::ReadTree(split), expected);
  // "empty" is a class of the run; "gone" was emptied by the cleaning.
}

// What the batch passes over is reported: ".txt" entries that are no
// regular files (a warning; the run still succeeds), and a class whose
// summary would be the output folder of another class (a failure).
TEST_F(CliTest, BatchNamesWhatItPassesOver) {
  const std::string work = tmp_.path() + "/w";
  fs::create_directories(work + "/c/d.txt");
  WriteFile(work + "/c/a.txt", "我们");
  fs::create_symlink(work + "/c/gone", work + "/c/dangling.txt");
  // Opening a FIFO for reading normally blocks until a writer appears. If the batch treated this
  // entry as a document, the run would hang instead of failing.
  ASSERT_EQ(mkfifo((work + "/c/f.txt").c_str(), 0600), 0);
  RunResult r = Run({"batch", work, "--data", data(), "--quiet"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const std::string& entry :
       {work + "/c/d.txt: a folder", work + "/c/dangling.txt: a link to nothing",
        work + "/c/f.txt: a FIFO"}) {
    EXPECT_NE(r.err.find("warning: skipping " + entry + ", not a document"),
              std::string::npos)
        << entry << "\n" << r.err;
  }
  // The count is 1, so the three skipped entries are neither counted nor given an empty line.
  EXPECT_EQ(ReadFile(tmp_.path() + "/Split/c.txt"), "1\r\n我们 \r\n");

  // Class "c" beside a class folder "c.txt", in a fresh output root.
  fs::remove_all(tmp_.path() + "/Split");
  // The two classes compete for one path: the summary of c and the output folder of c.txt would
  // both be Split/c.txt. The earlier Split had to go because it already holds a file of that name.
  fs::create_directories(work + "/c.txt");
  WriteFile(work + "/c.txt/b.txt", "读书");
  r = Run({"batch", work, "--data", data(), "--quiet"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("not writing the summary " + tmp_.path() +
                       "/Split/c.txt: the output folder of a class named "
                       "c.txt has that name; rename one of the two class "
                       "folders"),
            std::string::npos)
      << r.err;
  // The clash must be reported as such, not as a failed rename when the summary is put in place.
  EXPECT_EQ(r.err.find("cannot rename"), std::string::npos) << r.err;
  // The class that keeps the name is processed in full, and its own summary gets a second .txt.
  EXPECT_EQ(ReadFile(tmp_.path() + "/Split/c.txt.txt"), "1\r\n读书 \r\n");
}

// Every command reads its options the same way and reports a usage error
// in one form: its name, a message naming the option, a pointer to its
// --help, exit status 2, nothing on standard output.
TEST_F(CliTest, UsageErrorsHaveOneForm) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Values are given both as a separate argument and after an equals sign. An empty value, as in
  // --user-dict=, counts as missing. Some cases are near misses: 1e1 would be 10 and within range
  // but is refused for its form, and 0.003:10:1 has three fields where two or four are allowed.
  // The -1 after --scorer-oov-cost is read as its value, not as another option, so the message is
  // about the range.
  const Case cases[] = {
      {{"batch", "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"segment", "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"dict", "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"train", "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"batch", "w", "--stages", "256"},
       "option --stages needs a mask from 0 to 255, not '256'"},
      {{"segment", "--jobs=0"},
       "option --jobs needs a number from 1 to 1024, not '0'"},
      {{"segment", "--tags=1"}, "option --tags takes no value"},
      {{"segment", "--data"}, "option --data needs a folder"},
      {{"batch", "w", "--user-dict="}, "option --user-dict needs a file"},
      {{"dict", "dump", "--encoding=latin1", "a.dct"},
       "option --encoding needs utf-8 or gbk, not 'latin1'"},
      {{"train", "--corpus=c", "--scale", "1e1"},
       "option --scale needs a number from 0.01 to 100, not '1e1'"},
      {{"train", "--corpus", "c", "--holdout", "every: 5"},
       "option --holdout needs none, every:N (N >= 2), days:A-B or pages:P,Q, not "
       "'every: 5'"},
      {{"train", "--corpus", "c", "--scorer-tries", "0.003:10:1"},
       "option --scorer-tries needs a comma-separated list of "
       "RATE:EPOCHS[:WRONG:OOV], not '0.003:10:1'"},
      {{"train", "--corpus", "c", "--scorer-oov-cost", "-1"},
       "option --scorer-oov-cost needs a number from 0 to 100, not '-1'"},
      {{"train", "--corpus", "c"}, "--out is required"},
      {{"train", "c"}, "unexpected argument 'c'"},
      {{"segment", "--internal-tags", "--tags"},
       "--tags and --internal-tags exclude each other; give one"},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.args);
    const std::string& command = c.args[0];
    EXPECT_EQ(r.status, 2) << c.message;
    // The whole of standard error is compared, so an extra line of output fails the test as well
    // as a changed wording.
    EXPECT_EQ(r.err, "veldra " + command + ": " + c.message +
                         "\nRun 'veldra " + command +
                         " --help' for the options.\n");
    EXPECT_EQ(r.out, "");
  }
  // Arguments are handled from left to right: an unknown option before -h is an error, while -h
  // first prints the help and the rest is not looked at.
  for (const char* command : {"batch", "segment", "dict", "train"}) {
    const RunResult r = Run({command, "--frobnicate", "-h"});
    EXPECT_EQ(r.status, 2) << command;  // read in order
    const RunResult h = Run({command, "-h", "--frobnicate"});
    EXPECT_EQ(h.status, 0) << command;
    EXPECT_EQ(h.out.rfind("Usage:", 0), 0u) << h.out;
    EXPECT_EQ(h.err, "");
  }
}

TEST_F(CliTest, BatchVerboseNamesTheDataFolder) {
  fs::create_directories(tmp_.path() + "/ok/c");
  WriteFile(tmp_.path() + "/ok/c/a.txt", "我们");
  const RunResult r =
      Run({"batch", tmp_.path() + "/ok", "--data", data(), "--verbose"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The line goes to standard error and gives both the folder and how it was chosen.
  EXPECT_NE(r.err.find("data folder " + data() + " (given with --data)"),
            std::string::npos)
      << r.err;
}

// Splits an output line at single spaces.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // Splitting with getline keeps empty pieces, which the >> operator would swallow: two spaces in
  // a row give an empty word that the caller can detect. A single space at the end gives no extra
  // piece, and an empty line gives no words.
  std::istringstream in(line);
  while (std::getline(in, word, ' ')) words.push_back(word);
  return words;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  // A last line without a line feed still counts, and a final line feed adds no empty line. A
  // carriage return stays in the line, so callers have to allow for it.
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Joining the output words must give back the input without its blanks, in both encodings and with
// each kind of tag. The text mixes full-width and ASCII characters, symbols and blank lines, so
// anything dropped, doubled or reordered shows up.
TEST_F(CliTest, SegmentRoundTripsEveryCharacter) {
  const std::string input =
      "我们喜欢读书，Hello World! 2008年3.14元 今天天气很好。\n"
      "\n"
      "  （１９９８年）ＡＢＣ大型比赛开始了……“图书馆”；a-b_c@d.e\r\n"
      "今天 天气\tvery   good！\n"
      "no line end";
  const std::string file = tmp_.path() + "/in.txt";
  WriteFile(file, input);
  const std::vector<std::string> in = Lines(input);
  for (const std::string encoding : {"gbk", "utf-8"}) {
    const bool utf8 = encoding == "utf-8";
    // The GBK pass uses the file as first written, and the UTF-8 pass replaces it. The lines in
    // memory stay GBK and are converted when compared.
    if (utf8) WriteFile(file, Utf8(input));
    for (const char* tags : {"", "--tags", "--internal-tags"}) {
      std::vector<std::string> args = {"segment", "--data", data(),
                                       "--encoding", encoding, file};
      if (*tags) args.push_back(tags);
      const RunResult r = Run(args);
      ASSERT_EQ(r.status, 0) << r.err;
      const std::vector<std::string> out = Lines(r.out);
      // Fatal, because the loop below indexes the output with the input's line numbers.
      ASSERT_EQ(out.size(), in.size()) << r.out;  // one line per line
      for (size_t i = 0; i < in.size(); ++i) {
        std::string expected;
        for (char c : utf8 ? Utf8(in[i]) : in[i]) {
          // Blanks can be dropped byte by byte: the second byte of a GBK character is at least
          // 0x40 and the bytes of a multi-byte UTF-8 character are at least 0x80, so none of these
          // three values is part of a longer character.
          if (c != ' ' && c != '\t' && c != '\r') expected += c;
        }
        std::string joined;
        for (std::string w : SplitWords(out[i])) {
          ASSERT_FALSE(w.empty()) << "double space in: " << out[i];
          if (*tags) {
            // Searches from the end because the word itself may contain a slash. The tag is what
            // follows the last one, and it must not be empty.
            const size_t slash = w.rfind('/');
            ASSERT_NE(slash, std::string::npos) << w;
            ASSERT_GT(w.size(), slash + 1) << w;
            w.resize(slash);
          }
          joined += w;
        }
        EXPECT_EQ(joined, expected) << encoding << " " << tags;
      }
    }
  }
}

TEST_F(CliTest, SegmentWordsAndTags) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string output;
  };
  // Segment differs from batch in what it prints: punctuation is kept, lines have no trailing
  // space, and the tags are finer, such as 今天/nt and 比赛/vn where batch gives 今天/n and 比赛/v. A line
  // of blanks becomes an empty line, and a last line without a line feed gets one.
  const Case cases[] = {
      {{}, "今天天气很好。\n", "今天 天气 很 好 。\n"},
      {{"--tags"}, "今天天气很好\n", "今天/nt 天气/n 很/d 好/a\n"},
      {{"--internal-tags"}, "今天天气很好\n", "今天/t 天气/n 很/d 好/a\n"},
      {{"--tags"}, "大型比赛\n", "大型/f 比赛/vn\n"},
      // Standard input, several lines, blank ones kept.
      {{"-"}, "我们\n\n  \n读书", "我们\n\n\n读书\n"},
  };
  for (const Case& c : cases) {
    // No file is named in most cases, and the command then reads standard input, just as it does
    // for "-".
    std::vector<std::string> args = {"segment", "--data", data()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = Run(args, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.output) << c.input;
  }
}

// Lines segmented in parallel come out in input order, the same as with
// one job, over several files and standard input.
TEST_F(CliTest, SegmentJobsKeepTheOrder) {
  std::string text;
  const char* lines[] = {"今天天气很好。", "", "我们喜欢读书", "大型比赛",
                         "ABC 2008年", "很好"};
  // Every seventh line gets a second phrase, so the pattern repeats after 42 lines and not after
  // 6, which makes swapped lines easier to notice. For i = 14 the line is 我们喜欢读书 followed by ABC
  // 2008年. No phrase contains a line feed, so there are exactly 300 lines.
  for (int i = 0; i < 300; ++i) {
    text += lines[i % 6];
    if (i % 7 == 0) text += lines[(i + 2) % 6];
    text += "\n";
  }
  WriteFile(tmp_.path() + "/a.txt", text);
  WriteFile(tmp_.path() + "/b.txt", "我们\n读书");
  std::string expected;
  for (const char* jobs : {"1", "2", "3", "16"}) {
    // Standard input is named between the two files, so its single line must come out between
    // theirs.
    const RunResult r =
        Run({"segment", "--data", data(), "--tags", "--jobs", jobs,
             tmp_.path() + "/a.txt", "-", tmp_.path() + "/b.txt"},
            "很好\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The first pass, with one job, sets the reference for the others.
    if (expected.empty()) expected = r.out;
    EXPECT_EQ(r.out, expected) << "--jobs " << jobs;
  }
  // Checks the reference itself, since equal but truncated outputs would pass the comparisons
  // above: 300 lines from a.txt, 1 from standard input and 2 from b.txt.
  EXPECT_EQ(Lines(expected).size(), 300u + 1 + 2);
  for (const char* bad : {"0", "x", "1025", ""}) {
    const RunResult r = Run({"segment", "--data", data(), "--jobs", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--jobs"), std::string::npos) << r.err;
  }
}

// With a word-formation model that knows 铁栅栏, the default stages join it
// and --stages 7 gives the seed pipeline's output, in both commands.
TEST_F(CliTest, StagesSevenIsTheSeedPipeline) {
  const std::string input = "铁栅栏很好\n";
  // Taken before the model file is written, to show that the dictionary alone leaves 铁栅栏 as single
  // characters.
  const RunResult before = Run({"segment", "--data", data()}, input);
  ASSERT_EQ(before.status, 0) << before.err;
  EXPECT_EQ(before.out, "铁 栅 栏 很 好\n");
  std::string error;
  // The letters match the characters one to one: 铁 B, 栅 M and 栏 E make one word, while 很 S and 好 S
  // stand alone. Each command is a new process, so the next run loads this file.
  ASSERT_TRUE(CWordFormation::Write(
      testmodel::Memorize("铁栅栏很好", "BMESS"), data() + "/wordform.mdl",
      &error))
      << error;
  // The mask is a sum of bits, and the word is joined in exactly the cases that include 16: 16
  // itself, 23 (16 + 7) and 80 (64 + 16). 0, 7 and 64 lack it and give the same output as without
  // the model.
  const struct {
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {{}, "铁栅栏 很 好\n"},
      {{"--stages", "7"}, "铁 栅 栏 很 好\n"},
      {{"--stages", "0"}, "铁 栅 栏 很 好\n"},
      {{"--stages", "16"}, "铁栅栏 很 好\n"},
      {{"--stages", "23", "--tags"}, "铁栅栏/n 很/d 好/a\n"},
      // The joint decision weighs the words it has; without proposals it
      // has only the characters.
      {{"--stages", "80"}, "铁栅栏 很 好\n"},
      {{"--stages", "64"}, "铁 栅 栏 很 好\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"segment", "--data", data()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = Run(args, input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.output) << c.args.size();
  }

  const std::string work = tmp_.path() + "/work";
  fs::create_directories(work + "/c");
  WriteFile(work + "/c/d.txt", input);
  const std::string split = tmp_.path() + "/Split/c/d_cla.txt";
  ASSERT_EQ(Run({"batch", work, "--data", data(), "--quiet"}).status, 0);
  EXPECT_EQ(ReadFile(split), "铁栅栏 很 好 ");
  // Writes over the output of the default run, so the check below also shows that an existing
  // document output is replaced.
  ASSERT_EQ(Run({"batch", work, "--data", data(), "--quiet", "--stages", "7"})
                .status,
            0);
  EXPECT_EQ(ReadFile(split), "铁 栅 栏 很 好 ");
  EXPECT_EQ(Run({"batch", work, "--data", data(), "--stages", "256"}).status, 2);

  // The trainer's scoring runs every mask the commands accept.
  const std::string gold = tmp_.path() + "/gold.txt";
  WriteFile(gold, "20260101-01-001-001/m  铁栅栏/n  很/d  好/a\n");
  const std::string dump = tmp_.path() + "/eval";
  // The --dump value is a prefix: each mask writes its own file, here eval.7.txt and eval.31.txt.
  // 31 includes the bit 16 that joins the word and 7 does not, so the word is whole in one dump
  // only.
  const RunResult eval = Run({"train", "--eval", "--gold", gold, "--data",
                              data(), "--mask", "7,31", "--dump", dump,
                              "--quiet"});
  ASSERT_EQ(eval.status, 0) << eval.err;
  EXPECT_NE(eval.out.find("mask 31"), std::string::npos) << eval.out;
  EXPECT_NE(ReadFile(dump + ".31.txt").find("铁栅栏"), std::string::npos);
  EXPECT_EQ(ReadFile(dump + ".7.txt").find("铁栅栏"), std::string::npos);
}

TEST_F(CliTest, SegmentFailures) {
  EXPECT_EQ(Run({"segment", "--data", data(), "--stages", "256"}).status, 2);
  EXPECT_EQ(Run({"segment", "--data", data(), "--stages", "x"}).status, 2);
  EXPECT_EQ(Run({"segment", "--data", data(), "--bogus"}).status, 2);
  // The options are valid here, so the failure comes from loading the data: status 1, with the
  // file that could not be loaded named in the message.
  RunResult r = Run({"segment", "--data", tmp_.path() + "/nodata"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("coreDict.dct"), std::string::npos) << r.err;
  // A missing file is reported; the others are still segmented.
  WriteFile(tmp_.path() + "/a.txt", "我们\n");
  // The missing file comes first on purpose: output from a.txt proves that the command went on
  // after the failure, while the status still reports it.
  r = Run({"segment", "--data", data(), tmp_.path() + "/missing",
           tmp_.path() + "/a.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "我们\n");
  EXPECT_NE(r.err.find("missing"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace veldra
