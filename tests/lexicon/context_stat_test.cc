/*
 * Checks the tag statistics against a small binary image built by hand: a tag table followed by
 * records, each a key, a total, one count per tag and a square of transition counts. The fixture
 * writes the image to a temporary directory and loads it before each test, so expected scores can
 * be worked out from the numbers in SampleImage. Other tests replace that state by clearing,
 * assigning or reloading, and check what the queries answer when data is missing, too short or
 * malformed.
 */
#include "engine/lexicon/context_stat.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/lexicon/test_files.h"

namespace veldra {
namespace {

// Three tags n < v < w. First record: F(n)=10, F(v)=40, F(w)=0, T=100;
// n->v 5, v->n 8, n->n 0. Second record: different numbers everywhere.
std::string SampleImage() {
  // With three tags the table takes 4 + 3 * 4 = 16 bytes and a record (2 + 3 + 9) * 4 = 56, so the
  // records begin at offsets 16 and 72. RejectsMalformedFiles expects these offsets.
  Bytes out;
  out.Int(3).Int(kTagN).Int(kTagV).Int(kTagW);
  out.Int(1).Int(100).Int(10).Int(40).Int(0);
  out.Int(0).Int(5).Int(1);  // row n
  out.Int(8).Int(4).Int(0);  // row v
  out.Int(0).Int(0).Int(0);  // row w
  out.Int(2).Int(999).Int(1).Int(1).Int(1);
  for (int i = 0; i < 9; ++i) out.Int(1);
  return out.str();
}

class ContextStatTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A failed load is fatal here, and googletest then skips the test body, so no test runs on an
    // empty stat_.
    ASSERT_TRUE(stat_.LoadFile(dir_.Write("lexical.ctx", SampleImage()), &error))
        << error;
  }
  TempDir dir_;
  CContextStat stat_;
};

TEST_F(ContextStatTest, LoadsEveryRecordAndAnswersFromTheFirst) {
  ASSERT_EQ(stat_.records().size(), 2u);
  EXPECT_EQ(stat_.records()[1].key, 2);
  EXPECT_EQ(stat_.records()[1].totalFrequency, 999);
  EXPECT_EQ(stat_.tagTable(), (std::vector<int>{kTagN, kTagV, kTagW}));
  struct Case {
    int tag;
    int frequency;
  } cases[] = {{kTagN, 10}, {kTagV, 40}, {kTagW, 0}, {kTagM, 0}, {-1, 0}};
  // kTagW is in the table with a count of 0, kTagM and -1 are not in it; a caller gets 0 for both
  // and cannot tell them apart.
  for (const Case& c : cases) EXPECT_EQ(stat_.TagFrequency(c.tag), c.frequency);
}

TEST_F(ContextStatTest, TransitionScores) {
  // A score is 0.1 * F(previous) / T + 0.9 * count / F(previous). For v then n that is 0.04 + 0.18
  // = 0.22; reading the square by columns would take 5 instead of 8. A zero count or a zero
  // F(previous) gives the floor 0.000001, which keeps the logarithm finite.
  struct Case {
    int previous;
    int current;
    double score;
  } cases[] = {
      {kTagN, kTagV, 0.1 * 10 / 100 + 0.9 * 5 / 10},  // 0.46
      {kTagV, kTagN, 0.1 * 40 / 100 + 0.9 * 8 / 40},  // the row is the previous tag
      {kTagN, kTagW, 0.1 * 10 / 100 + 0.9 * 1 / 10},
      {kTagN, kTagN, 0.000001},  // zero count, frequent tags
      {kTagW, kTagN, 0.000001},  // F(previous) is 0
      {kTagM, kTagN, 0.000001},  // unknown tags
      {kTagN, kTagM, 0.000001},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(stat_.TransitionScore(c.previous, c.current), c.score)
        << TagName(c.previous) << " " << TagName(c.current);
  }
  EXPECT_DOUBLE_EQ(stat_.TransitionScore(kTagN, kTagV), 0.46);
}

// The taggers' table by columns gives the very logarithms of the scores,
// the unknown tags' (a column of its own) and the emptied statistics'
// included.
TEST_F(ContextStatTest, TransitionRowsHoldTheLogarithmsOfTheScores) {
  const int tags[] = {kTagN, kTagV, kTagW, kTagM, -1};
  auto expectRowsMatch = [&](const char* what) {
    for (int previous : tags) {
      for (int current : tags) {
        const double expected =
            std::log(stat_.TransitionScore(previous, current));
        // The previous tag's column picks the row and the current tag's column the place in it.
        // The comparison is exact, so the table must be computed by the same steps as the score.
        EXPECT_EQ(stat_.LogTransitionRow(stat_.TransitionColumn(previous))
                      [stat_.TransitionColumn(current)],
                  expected)
            << what << " " << previous << " " << current;
        EXPECT_EQ(stat_.LogTransitionScore(previous, current), expected);
      }
    }
  };
  expectRowsMatch("loaded");
  // The column for unknown tags comes after the three loaded ones. Once cleared there are no tags
  // and it moves to 0, so a column number must not be kept across a Clear.
  EXPECT_EQ(stat_.TransitionColumn(kTagM), 3);
  stat_.Clear();
  EXPECT_EQ(stat_.TransitionColumn(kTagN), 0);
  expectRowsMatch("cleared");
}

