// The compiled tables (tables.bin): a model that reads them has the very
// tables, and gives the very output, of a model that builds them; a file
// compiled from other files is passed over; a malformed one is an error
// naming the file and what is wrong, never a crash or a read out of
// bounds.
#include "engine/facade/model_tables.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/facade/model.h"
#include "engine/facade/segmenter.h"
#include "engine/lexicon/bigram_table.h"
#include "engine/lexicon/file_bytes.h"
#include "engine/lexicon/table_file.h"
#include "engine/lexicon/text_ids.h"
#include "engine/tagging/path_features.h"
#include "engine/tagging/path_scorer.h"
#include "engine/tagging/roles.h"
#include "engine/tagging/span.h"
#include "engine/tagging/word_records.h"
#include "gtest/gtest.h"
#include "tests/common/memorized_formation.h"
#include "tests/facade/sample_data.h"

namespace veldra {
namespace {

namespace fs = std::filesystem;

ModelPtr LoadOrFail(const std::string& dir) {
  ModelOrError loaded = CModel::Load(dir);
  EXPECT_TRUE(loaded) << loaded.error;
  return loaded.model;
}

// The bytes of a model's tables, as the file would hold them.
std::string RecordBytes(const CModel& model) {
  CTableWriter out;
  if (model.wordRecords() != nullptr) model.wordRecords()->SaveTables(&out);
  return out.bytes();
}
std::string PairBytes(const CModel& model) {
  CTableWriter out;
  if (model.bigramTable() != nullptr) model.bigramTable()->SaveTables(&out);
  return out.bytes();
}
std::string ScorerBytes(const CModel& model) {
  CTableWriter out;
  model.pathScorer().SaveTables(&out);
  return out.bytes();
}
std::string FormationBytes(const CModel& model) {
  CTableWriter out;
  model.wordFormation().SaveTables(&out);
  return out.bytes();
}

std::string Segmented(const ModelPtr& model, uint16_t stages,
                      const std::vector<std::string>& texts) {
  CSegmenter segmenter(model, stages);
  std::string all;
  for (const std::string& text : texts) {
    for (const Word& word : segmenter.Segment(text)) {
      all += word.text + "/" + std::to_string(word.tag) + " ";
    }
    all += "\n";
  }
  return all;
}

// Both models have the same tables and segment alike, also with user words.
void ExpectSameModels(const ModelPtr& read, const ModelPtr& built,
                      const std::vector<std::string>& texts) {
  ASSERT_NE(read, nullptr);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(read->wordRecords() != nullptr, built->wordRecords() != nullptr);
  EXPECT_TRUE(RecordBytes(*read) == RecordBytes(*built));
  EXPECT_TRUE(PairBytes(*read) == PairBytes(*built));
  EXPECT_TRUE(ScorerBytes(*read) == ScorerBytes(*built));
  EXPECT_TRUE(FormationBytes(*read) == FormationBytes(*built));
  for (const uint16_t stages : {7, 127, 255}) {
    EXPECT_EQ(Segmented(read, stages, texts), Segmented(built, stages, texts))
        << "stages " << stages;
  }
  const std::vector<DictWord> words = {{"研究员", TagHandle('n'), 300},
                                       {"很好", TagHandle('a'), 1000}};
  const ModelPtr readUser = CModel::WithUserWords(read, words);
  const ModelPtr builtUser = CModel::WithUserWords(built, words);
  EXPECT_TRUE(RecordBytes(*readUser) == RecordBytes(*builtUser));
  EXPECT_EQ(Segmented(readUser, 127, texts), Segmented(builtUser, 127, texts));
}

TablesMatch MatchOf(const std::string& dir) {
  std::string bytes, error;
  EXPECT_TRUE(ReadFileBytes(dir + "/" + kModelTablesFile, &bytes, &error))
      << error;
  CTableReader in(bytes);
  return ReadTablesHeader(dir, &in, &error);
}

// The shipped data folder holds tables compiled from its files, and they
// are the tables a load without them builds.
TEST(ModelTablesTest, ShippedTablesAreTheBuiltOnes) {
  if (!CTableWriter::Supported()) GTEST_SKIP() << "no tables on this host";
  const std::string shipped = VELDRA_SOURCE_DIR "/data";
  ASSERT_EQ(MatchOf(shipped), TablesMatch::kCurrent)
      << "data/" << kModelTablesFile
      << " is not compiled from data/'s files: run veldra train";
  sample::TempDir dir;
  const std::string copy = dir.Sub("data");
  for (const fs::directory_entry& entry : fs::directory_iterator(shipped)) {
    if (entry.path().filename() == kModelTablesFile) continue;
    fs::create_symlink(entry.path(), fs::path(copy) / entry.path().filename());
  }
  ExpectSameModels(LoadOrFail(shipped), LoadOrFail(copy),
                   {"他说，今天的天气很好。", "江泽民主席在北京会见了克林顿。",
                    "研究生命起源的研究员们来到了上海浦东新区。"});
}

class SampleTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CTableWriter::Supported()) GTEST_SKIP() << "no tables on this host";
    data_ = dir_.Sub("data");
    std::string error;
    ASSERT_TRUE(sample::CopySampleData(data_, &error)) << error;
    // A path scorer with a few weights and lexical keys.
    std::vector<double> weights(kPathWeights, 0);
    weights[3] = 0.75;
    weights[40] = -1.5;
    ASSERT_TRUE(CPathScorer::Write(weights, data_ + "/scorer.mdl", &error,
                                   {{0x1234, 0.5}, {0x99, -1.25}}))
        << error;
    // And a word-formation model that reads 北京 as one word.
    ASSERT_TRUE(CWordFormation::Write(testmodel::Memorize("我在北京买书",
                                                          "SSBESS"),
                                      data_ + "/wordform.mdl", &error))
        << error;
    built_ = LoadOrFail(data_);
    ASSERT_NE(built_, nullptr);
    ASSERT_TRUE(built_->WriteTables(data_, &error)) << error;
    path_ = data_ + "/" + kModelTablesFile;
    ASSERT_TRUE(ReadFileBytes(path_, &bytes_, &error)) << error;
  }

  // Loading with `bytes` as the table file fails, naming the file and
  // `what`.
  void ExpectRefused(const std::string& bytes, const std::string& what) {
    std::string error;
    ASSERT_TRUE(WriteWholeFile(path_, bytes, &error)) << error;
    ModelOrError loaded = CModel::Load(data_);
    EXPECT_FALSE(loaded) << what;
    EXPECT_EQ(loaded.error.rfind(path_ + ": ", 0), 0u) << loaded.error;
    EXPECT_NE(loaded.error.find(what), std::string::npos) << loaded.error;
  }

  // A header for the sample folder, its dictionaries, the records' mark
  // (0: no records), and `tail`: the records, if marked, and a bigram table
  // as the test writes them.
  std::string WithHeader(const CTableWriter& tail, std::uint64_t mark = 0) {
    CTableWriter out;
    std::string error;
    EXPECT_TRUE(WriteTablesHeader(data_, &out, &error)) << error;
    built_->coreDict().SaveTables(&out);
    built_->bigramDict().SaveTables(&out);
    out.PutUint64(mark);
    return out.bytes() + tail.bytes();
  }

  sample::TempDir dir_;
  std::string data_;
  std::string path_;
  std::string bytes_;
  ModelPtr built_;
  const std::vector<std::string> texts_ = {"我在北京买了三本书。",
                                           "他说今天大家很高兴。"};
};

