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

// Runs the `segment` and `batch` commands on small inputs in GBK, UTF-8, GB18030 and UTF-16 and
// compares exit status, output bytes and messages exactly. Plain literals stand for GBK bytes and
// `U8(u8"...")` for UTF-8 ones, so the expectations hold only when narrow literals are compiled as
// GBK. `segment` tests feed standard input or named files; `batch` tests first write documents
// into a work folder, then run, then read the results back from the Split folder beside it.
// `Utf16` builds the UTF-16 inputs from UTF-8 text, byte order mark included.
const std::string kBom = "\xEF\xBB\xBF";

using EncodingCliTest = test::ShippedDataCliTest;

TEST_F(EncodingCliTest, SegmentAnswersInTheEncodingItRead) {
  struct Case {
    const char* name;
    std::string input;
    std::string output;
    const char* read;  // what --verbose says, or "" for no decision
  };
  // The two mark cases show that the mark never reaches the output, and that it settles the
  // encoding even when the rest is ASCII. The last two cases guard against deciding too early, on
  // an ASCII line or on a GBK prefix that happens to be valid UTF-8.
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
    // ASCII bytes are the same in GBK and UTF-8, so there is nothing to decide and even
    // `--verbose` must stay silent about it.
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
  // The answers are joined in argument order, each in its own file's encoding, so this one stream
  // holds GBK bytes followed by UTF-8 bytes.
  EXPECT_EQ(r.out, "今天 天气 很 好 。\n" + U8(u8"今天 天气 很 好 。\n"));
  // Forced encodings read as they say.
  EXPECT_EQ(Run({"segment", "--data", data(), "--encoding", "gbk", gbk}).out,
            "今天 天气 很 好 。\n");
  EXPECT_EQ(
      Run({"segment", "--data", data(), "--encoding", "utf-8", utf8}).out,
      U8(u8"今天 天气 很 好 。\n"));
  // An unknown encoding name gives status 2, distinct from the 1 that a run failing on its input
  // returns.
  EXPECT_EQ(Run({"segment", "--data", data(), "--encoding", "latin1"}).status,
            2);
}

// Fixture for `batch`: documents go to work/class, and the folder name "class" reappears in both
// the output folder Split/class and the summary Split/class.txt. The three paths must change
// together.
class BatchEncodingTest : public EncodingCliTest {
 protected:
  void Document(const std::string& name, const std::string& bytes) {
    fs::create_directories(tmp_.path() + "/work/class");
    tmp_.Write("work/class/" + name, bytes);
  }
  // `extra` is appended last. A test may call this again: the documents stay, and the next run
  // writes to the same Split folder.
  test::RunResult Batch(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"batch", tmp_.path() + "/work", "--data",
                                     data(), "--quiet", "--keep-stop-words"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  // `title` is the document's name without ".txt": a.txt is read back from a_cla.txt.
  std::string Output(const std::string& title) {
    return test::ReadBytes(tmp_.path() + "/Split/class/" + title + "_cla.txt");
  }
  // The summary is the number of documents, then one line per document, each ended by CRLF.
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
  // Every character here exists in GBK, so turning b.txt and c.txt into GBK loses nothing and no
  // warning is due.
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
  // The emoji are the only characters GBK lacks. They split no other word, and b.txt, being GBK,
  // is what makes the whole batch come out in GBK.
  Document("a.txt", U8(u8"今天\U0001F600天气\U0001F600很好。"));
  Document("b.txt", "今天天气很好。");
  test::RunResult r = Batch();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Output("a"), "今天 天气 很 好 ");
  const std::string doc = tmp_.path() + "/work/class/a.txt";
  // The offset counts from zero in the UTF-8 bytes: 今天 takes 2 x 3 = 6 bytes, so the first emoji
  // starts at byte 6. Both emoji are counted in one message.
  const std::string warning =
      doc + ": 2 characters that GBK cannot hold, or bytes that are not "
            "UTF-8 (the first at byte 6), left out of the output";
  EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
  // The first and last occurrence being the same place proves the warning appears once; the check
  // before it rules out that both searches found nothing.
  EXPECT_EQ(r.err.find(warning), r.err.rfind(warning));
  EXPECT_EQ(r.err.find("b.txt"), std::string::npos) << r.err;

  // Forced UTF-8 on a GBK document: its bytes are not UTF-8, so it is not
  // segmented, and the run fails naming it; the UTF-8 one is still written.
  r = Batch({"--encoding", "utf-8"});
  ASSERT_EQ(r.status, 1) << r.err;
  // The 7 characters of b.txt make 14 GBK bytes. Read as UTF-8, only DC BA (the end of 很 and start
  // of 好) and C3 A1 (the end of 好 and start of 。) form valid pairs, which leaves 14 - 4 = 10 bytes
  // that are not UTF-8.
  EXPECT_NE(r.err.find(tmp_.path() +
                       "/work/class/b.txt:1: 10 of its 14 non-ASCII bytes "
                       "(the first on this line) are not UTF-8, but "
                       "--encoding utf-8 reads the document as UTF-8; not "
                       "segmented"),
            std::string::npos)
      << r.err;
  // Its summary line stays empty, as for a document that cannot be read.
  EXPECT_EQ(Summary(), "2\r\n" + U8(u8"今天 天气 很 好 ") + "\r\n\r\n");
  // The earlier run left a GBK version under this name, so UTF-8 bytes here also show that the
  // output was replaced.
  EXPECT_EQ(Output("a"), U8(u8"今天 天气 很 好 "));

