// The text form of the data files and the `veldra dict` command.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/lexicon/context_stat.h"
#include "engine/lexicon/dictionary.h"
#include "engine/text/encoding.h"
#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/lexicon/test_files.h"
#include "tools/commands.h"
#include "tools/dict_text.h"

namespace veldra {
namespace {

// Fixtures are read from the source tree, so the tests need that tree at the place compiled into
// VELDRA_SOURCE_DIR. The fixtures used here are UTF-8 text, unlike the string literals in these
// tests, which are GBK with two bytes per Chinese character.
std::string Fixture(const std::string& name) {
  return ReadFile(std::string(VELDRA_SOURCE_DIR) + "/tests/lexicon/fixtures/" +
                  name);
}

// Runs `veldra dict ARGS` through the built program; returns the exit code
// and fills *out with its standard output.
int RunVeldra(const std::string& args, std::string* out,
              const std::string& outFile) {
  // args goes into the shell command as it is, so callers put their own paths in single quotes.
  // Standard error lands in outFile.err, where the tests look for messages. Both files are
  // overwritten by the next run with the same outFile.
  std::string command = std::string(VELDRA_BIN) + " dict " + args + " > '" +
                        outFile + "' 2> '" + outFile + ".err'";
  int status = std::system(command.c_str());
  *out = ReadFile(outFile);
  // system returns a wait status, not an exit code, so the code has to be unpacked from it. A
  // shell that did not exit normally gives -1, which matches no expected code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The trip goes from text to a.dct, back to text through dump, and from that text to b.dct.
// Comparing the texts and also the two binary files catches a loss in either direction.
TEST(DictTextTest, DictionaryRoundTripThroughTheProgram) {
  TempDir dir;
  const std::string text = Fixture("sample_dict.txt");
  std::string textPath = dir.Write("dict.txt", text);
  std::string dct = dir.File("a.dct");
  std::string out;
  ASSERT_EQ(RunVeldra("build '" + textPath + "' '" + dct + "'", &out,
                      dir.File("o")), 0)
      << ReadFile(dir.File("o.err"));
  // The fixture is already in lookup order, so the dump gives it back.
  ASSERT_EQ(RunVeldra("dump '" + dct + "'", &out, dir.File("o")), 0);
  EXPECT_EQ(out, text);
  std::string dct2 = dir.File("b.dct");
  // dir.Write saves the dump held in out while the arguments are evaluated, before RunVeldra
  // replaces out with the output of the build.
  ASSERT_EQ(RunVeldra("build '" + dir.Write("dump.txt", out) + "' '" + dct2 + "'",
                      &out, dir.File("o")), 0);
  EXPECT_EQ(ReadFile(dct2), ReadFile(dct));

  // The same through GBK text.
  ASSERT_EQ(RunVeldra("dump --encoding gbk '" + dct + "'", &out, dir.File("o")), 0);
  std::string utf8;
  ASSERT_TRUE(GbkToUtf8(out, &utf8));
  EXPECT_EQ(utf8, text);
  std::string dct3 = dir.File("c.dct");
  // The option is accepted as a separate word or after an equals sign, and gbk in either letter
  // case. out still holds the GBK dump here, since the conversion above wrote to utf8.
  ASSERT_EQ(RunVeldra("build --encoding=GBK '" + dir.Write("gbk.txt", out) + "' '" +
                      dct3 + "'", &out, dir.File("o")), 0);
  EXPECT_EQ(ReadFile(dct3), ReadFile(dct));

  // What was built answers lookups.
  CDictionary dict;
  ASSERT_TRUE(dict.Load(dct));
  // Lookups trim the caller's buffer in place, hence a writable array refilled by strcpy. The
  // second argument asks for one exact tag, such as 3 here, or for any tag when it is -1.
  char word[kMaxWordBytes] = "中国@人民";
  EXPECT_EQ(dict.WordFrequency(word, 3), 12);
  std::strcpy(word, "中");
  EXPECT_EQ(dict.WordFrequency(word, -1), 7);
  std::strcpy(word, "，");
  EXPECT_EQ(dict.WordFrequency(word, kTagW), 300);
  std::strcpy(word, "未##地");
  EXPECT_TRUE(dict.ContainsWord(word, kTagPlaceClass));
}

TEST(DictTextTest, BuildSortsEntriesAndAcceptsSpaces) {
  TempDir dir;
  // Reversed, fields between spaces, no header: the name decides.
  std::string text = "\xEF\xBB\xBF";  // a UTF-8 byte order mark
  // gbk holds the fixture's UTF-8 text, and converted receives its GBK form.
  std::string gbk = Fixture("sample_dict.txt");
  std::vector<std::string> lines;
  std::string converted;
  ASSERT_TRUE(Utf8ToGbk(gbk, &converted));
  std::size_t start = 0;
  // The loop drops lines that begin with '#', the header among them, turns tabs into spaces and
  // inserts each line at the front, which reverses the order. It relies on the last line ending in
  // a newline too: with end at npos, start would wrap to 0 and the loop would not finish.
  while (start < converted.size()) {
    std::size_t end = converted.find('\n', start);
    std::string line = converted.substr(start, end - start);
    if (line[0] != '#') {
      for (char& c : line) {
        if (c == '\t') c = ' ';
      }
      // The trailing spaces and carriage return must neither join the frequency nor count as a
      // fourth field.
      lines.insert(lines.begin(), line + "  \r");
    }
    start = end + 1;
  }
  std::string body;
  for (const std::string& line : lines) body += line + "\n";
  std::string utf8Body;
  ASSERT_TRUE(GbkToUtf8(body, &utf8Body));
  std::string error;
  // The byte order mark stands directly before the first word, so the builder has to skip it; as
  // part of the word it would change the first character and with it the bucket.
  ASSERT_TRUE(BuildDataFile(text + utf8Body, dir.File("a.dct"),
                            TextEncoding::Utf8, &error))
      << error;
  ASSERT_TRUE(BuildDataFile(Fixture("sample_dict.txt"), dir.File("b.dct"),
                            TextEncoding::Utf8, &error));
  // Equal files show that neither the order of the lines nor the separators leave a trace in the
  // result.
  EXPECT_EQ(ReadFile(dir.File("a.dct")), ReadFile(dir.File("b.dct")));
}

TEST(DictTextTest, ContextRoundTrip) {
  TempDir dir;
  const std::string text = Fixture("sample_ctx.txt");
  std::string error;
  std::string ctx = dir.File("a.ctx");
  ASSERT_TRUE(BuildDataFile(text, ctx, TextEncoding::Utf8, &error)) << error;
  CContextStat stat;
  ASSERT_TRUE(stat.LoadFile(ctx, &error)) << error;
  ASSERT_EQ(stat.records().size(), 2u);
  // The table is in ascending order of handles. kTagPlaceClass is the smallest, so
  // tagFrequencies[0] in the check of the second record is its count.
  EXPECT_EQ(stat.tagTable(),
            (std::vector<int>{kTagPlaceClass, kTagN, kTagV, kTagW}));
  EXPECT_DOUBLE_EQ(stat.TransitionScore(kTagN, kTagV), 0.46);
  EXPECT_EQ(stat.records()[1].tagFrequencies[0], 1);
  std::string dump;
  ASSERT_TRUE(DumpDataFile(ctx, TextEncoding::Utf8, &dump, &error)) << error;
  EXPECT_EQ(dump, text);
  // The dump was written as UTF-8 and is read as GBK on purpose different settings; the equal
  // bytes show that the encoding does not matter for this text.
  ASSERT_TRUE(BuildDataFile(dump, dir.File("b.ctx"), TextEncoding::Gbk, &error));
  EXPECT_EQ(ReadFile(dir.File("b.ctx")), ReadFile(ctx));
}

TEST(DictTextTest, BuildRejectsBadDictionaryText) {
  TempDir dir;
  const std::string header = "# veldra dictionary\n中\tn\t1\n";
  struct Case {
    std::string body;
    TextEncoding encoding;
    const char* message;
  } cases[] = {
      {"中国\tn\n", TextEncoding::Gbk, "line 3: expected word<TAB>tag<TAB>frequency, found 2 fields"},
      {"中国\tn\t5\t\n", TextEncoding::Gbk, "line 3: expected"},
      {"\n#x\nabc\tn\t5\n", TextEncoding::Gbk, "line 5: the word 'abc' does not begin"},
      {"０\tn\t5\n", TextEncoding::Gbk, "line 3: the word '０' does not begin"},
      {"中国\tn\t5\n中国\tns\t5\n中国\tn\t6\n", TextEncoding::Gbk,
       "line 5: the word '中国' with tag n repeats line 3"},
      {"中国\txyz\t5\n", TextEncoding::Gbk, "line 3: bad tag 'xyz'"},
      {"中国\tn\tx\n", TextEncoding::Gbk, "line 3: bad frequency 'x'"},
      {"中国\tn\t2147483648\n", TextEncoding::Gbk, "line 3: bad frequency"},
      {"中" + std::string(98, 'a') + "\tn\t1\n", TextEncoding::Gbk,
       "line 3: the word '中aaa"},
      {std::string("中\0国\tn\t1\n", 10), TextEncoding::Gbk,
       "line 3: the word holds a zero byte"},
      {std::string("(\0\tn\t1\n", 7), TextEncoding::Utf8,
       "line 3: the word holds a zero byte"},
      {"中\r国\tn\t1\n", TextEncoding::Gbk,
       "line 3: the word holds a carriage return"},
      {"\n\xFF\tn\t1\n", TextEncoding::Utf8, "line 4: not UTF-8"},
      // An emoji, which GBK cannot encode.
      {"\xF0\x9F\x98\x80\tn\t1\n", TextEncoding::Utf8, "line 3: not UTF-8, or a character GBK cannot encode"},
  };
  for (const Case& c : cases) {
    std::string text = header + c.body;
    // Only the header is converted. The bodies already hold the exact bytes under test, such as a
    // lone FF, and must reach the builder unchanged.
    if (c.encoding == TextEncoding::Utf8) {
      std::string utf8;
      ASSERT_TRUE(GbkToUtf8(header, &utf8));
      text = utf8 + c.body;
    }
    std::string error;
    EXPECT_FALSE(BuildDataFile(text, dir.File("x.dct"), c.encoding, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(DictTextTest, BuildRejectsBadContextText) {
  TempDir dir;
  // Tags must ascend strictly, so n after v and n after n fail alike. The 'tags' line comes before
  // any 'record', and a 'record' before its counts. A count may be given once in a record: 'freq
  // n' twice under record 1 fails, but a second one under record 2 is accepted.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"tags n v\ntags n\n", "line 2: a second 'tags' line"},
      {"tags v n\n", "line 1: the tag 'n' is not greater"},
      {"tags n n\n", "line 1: the tag 'n' is not greater"},
      {"tags n x1\n", "line 1: bad tag 'x1'"},
      {"record 1 2\ntags n\n", "line 1: 'record' before the 'tags' line"},
      {"tags n\nfreq n 1\n", "line 2: 'freq' before any 'record'"},
      {"tags n\nrecord 1\n", "line 2: expected 'record KEY TOTAL'"},
      {"tags n\nrecord 1 2\nfreq v 1\n", "line 3: the tag 'v' is not in the tag table"},
      {"tags n\nrecord 1 2\ntrans n v 1\n", "line 3: the tag 'v' is not in"},
      {"tags n\nrecord 1 2\ntrans n n\n", "line 3: expected 'trans PREVIOUS FOLLOWING COUNT'"},
      {"tags n\nrecord 1 2\nfreq n 1\nfreq n 2\n", "line 4: this count was already given"},
      {"tags n\nrecord 1 2\nfreq n 1\nrecord 2 2\nfreq n 2\n", ""},  // valid
      {"tags n\ncount n 1\n", "line 2: unknown line 'count'"},
      {"# only a comment\n", "the text has no 'tags' line"},
  };
  for (const Case& c : cases) {
    std::string error;
    bool ok = BuildDataFile(c.text, dir.File("x.ctx"), TextEncoding::Utf8, &error);
    // An empty message marks the valid case. The search below then succeeds at position 0, so it
    // needs no case of its own.
    EXPECT_EQ(ok, *c.message == 0) << c.text << " " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(DictTextTest, KindComesFromTheHeaderOrTheName) {
  TempDir dir;
  std::string error;
  // A dictionary dump cannot become a .ctx.
  EXPECT_FALSE(BuildDataFile(Fixture("sample_dict.txt"), dir.File("x.ctx"),
                             TextEncoding::Utf8, &error));
  // Header and extension disagree, and the builder refuses instead of letting one of them win.
  EXPECT_NE(error.find("the file name says otherwise"), std::string::npos);
  // Neither header nor a known name.
  EXPECT_FALSE(BuildDataFile("tags n\n", dir.File("x.bin"), TextEncoding::Utf8, &error));
  EXPECT_NE(error.find("cannot tell what to build"), std::string::npos);
  // The header alone decides for another name.
  EXPECT_TRUE(BuildDataFile(Fixture("sample_ctx.txt"), dir.File("x.bin"),
                            TextEncoding::Utf8, &error)) << error;
  // The extension is matched without regard to case and needs its dot, so a bare 'ctx' stays
  // unknown.
  EXPECT_EQ(DataKindOfPath("a/B.DCT"), DataKind::kDictionary);
  EXPECT_EQ(DataKindOfPath("ctx"), DataKind::kUnknown);
  // A byte order mark before the header and a carriage return after it do not hide the kind.
  EXPECT_EQ(DataKindOfText("\xEF\xBB\xBF# veldra context statistics\r\n"),
            DataKind::kContext);
}

TEST(DictTextTest, DumpNamesWordsItCannotShow) {
  TempDir dir;
  // A stored text with a tab, and one with bytes that are not GBK.
  std::string error;
  ASSERT_TRUE(WriteDictionary({{"中\tx", kTagN, 1}}, dir.File("tab.dct"), &error));
  std::string text;
  EXPECT_FALSE(DumpDataFile(dir.File("tab.dct"), TextEncoding::Gbk, &text, &error));
  EXPECT_NE(error.find("bucket 3619, entry 0 (line 3): the word holds a tab"),
            std::string::npos)
      << error;
  // Without the first character the stored texts are empty and FF FF, so the bad one sorts second
  // and is entry 1. It matters only to a dump that has to convert it.
  ASSERT_TRUE(WriteDictionary({{"中", kTagN, 1}, {"中\xFF\xFF", kTagN, 1}},
                              dir.File("bad.dct"), &error));
  EXPECT_FALSE(DumpDataFile(dir.File("bad.dct"), TextEncoding::Utf8, &text, &error));
  EXPECT_NE(error.find("bucket 3619, entry 1 (line 4): the word is not GBK"),
            std::string::npos)
      << error;
  // As GBK the bytes pass through unchanged.
  EXPECT_TRUE(DumpDataFile(dir.File("bad.dct"), TextEncoding::Gbk, &text, &error));
  // Files without a text form say what they are.
  const std::pair<const char*, const char*> noDump[] = {
      {"wordform.mdl", "word-formation model has no text form to dump; its "
                       "byte layout is in docs/data-format.md"},
      {"postag.mdl", "part-of-speech model has no text form to dump; its "
                     "byte layout is in docs/data-format.md (section "
                     "postag.mdl)"},
      {"stopwords.TXT", "a text file already"},
      {"x.bin", "not a .dct or .ctx file name"},
  };
  // The test creates none of these files: the refusal rests on the name alone, and .TXT is
  // recognized in capitals.
  for (const auto& [name, reason] : noDump) {
    EXPECT_FALSE(DumpDataFile(dir.File(name), TextEncoding::Gbk, &text, &error));
    EXPECT_EQ(error.rfind(dir.File(name) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
}

TEST(DictCommandTest, UsageAndErrors) {
  TempDir dir;
  // Exit code 0 stands for help, 2 for a command line that cannot be carried out, and 1 for a
  // proper command that failed on its files. The files made by dir.Write exist once this table is
  // built.
  struct Case {
    std::string args;
    int code;
    const char* output;  // expected in standard output or standard error
  } cases[] = {
      {"--help", 0, "Usage: veldra dict dump"},
      {"build -h", 0, "Usage: veldra dict dump"},
      {"", 2, "missing dump or build"},
      {"dump", 2, "dump takes one FILE"},
      {"build a", 2, "build takes TEXT and OUT"},
      {"frob", 2, "unknown action 'frob'"},
      {"dump --encoding latin1 a.dct", 2,
       "option --encoding needs utf-8 or gbk, not 'latin1'"},
      {"dump --encoding", 2, "option --encoding needs utf-8 or gbk"},
      {"dump -x a.dct", 2, "unknown option '-x'"},
      {"dump '" + dir.File("missing.dct") + "'", 1, "missing.dct: cannot open"},
      {"dump '" + dir.path() + "/d.dct'", 1, "d.dct: is a directory"},
      {"dump '" + dir.Write("short.dct", std::string("\x01\x00\x00\x00", 4)) + "'", 1,
       "short.dct: bucket 0 at byte offset 0 claims 1 entries"},
      {"build '" + dir.Write("bad.txt", "# veldra dictionary\nx y 3\n") + "' '" +
           dir.File("o.dct") + "'", 1, "bad.txt: line 2: the word 'x'"},
      {"build '" + dir.File("none.txt") + "' '" + dir.File("o.dct") + "'", 1,
       "none.txt: cannot open"},
  };
  // The table only names this path; it must exist as a directory before the loop reaches its case.
  std::filesystem::create_directory(dir.File("d.dct"));
  for (const Case& c : cases) {
    std::string out;
    int code = RunVeldra(c.args, &out, dir.File("out"));
    EXPECT_EQ(code, c.code) << c.args;
    // Both streams are joined, so a case fixes the text of a message but not the stream it goes
    // to.
    std::string all = out + ReadFile(dir.File("out") + ".err");
    EXPECT_NE(all.find(c.output), std::string::npos) << c.args << ": " << all;
  }
  // Building from standard input, in process.
  char name[] = "dict";
  char help[] = "--help";
  // The first element is the subcommand's own name, so options begin at index 1. The strings are
  // arrays because argv elements are pointers to writable char.
  char* argv[] = {name, help};
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunDictCommand(2, argv), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("--encoding"),
            std::string::npos);
  // A '-' in place of TEXT reads standard input. The shell reports the status of the last command
  // in the pipe, which is the build.
  std::string command = "cat '" + std::string(VELDRA_SOURCE_DIR) +
                        "/tests/lexicon/fixtures/sample_ctx.txt' | " + VELDRA_BIN +
                        " dict build - '" + dir.File("in.ctx") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  CContextStat stat;
  EXPECT_TRUE(stat.LoadFile(dir.File("in.ctx")));
  // The loaded count shows that the piped text arrived, which the exit code alone would not.
  EXPECT_EQ(stat.TagFrequency(kTagV), 40);
}

}  // namespace
}  // namespace veldra