TEST_F(SampleTablesTest, ReadTablesAnswerAsBuiltOnes) {
  EXPECT_EQ(MatchOf(data_), TablesMatch::kCurrent);
  ExpectSameModels(LoadOrFail(data_), built_, texts_);
}

// Retraining writes the same bytes: nothing of the host's memory (padding,
// addresses) goes into the file.
TEST_F(SampleTablesTest, WritingAgainGivesTheSameBytes) {
  std::string error, again;
  ASSERT_TRUE(LoadOrFail(data_)->WriteTables(data_, &error)) << error;
  ASSERT_TRUE(ReadFileBytes(path_, &again, &error)) << error;
  EXPECT_TRUE(again == bytes_);
}

// A file compiled from other files is passed over: the model builds its
// tables from the files as they are.
TEST_F(SampleTablesTest, TablesOfOtherFilesArePassedOver) {
  std::string error;
  std::string words = sample::SampleCoreWords();
  words += "研究员 n 300\n";
  ASSERT_TRUE(sample::BuildWithCommand(words, data_ + "/coreDict.dct", &error))
      << error;
  EXPECT_EQ(MatchOf(data_), TablesMatch::kStale);
  const ModelPtr edited = LoadOrFail(data_);
  ASSERT_NE(edited, nullptr);
  ASSERT_NE(edited->wordRecords(), nullptr);
  EXPECT_NE(edited->wordRecords()->Find("研究员"), nullptr);
  fs::remove(path_);
  ExpectSameModels(edited, LoadOrFail(data_), texts_);

  // A file of another format version is out of date too.
  std::string older = bytes_;
  older[7] = '0';
  ASSERT_TRUE(WriteWholeFile(path_, older, &error)) << error;
  EXPECT_NE(LoadOrFail(data_), nullptr);
}