TEST_F(ContextStatTest, ClearedAndTableOnlyStatisticsAnswerNeutrally) {
  stat_.Clear();
  EXPECT_EQ(stat_.TagFrequency(kTagN), 0);
  EXPECT_EQ(stat_.TransitionScore(kTagN, kTagV), 0.000001);
  stat_.Clear();
  std::string error;
  // A tag table with no record behind it is a valid file: the load succeeds, and its known tags
  // still get 0 and the floor score.
  ASSERT_TRUE(stat_.LoadFile(
      dir_.Write("table.ctx", Bytes().Int(2).Int(kTagN).Int(kTagV).str()), &error))
      << error;
  EXPECT_TRUE(stat_.records().empty());
  EXPECT_EQ(stat_.TagFrequency(kTagN), 0);
  EXPECT_EQ(stat_.TransitionScore(kTagN, kTagV), 0.000001);
}

TEST_F(ContextStatTest, ZeroTotalLeavesOutTheRelativeFrequency) {
  std::vector<ContextRecord> records(1);
  records[0].totalFrequency = 0;
  records[0].tagFrequencies = {10};
  records[0].transitions = {5};
  stat_.Assign({kTagN}, records);
  // Only the term divided by T is dropped, which leaves 0.45.
  EXPECT_DOUBLE_EQ(stat_.TransitionScore(kTagN, kTagN), 0.9 * 5 / 10);
}

TEST_F(ContextStatTest, SaveWritesTheFileItLoaded) {
  std::string path = dir_.File("copy.ctx");
  std::string error;
  ASSERT_TRUE(stat_.Save(path, &error)) << error;
  EXPECT_EQ(ReadFile(path), SampleImage());
  EXPECT_FALSE(stat_.Save(dir_.path() + "/no/such.ctx", &error));
  EXPECT_NE(error.find("no/such.ctx: cannot create"), std::string::npos);
}

TEST_F(ContextStatTest, AssignFitsRecordsToTheTagTable) {
  std::vector<ContextRecord> records(1);
  records[0].totalFrequency = 10;
  records[0].tagFrequencies = {4};  // one entry short
  // Two tags need two frequencies and 2 * 2 transitions. Assign pads the short vectors, so a query
  // for kTagV has an entry to read.
  stat_.Assign({kTagN, kTagV}, records);
  EXPECT_EQ(stat_.TagFrequency(kTagV), 0);
  EXPECT_EQ(stat_.TransitionScore(kTagV, kTagN), 0.000001);
  EXPECT_EQ(stat_.records()[0].transitions.size(), 4u);
}

TEST_F(ContextStatTest, MissingFileLeavesTheStatisticsAsTheyWere) {
  std::string error;
  // Failing to open a file keeps the old data, while a file that opens but does not parse empties
  // the object, as RejectsMalformedFiles checks.
  EXPECT_FALSE(stat_.LoadFile(dir_.File("missing.ctx"), &error));
  EXPECT_NE(error.find("missing.ctx: cannot open"), std::string::npos) << error;
  EXPECT_FALSE(stat_.LoadFile(dir_.path(), &error));
  EXPECT_EQ(error, dir_.path() + ": is a directory");
  EXPECT_EQ(stat_.TagFrequency(kTagN), 10);
}

TEST_F(ContextStatTest, RejectsMalformedFiles) {
  const std::string full = SampleImage();
  // 12 bytes hold the count and two of the three tags, 18 end two bytes into the first key, and
  // 127 of the 128 bytes cut the second record. The huge count needs 2^30 * 4 bytes, which does
  // not fit in 32 bits, so the size has to be computed in a wider type.
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty", "", "file ends at byte offset 0 before the tag count"},
      {"short count", std::string("\x03\x00", 2), "file ends at byte offset 2 before the tag count"},
      {"negative count", Bytes().Int(-1).str(), "negative tag count -1"},
      {"huge count", Bytes().Int(1 << 30).Int(1).Int(2).str(),
       "tag table of 1073741824 tags needs 4294967296 bytes"},
      {"short table", full.substr(0, 12), "file ends at byte offset 12"},
      {"partial key", full.substr(0, 18), "context record 0 at byte offset 16 "
                                          "needs 56 bytes, but the file ends at "
                                          "byte offset 18"},
      {"cut in the second record", full.substr(0, full.size() - 1),
       "context record 1 at byte offset 72"},
  };
  for (const Case& c : cases) {
    CContextStat stat;
    // A good file comes first so that the object has something to lose; the checks for emptiness
    // would otherwise prove nothing.
    ASSERT_TRUE(stat.LoadFile(dir_.Write("good.ctx", full)));
    std::string path = dir_.Write(std::string(c.name) + ".ctx", c.bytes);
    std::string error;
    EXPECT_FALSE(stat.LoadFile(path, &error)) << c.name;
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    // The statistics are left empty.
    EXPECT_TRUE(stat.tagTable().empty()) << c.name;
    EXPECT_TRUE(stat.records().empty()) << c.name;
    EXPECT_EQ(stat.TagFrequency(kTagN), 0) << c.name;
  }
}

}  // namespace
}  // namespace veldra
