/*
 * Checks the reader of a tagged corpus, in which a line is a paragraph of word/tag tokens led by
 * an id, and brackets group words into a compound. ParseCorpusLine handles one line and
 * MapCorpusTag its tags; ReadCorpus applies the parsing to a file and puts the path before the
 * error.
 */
#include "tools/trainer/corpus_reader.h"

#include <string>
#include <vector>

#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/tools/temp_dir.h"

namespace veldra {
namespace {

TEST(CorpusReaderTest, DropsIdStripsCrsAndFlattensCompounds) {
  CorpusParagraph p;
  std::string error;
  ASSERT_TRUE(ParseCorpusLine(
      "20000304-02-017-005/m  记者/n  [东湖/ns  公园/n  管理处/n]nt  发布/v  "
      "消息/n ，/w\r\r",
      7, &p, &error))
      << error;
  EXPECT_EQ(p.id, "20000304-02-017-005");
  // The article key is the id without its last part, and the day is its first part.
  EXPECT_EQ(p.ArticleKey(), "20000304-02-017");
  EXPECT_EQ(p.Day(), "20000304");
  EXPECT_EQ(p.lineNumber, 7);
  // The id is written like a token but is not counted as one, and the compound gives its three
  // inner words.
  ASSERT_EQ(p.tokens.size(), 7u);
  const char* words[] = {"记者", "东湖", "公园", "管理处", "发布", "消息", "，"};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(p.tokens[i].word, words[i]);
  EXPECT_EQ(p.tokens[1].tag, kTagNs);
  EXPECT_EQ(p.tokens[0].compoundTag, 0);
  EXPECT_EQ(p.tokens[0].compoundId, -1);
  // Words of one compound share an id, numbered from 0 in the line; words outside have tag 0 and
  // id -1.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(p.tokens[i].compoundTag, kTagNt);
    EXPECT_EQ(p.tokens[i].compoundId, 0);
  }
  EXPECT_EQ(p.tokens[6].tag, kTagW);  // one space before it is enough
}

TEST(CorpusReaderTest, MapsMorphemeTagsAndTypos) {
  struct Case {
    const char* tag;
    int handle;
  } cases[] = {
      {"n", kTagN},          {"nr", kTagNr},        {"Ng", TagHandle('n', 'g')},
      {"Vg", TagHandle('v', 'g')}, {"Rg", TagHandle('r', 'g')},
      {"vvn", TagHandle('v', 'n')}, {"na", kTagN},   {"Yg", TagHandle('y')},
  };
  // Capital morpheme tags become lower case, Ng to ng, except that Yg becomes plain y. The
  // misspelled vvn and na become vn and n.
  for (const Case& c : cases) {
    int handle = 0;
    ASSERT_TRUE(MapCorpusTag(c.tag, &handle)) << c.tag;
    EXPECT_EQ(handle, c.handle) << c.tag;
  }
  int handle = 0;
  for (const char* bad : {"", "abc", "n1", "?"}) {
    EXPECT_FALSE(MapCorpusTag(bad, &handle)) << bad;
  }
}

TEST(CorpusReaderTest, RejectsMalformedLinesWithTheLineNumber) {
  const char* bad[] = {
      "01/m  词",                    // no tag
      "01/m  词/n1",                 // bad tag
      "01/m  [甲/n  [乙/n]nt",       // nested bracket
      "01/m  [甲/n  乙/n",           // bracket never closed
      "01/m  甲/n]nt",               // closing without opening
  };
  for (const char* line : bad) {
    CorpusParagraph p;
    std::string error;
    EXPECT_FALSE(ParseCorpusLine(line, 12, &p, &error)) << line;
    EXPECT_NE(error.find("line 12"), std::string::npos) << error;
  }
}

TEST(CorpusReaderTest, ReadsAFileSkippingBlankLines) {
  TempDir dir;
  std::string path = dir.Write("c.txt",
                               "01-01-001-001/m  一/m  天/q\r\n"
                               "\r\n"
                               "01-01-002-001/m  好/a\r\n"
                               "   \r\n");
  std::vector<CorpusParagraph> out;
  std::string error;
  ASSERT_TRUE(ReadCorpus(path, &out, &error)) << error;
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].lineNumber, 3);
  EXPECT_EQ(out[1].tokens[0].word, "好");

  EXPECT_FALSE(ReadCorpus(dir.path() + "/missing.txt", &out, &error));
  EXPECT_NE(error.find("missing.txt"), std::string::npos);
  std::string bad = dir.Write("bad.txt", "01/m  好/a\n02/m  坏\n");
  EXPECT_FALSE(ReadCorpus(bad, &out, &error));
  EXPECT_NE(error.find("bad.txt: line 2"), std::string::npos) << error;
}

}  // namespace
}  // namespace veldra