TEST_F(SampleTablesTest, CutFilesAreRefused) {
  // Cut inside the header, the source list and the tables, and one byte
  // short of the end.
  for (const std::size_t size :
       {std::size_t{4}, std::size_t{40}, bytes_.size() / 2,
        bytes_.size() - 1}) {
    SCOPED_TRACE(size);
    ExpectRefused(bytes_.substr(0, size), "truncated");
  }
  ExpectRefused(bytes_ + std::string(8, '\0'), "bytes after the last table");
  ExpectRefused("VELDRA!!" + bytes_.substr(8), "not a table file");
}

// Tables whose counts and offsets would read out of bounds, or whose
// probes would never end.
TEST_F(SampleTablesTest, TablesOutOfRangeAreRefused) {
  // Slots of the word ids: (hash, id) in eight bytes.
  auto slot = [](std::uint32_t hash, std::int32_t id) {
    return std::uint64_t{hash} |
           std::uint64_t{static_cast<std::uint32_t>(id)} << 32;
  };
  const std::vector<std::uint64_t> emptySlots(4, slot(0, -1));
  // A slot of the pair table: first word (~0: empty), second word, count.
  struct Pair {
    std::uint32_t first, second;
    std::int32_t count;
  };
  constexpr std::uint32_t kEmpty = ~0u;
  struct Case {
    const char* name;
    std::vector<char> texts;
    std::vector<std::uint32_t> starts;
    std::vector<std::uint64_t> slots;
    std::vector<Pair> pairs;
    std::uint64_t pairCount;
    const char* what;
  };
  const Case cases[] = {
      {"an id past the words", {'a', 'b'}, {0}, {slot(1, 0), slot(2, 5), slot(0, -1), slot(0, -1)},
       {}, 0, "names id 5 of 1"},
      {"a start past the texts", {'a', 'b'}, {0, 9}, emptySlots, {}, 0,
       "past the texts"},
      {"starts out of order", {'a', 'b'}, {1, 0}, emptySlots, {}, 0,
       "out of order"},
      {"no empty slot", {'a', 'b'}, {0, 1}, {slot(1, 0), slot(2, 1)}, {}, 0,
       "no table of 2 words"},
      {"slots not a power of two", {'a'}, {0}, {slot(1, 0), slot(0, -1), slot(0, -1)},
       {}, 0, "no table"},
      {"a pair of a word past the words", {'a', 'b'}, {0, 1}, emptySlots,
       {{0, 7, 3}, {kEmpty, 0, 0}}, 1, "word id past the words"},
      {"pairs without an empty slot", {'a', 'b'}, {0, 1}, emptySlots,
       {{0, 1, 3}, {1, 0, 4}}, 2, "no table of 2 pairs"},
      {"a wrong pair count", {'a', 'b'}, {0, 1}, emptySlots,
       {{0, 1, 3}, {kEmpty, 0, 0}}, 5, "no table of 5 pairs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTableWriter tail;
    tail.PutArray(c.texts);
    tail.PutArray(c.starts);
    tail.PutArray(c.slots);
    tail.PutArray(c.pairs);
    tail.PutUint64(c.pairCount);
    tail.PutUint64(0);  // no tagger's tables
    tail.PutUint64(0);  // no path scorer's tables
    tail.PutUint64(0);  // no formation model's tables
    ExpectRefused(WithHeader(tail), c.what);
  }
}

// A word record listing more role candidates than a tagger takes would
// overrun the tagger's list of candidates: the records are refused. The
// sentence's words, each recorded with that many person roles, show it.
TEST_F(SampleTablesTest, RecordsOfMoreRoleCandidatesThanATaggerListsAreRefused) {
  const std::vector<std::string> words = {"我", "在", "北京", "买", "书"};
  for (const int listed : {kMaxListedTags, kMaxListedTags + 1, 127}) {
    SCOPED_TRACE(listed);
    CTextIds ids;
    std::vector<LexicalRecord> records(words.size());
    for (const std::string& word : words) {
      records[ids.Intern(word)].roles[Person - 1].count =
          static_cast<std::uint32_t>(listed);
    }
    CTableWriter tail;
    ids.SaveTables(&tail);
    tail.PutArray(records);
    tail.PutArray(std::vector<std::int32_t>(listed, role::kSurname));
    tail.PutArray(std::vector<double>(listed, 1.0));
    tail.PutArray(std::vector<PosCandidate>());
    tail.PutArray(std::vector<std::uint64_t>{1});
    tail.PutArray(std::vector<std::uint32_t>{0});
    tail.PutArray(std::vector<std::uint8_t>{0});
    CBigramTable().SaveTables(&tail);
    tail.PutUint64(0);  // no tagger's tables
    tail.PutUint64(0);  // no path scorer's tables
    tail.PutUint64(0);  // no formation model's tables
    for (int role = 0; role < 3; ++role) {
      tail.PutUint64(0);  // the role dictionary read from its file
    }
    if (listed > kMaxListedTags) {
      ExpectRefused(WithHeader(tail, 1), "more role candidates than a tagger");
      continue;
    }
    std::string error;
    ASSERT_TRUE(WriteWholeFile(path_, WithHeader(tail, 1), &error)) << error;
    const ModelPtr model = LoadOrFail(data_);
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(Segmented(model, 255, texts_).empty());
  }
}

// A malformed section of the path scorer's weights fails the load, naming
// the file.
TEST_F(SampleTablesTest, MalformedScorerTablesAreRefused) {
  auto scorerSection = [](std::uint64_t mark, std::size_t weights) {
    CTableWriter tail;
    CBigramTable().SaveTables(&tail);
    tail.PutUint64(0);  // no tagger's tables
    tail.PutUint64(mark);
    tail.PutArray(std::vector<double>(weights, 0.25));
    // Lexical slots (key, weight), every one taken: no probe would end.
    struct Slot {
      std::uint64_t key;
      double weight;
    };
    tail.PutUint64(1);
    tail.PutArray(std::vector<Slot>(16, Slot{7, 0.5}));
    return tail;
  };
  ExpectRefused(WithHeader(scorerSection(2, kPathWeights)),
                "the path scorer's mark is neither 0 nor 1");
  ExpectRefused(WithHeader(scorerSection(1, 5)), "path scorer's weights are 5");
  ExpectRefused(WithHeader(scorerSection(1, kPathWeights)),
                "lexical weights are no table of their count");
}

// So does a malformed section of the word-formation model's table.
TEST_F(SampleTablesTest, MalformedFormationTablesAreRefused) {
  auto formationSection = [](std::uint64_t mark, std::size_t slots) {
    CTableWriter tail;
    CBigramTable().SaveTables(&tail);
    tail.PutUint64(0);  // no tagger's tables
    tail.PutUint64(0);  // no path scorer's tables
    tail.PutUint64(mark);
    const double scale = 1;
    std::uint64_t scaleBits = 0;
    std::memcpy(&scaleBits, &scale, sizeof scaleBits);
    tail.PutUint64(scaleBits);
    tail.PutUint64(1);  // features
    tail.PutArray(std::vector<std::uint64_t>(5));  // transitions
    tail.PutArray(std::vector<std::uint16_t>());   // suffixes
    tail.PutArray(std::vector<std::int32_t>());
    // Slots of (key, weights), every one taken: no probe would end.
    struct Slot {
      std::uint64_t key;
      std::uint64_t weights;
    };
    tail.PutArray(std::vector<Slot>(slots, Slot{7, 1}));
    return tail;
  };
  ExpectRefused(WithHeader(formationSection(3, 8)),
                "the formation model's mark is neither 0 nor 1");
  ExpectRefused(WithHeader(formationSection(1, 8)),
                "the formation model's slots are no table of its features");
}

// And so does a malformed role dictionary: a bad mark, or a dictionary
// whose index was built for the core dictionary's prefix lookups.
TEST_F(SampleTablesTest, MalformedRoleDictionariesAreRefused) {
  auto roleSection = [&](std::uint64_t mark) {
    CTableWriter tail;
    CBigramTable().SaveTables(&tail);
    tail.PutUint64(0);  // no tagger's tables
    tail.PutUint64(0);  // no path scorer's tables
    tail.PutUint64(0);  // no formation model's tables
    tail.PutUint64(mark);
    built_->coreDict().SaveTables(&tail);
    return tail;
  };
  ExpectRefused(WithHeader(roleSection(2)),
                "the person roles' mark is neither 0 nor 1");
  ExpectRefused(WithHeader(roleSection(1)),
                "the index was built for other lookups");
}

}  // namespace
}  // namespace veldra
