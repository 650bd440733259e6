// The scan of a work directory and the batch run in process: output root,
// class and document order, what counts as a class or a document, and the
// failures the run reports and survives.
#include "app/batch.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/file_io.h"
#include "engine/text/encoding.h"
#include "gtest/gtest.h"
#include "tests/app/test_data.h"

namespace veldra {
namespace {

namespace fs = std::filesystem;
using apptest::ReadFile;
using apptest::TempDir;
using apptest::WriteFile;

std::string Utf8(const std::string& gbk) {
  std::string out;
  EXPECT_TRUE(GbkToUtf8(gbk, &out));
  return out;
}

TEST(ScanWorkDirTest, OutputRootLiesBesideTheWorkDirectory) {
  TempDir tmp;
  const std::string base = tmp.path();
  fs::create_directories(base + "/corpus/train");
  struct Case {
    std::string chosen;
    std::string workDir;
    std::string outputDir;
  };
  const Case cases[] = {
      {base + "/corpus/train", base + "/corpus/train/", base + "/corpus/Split/"},
      {base + "/corpus/train/", base + "/corpus/train/", base + "/corpus/Split/"},
      {base + "/corpus/./train/../train", base + "/corpus/train/",
       base + "/corpus/Split/"},
      {base + "/corpus/train/.", base + "/corpus/train/", base + "/corpus/Split/"},
  };
  for (const Case& c : cases) {
    ScanResult scan;
    std::string error;
    ASSERT_TRUE(ScanWorkDir(c.chosen, &scan, &error)) << c.chosen << error;
    EXPECT_EQ(scan.workDir, c.workDir) << c.chosen;
    EXPECT_EQ(scan.outputDir, c.outputDir) << c.chosen;
  }
  // Scanning names the output root; only a run that writes makes it.
  EXPECT_FALSE(fs::exists(base + "/corpus/Split"));
  EXPECT_FALSE(fs::exists(base + "/corpus/train/Split"));

  // A relative path is taken from the current directory.
  const std::string cwd = fs::current_path().string();
  fs::current_path(base + "/corpus");
  ScanResult scan;
  std::string error;
  EXPECT_TRUE(ScanWorkDir("train", &scan, &error)) << error;
  fs::current_path(cwd);
  EXPECT_EQ(scan.workDir, base + "/corpus/train/");
  EXPECT_EQ(scan.outputDir, base + "/corpus/Split/");
}

TEST(ScanWorkDirTest, ClassesAndDocuments) {
  TempDir tmp;
  const std::string w = tmp.path() + "/work/";
  fs::create_directories(w + "体育/deep");
  fs::create_directories(w + "news.2008");
  fs::create_directories(w + "空");
  fs::create_directories(w + "Alpha");
  WriteFile(w + "readme.txt", "x");               // not in a class
  WriteFile(w + "体育/001.txt", "x");
  WriteFile(w + "体育/a.b.txt", "x");
  WriteFile(w + "体育/C.TXT", "x");               // the extension in any case
  WriteFile(w + "体育/notes.md", "x");            // not a document
  WriteFile(w + "体育/deep/002.txt", "x");        // too deep
  fs::create_directories(w + "体育/folder.txt");  // a folder is no document
  mkfifo((w + "体育/pipe.txt").c_str(), 0600);    // nor is a fifo
  WriteFile(w + "news.2008/n1.txt", "x");
  WriteFile(w + "Alpha/z.txt", "x");

  ScanResult scan;
  std::string error;
  ASSERT_TRUE(ScanWorkDir(tmp.path() + "/work", &scan, &error)) << error;
  // Byte order of the names; a dotted folder keeps its whole name.
  EXPECT_EQ(scan.classNames,
            (std::vector<std::string>{"Alpha", "news.2008", "空", "体育"}));
  EXPECT_EQ(scan.countLines,
            (std::vector<std::string>{"1\r\n", "1\r\n", "0\r\n", "3\r\n"}));
  EXPECT_EQ(scan.classCount, 4u);
  EXPECT_EQ(scan.docTotal, 5u);
  EXPECT_EQ(scan.status, Utf8("共4个子目录,总共5篇文本"));
}

TEST(ScanWorkDirTest, Failures) {
  TempDir tmp;
  ScanResult scan;
  std::string error;
  EXPECT_FALSE(ScanWorkDir(tmp.path() + "/missing", &scan, &error));
  EXPECT_NE(error.find(tmp.path() + "/missing"), std::string::npos) << error;
  EXPECT_EQ(scan.classCount, 0u);

  WriteFile(tmp.path() + "/file", "x");
  error.clear();
  EXPECT_FALSE(ScanWorkDir(tmp.path() + "/file", &scan, &error));
  EXPECT_NE(error.find("not a directory"), std::string::npos) << error;

  // An empty choice (a cancelled dialog) is no error and finds nothing.
  EXPECT_TRUE(ScanWorkDir("", &scan, &error));
  EXPECT_EQ(scan.classCount, 0u);
  EXPECT_TRUE(scan.classNames.empty());
}

// The output root is written to and its files replaced: it may never be the
// work directory, lie inside it or hold it, and nothing is created then.
TEST(ScanWorkDirTest, RefusesAWorkDirectoryTheOutputWouldOverwrite) {
  TempDir tmp;
  const std::string base = tmp.path();
  fs::create_directories(base + "/t/Split/c");
  WriteFile(base + "/t/Split/c/a.txt", "我们");
  WriteFile(base + "/t/Split/c/a_cla.txt", "an input document");
  // Links: Split beside the chosen folder leads to its parent (which holds
  // it), or into it.
  fs::create_directories(base + "/y/w/c");
  fs::create_directory_symlink(base + "/y", base + "/y/Split");
  fs::create_directories(base + "/z/w/out");
  fs::create_directory_symlink(base + "/z/w/out", base + "/z/Split");
  fs::create_directories(base + "/x/w/c");
  fs::create_directory_symlink(base + "/x/w", base + "/x/Split");
  struct Case {
    std::string chosen;
    std::string why;
  };
  const Case cases[] = {
      {base + "/t/Split", "is the work directory itself"},
      {base + "/t/Split/", "is the work directory itself"},
      {base + "/y/w", "would hold it"},
      {base + "/z/w", "would lie inside it"},
      {"/", "would lie inside it"},
      // Through links: Split beside the chosen folder is a link to it.
      {base + "/x/w", "is the work directory itself"},
  };
  for (const Case& c : cases) {
    ScanResult scan;
    std::string error;
    EXPECT_FALSE(ScanWorkDir(c.chosen, &scan, &error)) << c.chosen;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.chosen << ": " << error;
    EXPECT_EQ(scan.classCount, 0u);
  }
  EXPECT_EQ(ReadFile(base + "/t/Split/c/a_cla.txt"), "an input document");
  EXPECT_FALSE(fs::exists(base + "/t/Split/Split"));
}

class RunBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(apptest::WriteTestData(tmp_.path() + "/data", &error))
        << error;
    options_.dataDir = tmp_.path() + "/data";
    work_ = tmp_.path() + "/work/";
    split_ = tmp_.path() + "/Split/";
  }

