// --encoding auto (the default) end to end, with the shipped data: every
// input is read in its own encoding; `segment` answers in it, `batch`
// writes GBK unless every document is UTF-8, and never drops a character
// without saying so.
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/common/cli_runner.h"
#include "tests/common/temp_dir.h"

namespace veldra {
namespace {

namespace fs = std::filesystem;

using test::U8;

const std::string kBom = "\xEF\xBB\xBF";

using EncodingCliTest = test::ShippedDataCliTest;

TEST_F(EncodingCliTest, SegmentAnswersInTheEncodingItRead) {
  struct Case {
    const char* name;
    std::string input;
    std::string output;
    const char* read;  // what --verbose says, or "" for no decision
  };
  const std::vector<Case> cases = {
      {"GBK", "今天天气很好。\n", "今天 天气 很 好 。\n", "GBK"},
      {"UTF-8", U8(u8"今天天气很好。\n"), U8(u8"今天 天气 很 好 。\n"),
       "UTF-8"},
      {"UTF-8 with a byte order mark (dropped)",
       kBom + U8(u8"今天天气很好。\n"), U8(u8"今天 天气 很 好 。\n"),
       "UTF-8"},
      {"a byte order mark alone decides", kBom + "the cat\n", "the cat\n",
       "UTF-8"},
      {"ASCII only", "the cat 2008\n", "the cat 2008\n", ""},
      {"ASCII lines, then GBK", "the cat\n今天天气很好。\n",
       "the cat\n今天 天气 很 好 。\n", "GBK"},
      // 陆路 is C2 BD C2 B7 in GBK: two valid UTF-8 characters.
      {"GBK that begins as valid UTF-8", "陆路运输很忙。\n",
       "陆路 运输 很 忙 。\n", "GBK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::RunResult r =
        Run({"segment", "--data", data(), "--verbose"}, c.input);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.output);
    const std::string said =
        std::string("standard input read as ") + c.read + "\n";
    if (c.read[0] != '\0') {
      EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err.find("read as"), std::string::npos) << r.err;
    }
  }
}

TEST_F(EncodingCliTest, SegmentDecidesForEachFile) {
  const std::string gbk = tmp_.Write("gbk.txt", "今天天气很好。\n");
  const std::string utf8 =
      tmp_.Write("utf8.txt", U8(u8"今天天气很好。\n"));
  const test::RunResult r = Run({"segment", "--data", data(), gbk, utf8});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "今天 天气 很 好 。\n" + U8(u8"今天 天气 很 好 。\n"));
  // Forced encodings read as they say.
  EXPECT_EQ(Run({"segment", "--data", data(), "--encoding", "gbk", gbk}).out,
            "今天 天气 很 好 。\n");
  EXPECT_EQ(
      Run({"segment", "--data", data(), "--encoding", "utf-8", utf8}).out,
      U8(u8"今天 天气 很 好 。\n"));
  EXPECT_EQ(Run({"segment", "--data", data(), "--encoding", "latin1"}).status,
            2);
}

class BatchEncodingTest : public EncodingCliTest {
 protected:
  void Document(const std::string& name, const std::string& bytes) {
    fs::create_directories(tmp_.path() + "/work/class");
    tmp_.Write("work/class/" + name, bytes);
  }
  test::RunResult Batch(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"batch", tmp_.path() + "/work", "--data",
                                     data(), "--quiet", "--keep-stop-words"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  std::string Output(const std::string& title) {
    return test::ReadBytes(tmp_.path() + "/Split/class/" + title + "_cla.txt");
  }
  std::string Summary() {
    return test::ReadBytes(tmp_.path() + "/Split/class.txt");
  }
};

TEST_F(BatchEncodingTest, MixedDocumentsAreEachReadInTheirOwnAndWrittenInGbk) {
  Document("a.txt", "今天天气很好。");
  Document("b.txt", U8(u8"今天天气很好。"));
  Document("c.txt", kBom + U8(u8"今天天气很好。"));
  Document("d.txt", "the cat 2008");
  Document("e.txt", "陆路运输很忙。");
  const test::RunResult r = Batch();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string gbk = "今天 天气 很 好 ";
  EXPECT_EQ(Output("a"), gbk);
  EXPECT_EQ(Output("b"), gbk);
  EXPECT_EQ(Output("c"), gbk);
  EXPECT_EQ(Output("d"), "the cat ");  // the batch output leaves numbers out
  EXPECT_EQ(Output("e"), "陆路 运输 很 忙 ");
  EXPECT_EQ(Summary(), "5\r\n" + gbk + "\r\n" + gbk + "\r\n" + gbk +
                           "\r\nthe cat \r\n陆路 运输 很 忙 \r\n");
}

TEST_F(BatchEncodingTest, AllUtf8DocumentsAreWrittenInUtf8) {
  Document("a.txt", U8(u8"今天天气很好。"));
  Document("b.txt", kBom + U8(u8"陆路运输很忙。"));
  Document("c.txt", "the cat 2008");  // ASCII is UTF-8 too
  const test::RunResult r = Batch();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Output("a"), U8(u8"今天 天气 很 好 "));
  EXPECT_EQ(Output("b"), U8(u8"陆路 运输 很 忙 "));
  EXPECT_EQ(Summary(), "3\r\n" + U8(u8"今天 天气 很 好 \r\n陆路 运输 很 忙 ") +
                           "\r\nthe cat \r\n");
}

TEST_F(BatchEncodingTest, CharactersThatCannotBeHeldAreNamedOncePerDocument) {
  Document("a.txt", U8(u8"今天\U0001F600天气\U0001F600很好。"));
  Document("b.txt", "今天天气很好。");
  test::RunResult r = Batch();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Output("a"), "今天 天气 很 好 ");
  const std::string doc = tmp_.path() + "/work/class/a.txt";
  const std::string warning =
      doc + ": 2 characters that GBK cannot hold, or bytes that are not "
            "UTF-8 (the first at byte 6), left out of the output";
  EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(warning), r.err.rfind(warning));
  EXPECT_EQ(r.err.find("b.txt"), std::string::npos) << r.err;

  // Forced UTF-8 on a GBK document: its bytes are not UTF-8, and that is
  // said too.
  r = Batch({"--encoding", "utf-8"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(tmp_.path() + "/work/class/b.txt: "),
            std::string::npos)
      << r.err;

  // Forced GBK on a UTF-8 document: read as asked, and said; the GBK
  // document passes without a word.
  r = Batch({"--encoding", "gbk"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(tmp_.path() + "/work/class/a.txt: reads as UTF-8"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("b.txt"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace veldra