  // Forced GBK on a UTF-8 document: read as asked, and said; the GBK
  // document passes without a word.
  r = Batch({"--encoding", "gbk"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(tmp_.path() + "/work/class/a.txt: reads as UTF-8"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("b.txt"), std::string::npos) << r.err;
}

// GB18030 four-byte characters: U+1F600 and U+20000.
const std::string kEmojiGb18030 = "\x94\x39\xFC\x36";
// The second and fourth bytes are ASCII digits, so cutting these into two-byte characters would
// break them. From 90 30 81 30, which is U+10000, the distance is 5 x 12600 + 2 x 1260 + 1 x 10 +
// 6 = 65536, giving U+20000.
const std::string kHanGb18030 = "\x95\x32\x82\x36";

// UTF-16 of UTF-8 text, with its byte order mark.
std::string Utf16(const std::string& utf8, bool little) {
  // Holds whole code points; the split into 16-bit units happens in the last loop.
  std::u32string units;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length, and the mask below strips its length bits. The input must be
    // well-formed UTF-8, since nothing checks the bytes that follow. For 今, E4 BB 8A: n is 3, E4 &
    // 0F is 4, then adding six bits at a time gives 13B and 4ECA.
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? b : b & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    units.push_back(cp);
    i += n;
  }
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  // Appends one 16-bit unit in the chosen byte order; `u` must be below 0x10000, as higher bits
  // would be lost.
  auto put = [&](char32_t u) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    out += little ? lo : hi;
    out += little ? hi : lo;
  };
  for (char32_t cp : units) {
    // Code points above the 16-bit range become a surrogate pair. U+1F600 less 0x10000 is F600;
    // its top ten bits are 3D and its low ten 200, giving D83D DE00.
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

TEST_F(EncodingCliTest, SegmentReadsGb18030AndUtf16) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string output;
  };
  const std::string utf8 = U8(u8"今天\U0001F600天气很好。\n\U00020000好\n");
  const std::string utf8Out = U8(u8"今天 \U0001F600 天气 很 好 。\n\U00020000 好\n");
  const std::vector<Case> cases = {
      {"GB18030 four-byte characters pass through whole", {},
       "今天" + kEmojiGb18030 + "天气很好。\n" + kHanGb18030 + "好\n",
       "今天 " + kEmojiGb18030 + " 天气 很 好 。\n" + kHanGb18030 + " 好\n"},
      {"--encoding gb18030", {"--encoding", "gb18030"},
       kHanGb18030 + "今天天气很好。\n", kHanGb18030 + " 今天 天气 很 好 。\n"},
      {"UTF-16LE, answered in UTF-8", {}, Utf16(utf8, true), utf8Out},
      {"UTF-16BE, answered in UTF-8", {}, Utf16(utf8, false), utf8Out},
      {"UTF-16 whatever --encoding says", {"--encoding", "gbk"},
       Utf16(utf8, true), utf8Out},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"segment", "--data", data()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const test::RunResult r = Run(args, c.input);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.output);
    // This covers the UTF-16 input under `--encoding gbk` too: the byte order mark overrides the
    // option without a message.
    EXPECT_EQ(r.err, "");
  }
  // An unpaired surrogate is said.
  const test::RunResult r = Run({"segment", "--data", data()},
                                std::string("\xFF\xFE" "a\0\x3D\xD8\n\0", 8));
  ASSERT_EQ(r.status, 0) << r.err;
  // D83D is followed by a line feed instead of a low surrogate, so it comes out as U+FFFD (EF BF
  // BD), a word of its own. The input is built with its length, 8, because it contains zero bytes
  // that would end a plain literal.
  EXPECT_EQ(r.out, "a \xEF\xBF\xBD\n");
  EXPECT_NE(r.err.find("standard input: 1 UTF-16 unit that is no character"),
            std::string::npos)
      << r.err;
}