  ScanResult Scan() {
    ScanResult scan;
    std::string error;
    EXPECT_TRUE(ScanWorkDir(work_, &scan, &error)) << error;
    return scan;
  }

  TempDir tmp_;
  BatchOptions options_;
  std::string work_;
  std::string split_;
};

TEST_F(RunBatchTest, NothingToDoAndDataFailure) {
  fs::create_directories(work_ + "empty");
  std::string error;
  EXPECT_EQ(RunBatch(Scan(), options_, nullptr, &error),
            BatchOutcome::NothingToDo);
  EXPECT_FALSE(fs::exists(split_));  // a run that writes nothing makes none

  WriteFile(work_ + "empty/a.txt", "我们");
  BatchOptions bad = options_;
  bad.dataDir = tmp_.path() + "/nodata";
  EXPECT_EQ(RunBatch(Scan(), bad, nullptr, &error),
            BatchOutcome::DataLoadFailed);
  EXPECT_NE(error.find("coreDict.dct"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(split_));  // nothing written, nothing made

  // A failed load leaves nothing behind: the next run loads afresh.
  EXPECT_EQ(RunBatch(Scan(), options_, nullptr, &error), BatchOutcome::Done)
      << error;
  EXPECT_EQ(ReadFile(split_ + "empty.txt"), "1\r\n我们 \r\n");
}

TEST_F(RunBatchTest, SurvivesFailuresAndReportsThem) {
  fs::create_directories(work_ + "c");
  WriteFile(work_ + "c/1.txt", "我们喜欢读书");
  WriteFile(work_ + "c/2.txt", std::string("今天\0天气", 10));
  // The summary's place is taken by a folder: the class is still processed.
  fs::create_directories(split_ + "c.txt");
  // A document whose output place is taken by a folder.
  fs::create_directories(split_ + "c/1_cla.txt");

  std::vector<BatchProgress> reports;
  std::string error;
  ASSERT_EQ(RunBatch(Scan(), options_,
                     [&](const BatchProgress& p) { reports.push_back(p); },
                     &error),
            BatchOutcome::Done);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0].documentsDone, 1u);
  EXPECT_EQ(reports[0].documentsTotal, 2u);
  EXPECT_EQ(reports[1].bytesDone, 12u + 10u);
  EXPECT_EQ(reports.back().failures, 2u);
  std::string all;
  for (const BatchProgress& p : reports) {
    for (const std::string& w : p.warnings) all += w + "\n";
  }
  EXPECT_NE(all.find("1_cla.txt"), std::string::npos) << all;
  EXPECT_NE(all.find("c.txt"), std::string::npos) << all;
  EXPECT_NE(all.find("NUL byte at offset 4"), std::string::npos) << all;
  EXPECT_EQ(ReadFile(split_ + "c/2_cla.txt"), "今天 ");
  // No temporary file is left behind.
  for (const auto& entry : fs::recursive_directory_iterator(split_)) {
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos)
        << entry.path();
  }
}

