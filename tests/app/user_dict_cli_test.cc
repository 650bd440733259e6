// --user-dict end to end, with the shipped data: user words come out whole
// in ordinary sentences, and a bad line stops the command before anything is
// segmented.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/common/cli_runner.h"
#include "tests/common/temp_dir.h"

namespace veldra {
namespace {

namespace fs = std::filesystem;

using test::U8;

using UserDictCliTest = test::ShippedDataCliTest;

// The words of one output line: "word/tag" tokens.
std::vector<std::string> Tokens(const std::string& line) {
  // Extraction skips any run of whitespace, newlines included, so output of several lines gives
  // one flat list, and empty output gives an empty one.
  std::vector<std::string> tokens;
  std::istringstream in(line);
  for (std::string t; in >> t;) tokens.push_back(t);
  return tokens;
}

bool HasToken(const std::string& line, const std::string& token) {
  const std::vector<std::string> tokens = Tokens(line);
  // The whole token must match, tag included: "砼/nz" does not satisfy a search for "砼/n", which a
  // plain substring search would accept.
  return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
}

// The word part of every token.
bool HasWord(const std::string& line, const std::string& word) {
  for (const std::string& t : Tokens(line)) {
    // The last slash splits word from tag; a token without one is compared whole, because substr
    // then gets npos as its length.
    if (t.substr(0, t.rfind('/')) == word) return true;
  }
  return false;
}

TEST_F(UserDictCliTest, UserWordsComeOutWhole) {
  // Checked token by token, so that the rest of each sentence may follow
  // the data as it is retrained.
  struct Case {
    const char* name;
    std::string dictionary;
    std::string sentence;
    // Left empty, it skips the check of the run without the dictionary.
    std::string split;                // a word the data alone splits
    std::vector<std::string> whole;   // word/tag with the dictionary
    std::vector<std::string> absent;  // words not whole with it
  };
  // Words listed without a tag are expected as /n. The last two cases share a sentence and differ
  // only in line order: ending on 300000 keeps 信息技术 whole, ending on 1 does not.
  const std::vector<Case> cases = {
      {"a new word inside a sentence", U8(u8"云芯智算\n"),
       U8(u8"公司推出了云芯智算平台。"), U8(u8"云芯智算"),
       {U8(u8"云芯智算/n"), U8(u8"平台/n")}, {}},
      {"a word over a dictionary word (邦德), and a prefix of another "
       "user word",
       U8(u8"瑞邦德信\n瑞邦\n"), U8(u8"瑞邦公司和瑞邦德信合作。"),
       U8(u8"瑞邦德信"), {U8(u8"瑞邦/n"), U8(u8"瑞邦德信/n")},
       {U8(u8"邦德")}},
      {"a one-character word with a tag", U8(u8"砼 10 nz\n"),
       U8(u8"工地上浇了砼。"), "", {U8(u8"砼/nz")}, {}},
      {"digits and Latin letters", U8(u8"云芯X1 100 nz\n"),
       U8(u8"云芯X1发布了。"), U8(u8"云芯X1"), {U8(u8"云芯X1/nz")}, {}},
      {"the same word twice: the last frequency counts",
       U8(u8"信息技术 1\n信息技术 300000\n"),
       U8(u8"我们讨论信息技术的问题。"), U8(u8"信息技术"),
       {U8(u8"信息技术/n")}, {}},
      {"the same word twice, the other way round",
       U8(u8"信息技术 300000\n信息技术 1\n"),
       U8(u8"我们讨论信息技术的问题。"), U8(u8"信息技术"), {},
       {U8(u8"信息技术")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dict = tmp_.Write("user.txt", c.dictionary);
    const std::vector<std::string> common = {
        "segment", "--data",  data(), "--internal-tags", "--stages",
        "7",       "--encoding", "utf-8"};
    test::RunResult r = Run(common, c.sentence + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // This run has no user dictionary. If the data alone already kept the word whole, the second
    // run would pass without proving that the dictionary had any effect.
    if (!c.split.empty()) {
      EXPECT_FALSE(HasWord(r.out, c.split)) << r.out;
    }
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--user-dict", dict});
    r = Run(args, c.sentence + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& token : c.whole) {
      EXPECT_TRUE(HasToken(r.out, token)) << token << " in " << r.out;
    }
    for (const std::string& word : c.absent) {
      EXPECT_FALSE(HasWord(r.out, word)) << word << " in " << r.out;
    }
  }
}

TEST_F(UserDictCliTest, SeveralFilesAndTheBatchRun) {
  const std::string first = tmp_.Write("first.txt", U8(u8"云芯智算\n"));
  const std::string second =
      tmp_.Write("second.txt", U8(u8"# terms of the lab\n瑞邦德信 5000 nz\n"));
  const std::string work = tmp_.path() + "/work";
  // The folder has to exist first, since the stream that writes a.txt creates no parent
  // directories.
  fs::create_directories(work + "/tech");
  tmp_.Write("work/tech/a.txt", U8(u8"瑞邦德信推出了云芯智算平台。"));
  const test::RunResult r =
      Run({"batch", work, "--data", data(), "--encoding", "utf-8", "--tags",
           "--quiet", "--verbose", "--jobs", "2", "--user-dict", first,
           "--user-dict", second});
  ASSERT_EQ(r.status, 0) << r.err;
  // One word from each file; the "#" line in the second is not counted.
  EXPECT_NE(r.err.find("2 user words from 2 files"), std::string::npos)
      << r.err;
  const std::string out =
      test::ReadBytes(tmp_.path() + "/Split/tech/a_cla.txt");
  // The file gives this word the tag nz, yet /n is expected: unlike the first test, this run
  // passes --tags and not --internal-tags.
  EXPECT_TRUE(HasToken(out, U8(u8"瑞邦德信/n"))) << out;
  EXPECT_TRUE(HasToken(out, U8(u8"云芯智算/n"))) << out;
}

TEST_F(UserDictCliTest, BadLinesStopTheCommandBeforeAnySegmenting) {
  const std::string dict =
      tmp_.Write("bad.txt", U8(u8"云芯智算\n瑞邦 many\n\n砼 5 zz\n"));
  const std::string missing = tmp_.path() + "/missing.txt";
  test::RunResult r =
      Run({"segment", "--data", data(), "--encoding", "utf-8", "--user-dict",
           dict, "--user-dict", missing},
          U8(u8"我们\n"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(dict + ":2: frequency 'many'"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(dict + ":4: unknown tag 'zz'"), std::string::npos)
      << r.err;
  // All three faults have to appear in one run, so loading may not stop at the first.
  EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;

  const std::string work = tmp_.path() + "/work";
  fs::create_directories(work + "/tech");
  tmp_.Write("work/tech/a.txt", U8(u8"我们"));
  r = Run({"batch", work, "--data", data(), "--user-dict", dict});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(dict + ":2:"), std::string::npos) << r.err;
  // Batch output goes to Split beside the work folder; its absence shows that nothing was written.
  EXPECT_FALSE(fs::exists(tmp_.path() + "/Split"));

  // The option comes last, without its file name.
  r = Run({"segment", "--data", data(), "--user-dict"});
  EXPECT_EQ(r.status, 2);

  // The words of a UTF-8 file would read as other characters in GBK.
  const std::string utf8 = tmp_.Write("utf8.txt", U8(u8"云芯智算\n"));
  // The input is a plain literal, hence GBK like the --encoding given; only the dictionary
  // disagrees.
  r = Run({"segment", "--data", data(), "--encoding", "gbk", "--user-dict",
           utf8},
          "我们\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(utf8 + ": is UTF-8 text"), std::string::npos) << r.err;
}

TEST_F(UserDictCliTest, AHundredThousandWordsLoad) {
  // Correctness at scale; the load time is measured, not tested (see
  // docs/user-dictionary.md).
  std::string text;
  const std::string chars = U8(u8"云星智链芯码图算端研汇邦瑞捷德信光海岭青");
  const size_t n = chars.size() / 3;  // three bytes a character
  // Each word spells i as five base-20 digits, lowest first: 23 gives 3, 1, 0, 0, 0, or 链星云云云.
  // Four digits already reach 159999, so all 100000 words differ and each ends in 云.
  for (int i = 0; i < 100000; ++i) {
    std::string word;
    int v = i;
    for (int k = 0; k < 5; ++k) {
      word += chars.substr((v % n) * 3, 3);
      v /= static_cast<int>(n);
    }
    text += word + " 7\n";
  }
  // Placed after the generated words, so finding it shows that the file was read to its end.
  text += U8(u8"云芯智算\n");
  const std::string dict = tmp_.Write("big.txt", text);
  const test::RunResult r =
      Run({"segment", "--data", data(), "--encoding", "utf-8", "--user-dict",
           dict},
          U8(u8"公司推出了云芯智算平台。\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  // No tag option is passed, so the token is the bare word.
  EXPECT_TRUE(HasToken(r.out, U8(u8"云芯智算"))) << r.out;
}

}  // namespace
}  // namespace veldra