TEST_F(EncodingCliTest, SegmentReadsEachLineInTheEncodingItIsWrittenIn) {
  const std::string gbk = "今天天气很好。\n";
  const std::string gbkOut = "今天 天气 很 好 。\n";
  const std::string utf8 = U8(u8"今天天气很好。\n");
  const std::string utf8Out = U8(u8"今天 天气 很 好 。\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string output;
    int status;
    std::string said;
  };
  // Only lines with non-ASCII bytes are counted, but line numbers count all lines: in the first
  // case "the cat" is left out of the 3, yet the GBK line is number 3. A majority does not decide
  // the input's encoding: in the second case one GBK line stands against two UTF-8 lines and the
  // input is still called GBK.
  const std::vector<Case> cases = {
      {"UTF-8, then GBK", {}, utf8 + "the cat\n" + gbk + utf8,
       utf8Out + "the cat\n" + gbkOut + utf8Out, 0,
       "veldra segment: warning: standard input:3: 1 line (the first here) "
       "of 3 with non-ASCII bytes is written in GBK, not UTF-8 like the "
       "input; read and answered in GBK\n"},
      {"GBK, then UTF-8", {}, gbk + utf8 + utf8, gbkOut + utf8Out + utf8Out, 0,
       "veldra segment: warning: standard input:2: 2 lines (the first here) "
       "of 3 with non-ASCII bytes are written in UTF-8, not GBK like the "
       "input; read and answered in UTF-8\n"},
      {"forced UTF-8 on GBK fails", {"--encoding", "utf-8"}, gbk + gbk,
       "", 1,
       "veldra segment: standard input:1: 2 lines (the first here) of 2 with "
       "non-ASCII bytes are not UTF-8, but --encoding utf-8 has them read as "
       "UTF-8; their bytes pass through unsegmented\n"},
      {"forced UTF-8, a few GBK lines", {"--encoding", "utf-8"},
       utf8 + utf8 + gbk, "", 0,
       "veldra segment: warning: standard input:3: 1 line (the first here) "
       "of 3 with non-ASCII bytes is not UTF-8, but --encoding utf-8 has it "
       "read as UTF-8; its bytes pass through unsegmented\n"},
      {"forced GBK on UTF-8 warns", {"--encoding", "gbk"}, utf8, "", 0,
       "veldra segment: warning: standard input:1: 1 line (the first here) "
       "of 1 with non-ASCII bytes reads as UTF-8, but --encoding gbk has it "
       "read as GBK; its words may come out garbled\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"segment", "--data", data()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const test::RunResult r = Run(args, c.input);
    EXPECT_EQ(r.status, c.status) << r.err;
    // An empty `output` means the case does not check the output, not that none is expected.
    if (!c.output.empty()) {
      EXPECT_EQ(r.out, c.output);
    }
    // Comparing the whole text also proves that nothing else was said, such as a second warning
    // for a later line.
    EXPECT_EQ(r.err, c.said);
  }
}

TEST_F(BatchEncodingTest, Gb18030Utf16AndMixedLinesAreRead) {
  const std::string gbk = "今天天气很好。";
  Document("a.txt", "今天" + kEmojiGb18030 + "天气很好。");
  Document("b.txt", Utf16(U8(u8"今天天气\U0001F600很好。"), true));
  Document("c.txt", Utf16(U8(u8"今天天气很好。"), false));
  // A GBK line between two UTF-8 lines makes this a GBK document for `batch`, so the UTF-8 lines
  // are the ones reported, whereas `segment` calls a similar mix UTF-8 input.
  Document("d.txt", U8(u8"今天天气很好。\n") + "陆路运输很忙。\n" +
                        U8(u8"今天天气很好。\n"));
  const test::RunResult r = Batch();
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string out = "今天 天气 很 好 ";
  EXPECT_EQ(Output("a"), out);
  EXPECT_EQ(Output("b"), out);
  EXPECT_EQ(Output("c"), out);
  // Line breaks inside a document are not kept: the three lines run together, parted only by the
  // space after each word.
  EXPECT_EQ(Output("d"), out + "陆路 运输 很 忙 " + out);
  const std::string dir = tmp_.path() + "/work/class/";
  // Offsets refer to the text as it is read. In a.txt 今天 is 2 x 2 = 4 GBK bytes. In b.txt the four
  // characters before the emoji count as 4 x 3 = 12 UTF-8 bytes, not as the 10 bytes that they and
  // the mark take in the UTF-16 file.
  for (const std::string& said : {
           dir + "a.txt: 1 GB18030 four-byte character, which GBK cannot "
                 "hold (the first at byte 4), left out of the output",
           dir + "b.txt: 1 character that GBK cannot hold, or bytes that are "
                 "not UTF-8 (the first at byte 12), left out of the output",
           dir + "d.txt:1: 2 lines (the first here) of 3 with non-ASCII bytes "
                 "written in UTF-8 in a GBK document; read as UTF-8",
       }) {
    EXPECT_NE(r.err.find(said), std::string::npos) << said << "\n" << r.err;
  }
  EXPECT_EQ(r.err.find("c.txt"), std::string::npos) << r.err;
}

// UTF-16 counts with UTF-8 when the output encoding is chosen, so without a GBK document the batch
// stays in UTF-8.
TEST_F(BatchEncodingTest, Utf16DocumentsAloneAreWrittenInUtf8) {
  Document("a.txt", Utf16(U8(u8"今天天气很好。"), true));
  Document("b.txt", U8(u8"陆路运输很忙。"));
  const test::RunResult r = Batch();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Output("a"), U8(u8"今天 天气 很 好 "));
  EXPECT_EQ(Output("b"), U8(u8"陆路 运输 很 忙 "));
}

}  // namespace
}  // namespace veldra