// "*.txt" matches in any case, so two documents can differ only in the
// case of their extension and share one output: the first in name order
// keeps it, the second is reported and its output is not written.
TEST_F(RunBatchTest, DocumentsSharingAnOutputAreReported) {
  fs::create_directories(work_ + "c");
  WriteFile(work_ + "c/a.TXT", "我们");
  WriteFile(work_ + "c/a.txt", "喜欢");
  WriteFile(work_ + "c/a.Txt", "读书");
  WriteFile(work_ + "c/b.txt", "今天");
  std::vector<BatchProgress> reports;
  std::string error;
  ASSERT_EQ(RunBatch(Scan(), options_,
                     [&](const BatchProgress& p) { reports.push_back(p); },
                     &error),
            BatchOutcome::Done);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().failures, 2u);
  std::string all;
  for (const BatchProgress& p : reports) {
    for (const std::string& w : p.warnings) all += w + "\n";
  }
  // Byte order: "a.TXT" < "a.Txt" < "a.txt".
  EXPECT_NE(all.find(work_ + "c/a.Txt: " + work_ + "c/a.TXT has the same "
                     "output"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find(work_ + "c/a.txt: " + work_ + "c/a.TXT has the same "
                     "output"),
            std::string::npos)
      << all;
  EXPECT_EQ(ReadFile(split_ + "c/a_cla.txt"), "我们 ");
  EXPECT_EQ(ReadFile(split_ + "c/b_cla.txt"), "今天 ");
  // The summary still has every document's line.
  EXPECT_EQ(ReadFile(split_ + "c.txt"),
            "4\r\n我们 \r\n读书 \r\n喜欢 \r\n今天 \r\n");
}

// A document name too long to take the ".part" suffix of the temporary
// file is still written.
TEST_F(RunBatchTest, LongDocumentNamesAreWritten) {
  fs::create_directories(work_ + "c");
  std::vector<std::string> titles;
  for (size_t length : {238u, 243u, 245u, 247u}) {
    titles.push_back(std::string(length, 'a'));
    WriteFile(work_ + "c/" + titles.back() + ".txt", "我们");
  }
  std::vector<BatchProgress> reports;
  std::string error;
  ASSERT_EQ(RunBatch(Scan(), options_,
                     [&](const BatchProgress& p) { reports.push_back(p); },
                     &error),
            BatchOutcome::Done);
  EXPECT_EQ(reports.back().failures, 0u);
  for (const std::string& title : titles) {
    EXPECT_EQ(ReadFile(split_ + "c/" + title + "_cla.txt"), "我们 ")
        << title.size();
  }
  for (const auto& entry : fs::recursive_directory_iterator(split_)) {
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos)
        << entry.path();
  }
}

TEST_F(RunBatchTest, ParallelRunGivesTheSameFiles) {
  // Enough documents for both workers, in two classes.
  for (int c = 0; c < 2; ++c) {
    const std::string dir = work_ + "class" + std::to_string(c) + "/";
    fs::create_directories(dir);
    for (int d = 0; d < 12; ++d) {
      std::string text;
      for (int k = 0; k <= d; ++k) {
        text += (k + c) % 2 ? "今天天气很好。" : "大型比赛开始，我们喜欢读书！";
      }
      WriteFile(dir + std::to_string(d) + ".txt", text);
    }
  }
  std::string error;
  ASSERT_EQ(RunBatch(Scan(), options_, nullptr, &error), BatchOutcome::Done);
  const auto serial = apptest::ReadTree(split_);
  fs::remove_all(split_);
  BatchOptions parallel = options_;
  parallel.jobs = 2;
  unsigned last = 0;
  bool ordered = true;
  ASSERT_EQ(RunBatch(Scan(), parallel,
                     [&](const BatchProgress& p) {
                       ordered = ordered && p.documentsDone == last + 1;
                       last = p.documentsDone;
                     },
                     &error),
            BatchOutcome::Done);
  EXPECT_TRUE(ordered);
  EXPECT_EQ(last, 24u);
  EXPECT_EQ(apptest::ReadTree(split_), serial);
  EXPECT_EQ(serial.size(), 2u + 2u + 24u);  // 2 folders, 2 summaries, 24 docs
}

}  // namespace
}  // namespace veldra
