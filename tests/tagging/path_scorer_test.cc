// The path scorer of stage 128: the features of the candidate net's cells,
// the weights that reproduce the joint decision, the edge marginals of the
// word-formation lattice, the model file and its compiled tables.
#include "engine/tagging/path_scorer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lexicon/table_file.h"
#include "engine/tagging/joint_costs.h"
#include "engine/tagging/path_features.h"
#include "engine/text/class_words.h"
#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/common/file_contents.h"
#include "tests/common/memorized_formation.h"
#include "tests/tagging/tagging_fixture.h"

namespace veldra {
namespace {

using test::WriteAll;
using testmodel::Memorize;

const char kText[] = "新世纪铁栅栏３";

class PathScorerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadDct(&core_, dir_, "core", {{"新世纪", kTagNz, 4}});
    std::string error;
    const std::string split = dir_.File("split.txt");
    WriteAll(split, "新世纪 49 4\n");
    ASSERT_TRUE(splitWords_.Load(split, &error)) << error;
    // A soft model, so that every span has a probability short of 0 or 1.
    CWordFormation::Weights weights = Memorize(kText, "BMEBMES");
    weights.scale = 300;
    const std::string path = dir_.File("wordform.mdl");
    ASSERT_TRUE(CWordFormation::Write(weights, path, &error)) << error;
    ASSERT_TRUE(formation_.Load(path, &error)) << error;
    const std::string sentence = kBeginMarker + std::string(kText) + kEndMarker;
    graph_.SplitAtoms(sentence.c_str());
    ASSERT_EQ(graph_.atomCount(), 9u);
    ASSERT_TRUE(formation_.Analyze(graph_, core_, &lattice_));
    // Row-first: 始, 新, 新世纪, 世, 铁栅栏 (a proposal), 栅, 栏, ３, 末.
    net_.SetCell(0, 1, 0, 1, kBeginMarker);
    net_.SetCell(1, 4, 4, kTagNz, "新世纪");
    net_.SetCell(1, 2, 30, 0, "新");
    net_.SetCell(2, 3, 0, 0, "世");
    net_.SetCell(4, 7, 9.5, -kTagN, kOtherClass);
    net_.SetCell(5, 6, 0, 0, "栅");
    net_.SetCell(6, 7, 0, 0, "栏");
    net_.SetCell(7, 8, 0, kTagNumberClass, kNumberClass);
    net_.SetCell(8, 9, 0, 4, kEndMarker);
  }

  // The names of the weights cell k's features use.
  std::set<std::string> Names(const PathFeatureScratch& features, int k) {
    std::set<std::string> names;
    for (int f = features.first[k]; f < features.first[k + 1]; ++f) {
      names.insert(PathWeightName(features.features[f].index));
    }
    return names;
  }

  TaggingTempDir dir_;
  CDictionary core_;
  CSplitWords splitWords_;
  CWordFormation formation_;
  CSegGraph graph_;
  WordFormationScratch lattice_;
  CDynamicArray net_{true};
};

TEST_F(PathScorerTest, TheJointWeightsGiveTheJointDecisionsCosts) {
  const WordFormationScratch noLattice;
  const WordFormationScratch* const lattices[] = {&lattice_, &noLattice};
  for (const WordFormationScratch* lattice : lattices) {
    for (const double splitCost : {3.0, 0.0}) {
      JointSettings settings;
      settings.splitCost = splitCost;
      std::vector<double> joint;
      JointCellCosts(net_, 9, *lattice, &splitWords_, settings, &joint);
      PathFeatureScratch features;
      PathCellFeatures(net_, 9, *lattice, &splitWords_, {}, settings,
                       &features);
      ASSERT_EQ(features.first.size(), net_.size() + 1);
      const std::vector<double> weights = JointPathWeights(settings);
      for (std::size_t k = 0; k < net_.size(); ++k) {
        EXPECT_DOUBLE_EQ(PathCellCost(features, k, weights), joint[k])
            << "cell " << k << ", lattice " << lattice->n;
      }
    }
  }
  // And the scorer without a file holds those weights.
  CPathScorer scorer;
  std::string error;
  ASSERT_TRUE(scorer.Load(dir_.File("scorer.mdl"), &error)) << error;
  EXPECT_EQ(scorer.missingFile(), dir_.File("scorer.mdl"));
  EXPECT_EQ(scorer.weights(), JointPathWeights(JointSettings()));
}

TEST_F(PathScorerTest, CellsAreClassedByKindLengthAndOrigin) {
  PathFeatureScratch features;
  // 新 and 世 came from the word net alone.
  const std::vector<uint8_t> added = {0, 1, 0, 1, 0, 0, 0, 0, 0};
  PathCellFeatures(net_, 9, lattice_, &splitWords_, added, JointSettings(),
                   &features);
  const std::set<std::string> none;
  EXPECT_EQ(Names(features, 0), none);  // the markers
  EXPECT_EQ(Names(features, 8), none);
  // The first atom surely starts a word: its start feature is 0 and left
  // out.
  std::set<std::string> names = Names(features, 2);
  names.erase("start word 3");
  EXPECT_EQ(names,
            (std::set<std::string>{"bias word 3", "formation word 3",
                                   "end word 3", "frequency word 1",
                                   "split-ratio word 3", "split-rule word 3",
                                   "rough word 3", "tag nz 3"}));
  // A listed character with several tags, from the word net alone; its
  // frequency class is ln 31 (2 to 4), not its length.
  names = Names(features, 1);
  names.erase("start word 1");
  EXPECT_EQ(names,
            (std::set<std::string>{"bias word 1", "formation word 1",
                                   "end word 1", "frequency word 2",
                                   "tag several 1"}));
  EXPECT_EQ(Names(features, 3).count("start char 1"), 1u);
  // A character the dictionary lacks has no frequency.
  EXPECT_EQ(Names(features, 3).count("bias char 1"), 1u);
  EXPECT_EQ(Names(features, 3).count("frequency char 1"), 0u);
  EXPECT_EQ(Names(features, 4).count("bias unknown 3"), 1u);
  EXPECT_EQ(Names(features, 4).count("rough unknown 3"), 1u);
  EXPECT_EQ(Names(features, 7).count("bias number 1"), 1u);
  // The values: the split counts' log ratio; a frequency class is 1.
  for (int f = features.first[2]; f < features.first[3]; ++f) {
    const std::string name = PathWeightName(features.features[f].index);
    if (name == "frequency word 1") {
      EXPECT_EQ(features.features[f].value, 1.0);
    }
    if (name == "split-ratio word 3") {
      EXPECT_DOUBLE_EQ(features.features[f].value, std::log(50.0 / 5.0));
    }
  }
}

// The frequency class is the integer part of ln(1 + value) / 2, at most
// 4, and none for a value of at most 0: also for values beside the bounds
// e^2 - 1, e^4 - 1, e^6 - 1 and e^8 - 1.
TEST_F(PathScorerTest, FrequencyClassesMeetTheirBoundsAsTheLogarithmDoes) {
  std::vector<double> values = {-3, 0, 1e-300, 4, 1e300};
  for (const int bound : {2, 4, 6, 8}) {
    const double at = std::expm1(bound);
    for (const double v : {at, std::nextafter(at, 0.0), std::nextafter(at, 1e9),
                           at * (1 - 1e-7), at * (1 + 1e-5)}) {
      values.push_back(v);
    }
  }
  for (const double v : values) {
    CDynamicArray net(true);
    net.SetCell(1, 4, v, kTagNz, "新世纪");
    PathFeatureScratch features;
    PathCellFeatures(net, 9, lattice_, nullptr, {}, JointSettings(),
                     &features);
    const double logValue = std::log1p(std::max(0.0, v));
    std::set<std::string> expected;
    if (logValue > 0) {
      expected.insert("frequency word " +
                      std::to_string(std::min(static_cast<int>(logValue / 2),
                                              kLengthBuckets - 1) +
                                     1));
    }
    std::set<std::string> classes;
    for (const std::string& name : Names(features, 0)) {
      if (name.rfind("frequency ", 0) == 0) classes.insert(name);
    }
    EXPECT_EQ(classes, expected) << "value " << v;
  }
}

TEST_F(PathScorerTest, LexicalKeysNameTheSpanItsEdgeAtomsAndNeighbours) {
  PathFeatureScratch features;
  PathCellKeys(net_, graph_, lattice_, &features);
  ASSERT_EQ(features.firstKey.size(), net_.size() + 1);
  auto keysOf = [&](const PathFeatureScratch& f, int k) {
    return std::vector<uint64_t>(f.keys.begin() + f.firstKey[k],
                                 f.keys.begin() + f.firstKey[k + 1]);
  };
  // Markers none; a one-atom cell its text, its two neighbours and its
  // probability class; a longer one also its first and last atom.
  const struct {
    int cell;
    std::size_t keys;
  } counts[] = {{0, 0}, {8, 0}, {1, 4}, {3, 4}, {7, 4}, {2, 6}, {4, 6}};
  for (const auto& c : counts) {
    EXPECT_EQ(keysOf(features, c.cell).size(), c.keys) << "cell " << c.cell;
  }
  // 新 and 新世纪, both dictionary words after the begin marker, share
  // the left neighbour's key but not their texts'; 新世纪's first atom is
  // no text of its own.
  EXPECT_NE(keysOf(features, 1)[0], keysOf(features, 2)[0]);
  EXPECT_EQ(keysOf(features, 1)[1], keysOf(features, 2)[3]);
  EXPECT_NE(keysOf(features, 1)[0], keysOf(features, 2)[1]);
  // The span probabilities PathCellFeatures leaves give the same keys.
  PathFeatureScratch reused;
  PathCellFeatures(net_, 9, lattice_, &splitWords_, {}, JointSettings(),
                   &reused);
  ASSERT_EQ(reused.spanLp.size(), net_.size());
  PathCellKeys(net_, graph_, lattice_, &reused, &reused.spanLp);
  EXPECT_EQ(reused.keys, features.keys);
  EXPECT_EQ(reused.firstKey, features.firstKey);
  // Without a lattice there is no probability class.
  const WordFormationScratch noLattice;
  PathFeatureScratch plain;
  PathCellKeys(net_, graph_, noLattice, &plain);
  EXPECT_EQ(keysOf(plain, 2).size(), 5u);

  // The same word in another sentence: the text's key and the right
  // neighbour's (３ after 铁栅栏 both times) are shared, the left
  // neighbour's (新 here, 世 there) is not.
  const std::string other = kBeginMarker + std::string("新世铁栅栏３") + kEndMarker;
  CSegGraph graph;
  graph.SplitAtoms(other.c_str());
  CDynamicArray net(true);
  net.SetCell(0, 1, 0, 1, kBeginMarker);
  net.SetCell(1, 2, 0, 0, "新");
  net.SetCell(2, 3, 0, 0, "世");
  net.SetCell(3, 6, 9.5, -kTagN, kOtherClass);
  net.SetCell(6, 7, 0, kTagNumberClass, kNumberClass);
  net.SetCell(7, 8, 0, 4, kEndMarker);
  PathFeatureScratch there;
  PathCellKeys(net, graph, noLattice, &there);
  const std::vector<uint64_t> here = keysOf(plain, 4), again = keysOf(there, 3);
  ASSERT_EQ(here.size(), 5u);
  ASSERT_EQ(again.size(), 5u);
  EXPECT_EQ(here[0], again[0]);  // the text
  EXPECT_EQ(here[1], again[1]);  // first atom 铁
  EXPECT_EQ(here[2], again[2]);  // last atom 栏
  EXPECT_NE(here[3], again[3]);  // left: 世 here, 新 there
  EXPECT_EQ(here[4], again[4]);  // right: ３
}

TEST_F(PathScorerTest, LexicalWeightsAddToTheCellsCosts) {
  PathFeatureScratch features;
  PathCellFeatures(net_, 9, lattice_, &splitWords_, {}, JointSettings(),
                   &features);
  PathCellKeys(net_, graph_, lattice_, &features);
  // 0.5 on the proposal's text, -0.25 on a key of 新世纪 no other cell
  // has (a word before 铁).
  const uint64_t text = features.keys[features.firstKey[4]];
  const uint64_t left = features.keys[features.firstKey[2] + 4];
  std::vector<double> weights = JointPathWeights(JointSettings());
  const std::string path = dir_.File("scorer.mdl");
  std::string error;
  ASSERT_TRUE(CPathScorer::Write(weights, path, &error,
                                 {{text, 0.5}, {left, -0.25}, {7, 1e-9}}))
      << error;
  CPathScorer scorer;
  ASSERT_TRUE(scorer.Load(path, &error)) << error;
  EXPECT_EQ(scorer.lexicalCount(), 2u);  // the weight that prints as 0 is out
  EXPECT_EQ(scorer.LexicalWeight(text), 0.5);
  EXPECT_EQ(scorer.LexicalWeight(7), 0.0);
  std::vector<double> costs;
  scorer.Costs(features, &costs);
  for (std::size_t k = 0; k < net_.size(); ++k) {
    const double extra = k == 4 ? 0.5 : k == 2 ? -0.25 : 0;
    EXPECT_DOUBLE_EQ(costs[k], PathCellCost(features, k, weights) + extra)
        << "cell " << k;
  }
}

TEST_F(PathScorerTest, EdgeMarginalsSumTheSpansThatStartOrEndThere) {
  // Every atom (markers aside) starts as many words as spans begin there,
  // each with its probability; the same for ends.
  for (int atom = 1; atom <= 7; ++atom) {
    double starting = 0, ending = 0;
    for (int col = atom + 1; col <= 8; ++col) {
      starting +=
          std::exp(CWordFormation::SpanLogProbability(lattice_, atom, col));
    }
    for (int row = 1; row <= atom; ++row) {
      ending +=
          std::exp(CWordFormation::SpanLogProbability(lattice_, row, atom + 1));
    }
    EXPECT_NEAR(std::exp(CWordFormation::StartLogProbability(lattice_, atom)),
                starting, 1e-9)
        << atom;
    EXPECT_NEAR(std::exp(CWordFormation::EndLogProbability(lattice_, atom)),
                ending, 1e-9)
        << atom;
  }
  EXPECT_EQ(CWordFormation::StartLogProbability(lattice_, 0), 0.0);
  EXPECT_EQ(CWordFormation::EndLogProbability(lattice_, 8), 0.0);
}

TEST(PathScorerFileTest, WritesAndReadsEveryWeight) {
  TaggingTempDir dir;
  for (int i = 0; i < kPathWeights; ++i) {
    const std::string name = PathWeightName(i);
    const std::size_t a = name.find(' '), b = name.rfind(' ');
    EXPECT_EQ(PathWeightIndex(name.substr(0, a), name.substr(a + 1, b - a - 1),
                              std::stoi(name.substr(b + 1))),
              i)
        << name;
  }
  std::vector<double> weights(kPathWeights, 0);
  for (int i = 0; i < kPathWeights; i += 7) weights[i] = (i % 3 - 1) * 0.125 * i;
  weights[1] = 1e-9;  // prints as 0: left out, read back as 0
  const std::string path = dir.File("scorer.mdl");
  std::string error;
  ASSERT_TRUE(CPathScorer::Write(weights, path, &error)) << error;
  CPathScorer scorer;
  ASSERT_TRUE(scorer.Load(path, &error)) << error;
  EXPECT_TRUE(scorer.missingFile().empty());
  weights[1] = 0;
  EXPECT_EQ(scorer.weights(), weights);
  EXPECT_EQ(test::ReadAll(path).find("\nbias word 2 "), std::string::npos);
}

TEST(PathScorerFileTest, NamesTheFileAndLineOfAFault) {
  TaggingTempDir dir;
  const std::string header = "veldra path scorer 1\n";
  const struct {
    std::string content;
    std::string message;
  } bad[] = {
      {"", ": empty file"},
      {"veldra path scorer 2\n", ":1: not \"veldra path scorer 1\""},
      {header + "bias word 2\n", ":2: not"},            // no weight
      {header + "\nbias word 6 1\n", ":3: not"},        // length 6
      {header + "bias noun 2 1\n", ":2: not"},          // no such kind
      {header + "tag word 2 1\n", ":2: not"},           // no such tag group
      {header + "bias word 2 1x\n", ":2: not"},         // not a number
      {header + "bias word 2 nan\n", ":2: not"},
      {header + "bias word 2 1 1\n", ":2: not"},        // a field too many
      {header + "lexical 00000000000000ff\n", ":2: not"},       // no weight
      {header + "lexical 0000000000000ff 1\n", ":2: not"},      // 15 digits
      {header + "lexical 00000000000000fg 1\n", ":2: not"},     // not hex
      {header + "lexical 00000000000000ff inf\n", ":2: not"},
      {header + "lexical 00000000000000ff 1 2\n", ":2: not"},
      {header + "lexical 00000000000000ff 1.2.3\n", ":2: not"},
      {header + "lexical 00000000000000ff -\n", ":2: not"},
      {header + "lexical 00000000000000ff .\n", ":2: not"},
      {header + "lexical 000000000000 00ff 1\n", ":2: not"},
  };
  for (const auto& c : bad) {
    const std::string path = dir.File("scorer.mdl");
    WriteAll(path, c.content);
    CPathScorer scorer;
    std::string error;
    EXPECT_FALSE(scorer.Load(path, &error)) << c.content;
    EXPECT_EQ(error.rfind(path + c.message, 0), 0u) << error;
    // A failed load leaves the joint weights.
    EXPECT_EQ(scorer.weights(), JointPathWeights(JointSettings()));
  }
}

// A weight as the general number parser reads it.
double FromChars(std::string_view text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

TEST(PathScorerFileTest, LexicalWeightsReadAsWrittenInAnySpelling) {
  // The trainer's spelling has a quick path; every other spelling of a
  // number, and the key in capitals or with spaces around the fields, reads
  // as the general parser reads it. A key given twice takes its last weight.
  const struct {
    std::string line;
    uint64_t key;
    std::string weight;
  } cases[] = {
      {"lexical 0000000000000001 0.432414", 1, "0.432414"},
      {"lexical 0000000000000002 -1.088819", 2, "-1.088819"},
      {"lexical 0000000000000003 12345678.1234567", 3, "12345678.1234567"},
      {"lexical 0000000000000004 0.1234567890123456789", 4,
       "0.1234567890123456789"},  // more digits than a double holds
      {"lexical 0000000000000005 1e-3", 5, "1e-3"},
      {"lexical 0000000000000006 7", 6, "7"},
      {"lexical   00000000000000AB    -0.5", 0xab, "-0.5"},
      {"lexical ffffffffffffffff 0.000001", ~uint64_t{0}, "0.000001"},
      {"lexical 0000000000000000 2.5", 0, "2.5"},
      {"lexical 0000000000000007 1.0", 7, "1.0"},
      {"lexical 0000000000000007 -3.000001", 7, "-3.000001"},
  };
  std::string text = "veldra path scorer 1\n";
  for (const auto& c : cases) text += c.line + "\n";
  TaggingTempDir dir;
  const std::string path = dir.File("scorer.mdl");
  WriteAll(path, text);
  CPathScorer scorer;
  std::string error;
  ASSERT_TRUE(scorer.Load(path, &error)) << error;
  EXPECT_EQ(scorer.lexicalCount(), std::size(cases) - 1);
  for (const auto& c : cases) {
    if (c.key == 7 && c.weight == "1.0") continue;  // replaced
    EXPECT_EQ(scorer.LexicalWeight(c.key), FromChars(c.weight)) << c.line;
  }
  EXPECT_EQ(scorer.LexicalWeight(8), 0.0);
}

TEST(PathScorerFileTest, ShippedWeightsReadAsTheGeneralParserReadsThem) {
  const std::string path = std::string(VELDRA_SOURCE_DIR) + "/data/scorer.mdl";
  const std::string text = test::ReadAll(path);
  CPathScorer scorer;
  std::string error;
  ASSERT_TRUE(scorer.Load(path, &error)) << error;
  std::size_t lines = 0, at = 0;
  while ((at = text.find("\nlexical ", at)) != std::string::npos) {
    ++at;
    const std::size_t end = text.find('\n', at);
    const std::string_view line(text.data() + at, end - at);
    const uint64_t key = std::stoull(std::string(line.substr(8, 16)), nullptr, 16);
    ASSERT_EQ(scorer.LexicalWeight(key), FromChars(line.substr(25))) << line;
    ++lines;
  }
  EXPECT_EQ(scorer.lexicalCount(), lines);
}

// The scorer read back from its compiled tables, or null with the reader's
// error in *error.
std::unique_ptr<CPathScorer> FromTables(const std::string& bytes,
                                        std::string* error) {
  auto keeper = std::make_shared<const std::string>(bytes);
  CTableReader in(*keeper, keeper);
  auto scorer = std::make_unique<CPathScorer>();
  if (!scorer->LoadTables(&in) || !in.AtEnd()) {
    *error = in.failed() ? in.error() : "bytes left over";
    return nullptr;
  }
  return scorer;
}

TEST(PathScorerFileTest, CompiledTablesAnswerAsTheShippedFile) {
  if (!CTableWriter::Supported()) GTEST_SKIP() << "no tables on this host";
  const std::string path = std::string(VELDRA_SOURCE_DIR) + "/data/scorer.mdl";
  CPathScorer file;
  std::string error;
  ASSERT_TRUE(file.Load(path, &error)) << error;
  CTableWriter out;
  file.SaveTables(&out);
  const std::unique_ptr<CPathScorer> tables = FromTables(out.bytes(), &error);
  ASSERT_TRUE(tables != nullptr) << error;
  EXPECT_EQ(tables->weights(), file.weights());
  EXPECT_EQ(tables->lexicalCount(), file.lexicalCount());
  const std::string text = test::ReadAll(path);
  for (std::size_t at = 0;
       (at = text.find("\nlexical ", at)) != std::string::npos;) {
    ++at;
    const uint64_t key = std::stoull(text.substr(at + 8, 16), nullptr, 16);
    ASSERT_EQ(tables->LexicalWeight(key), file.LexicalWeight(key)) << key;
    // A key next to a listed one is mostly not listed: both say 0 alike.
    ASSERT_EQ(tables->LexicalWeight(key + 1), file.LexicalWeight(key + 1));
  }
  // Written again, the tables give the same bytes.
  CTableWriter again;
  tables->SaveTables(&again);
  EXPECT_TRUE(again.bytes() == out.bytes());
}

TEST(PathScorerFileTest, MalformedTablesAreRefused) {
  if (!CTableWriter::Supported()) GTEST_SKIP() << "no tables on this host";
  // A lexical slot as the table holds it: an empty one's weight is NaN.
  struct Slot {
    uint64_t key;
    double weight;
  };
  constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  auto slots = [&](std::size_t size, std::vector<Slot> taken) {
    std::vector<Slot> table(size, Slot{0, kEmpty});
    for (std::size_t i = 0; i < taken.size() && i < size; ++i) {
      table[i] = taken[i];
    }
    return table;
  };
  std::vector<double> infinite(kPathWeights, 0.5);
  infinite[7] = kInfinity;
  const std::vector<double> weights(kPathWeights, 0.5);
  struct Case {
    const char* name;
    std::vector<double> weights;
    std::uint64_t count;
    std::vector<Slot> slots;
    const char* what;
  };
  const Case cases[] = {
      {"too few weights", {1.0, 2.0, 3.0}, 0, slots(16, {}),
       "weights are 3, not"},
      {"an infinite weight", infinite, 0, slots(16, {}), "not a finite"},
      {"a lexical table below its least size", weights, 0, slots(8, {}),
       "no table of their count"},
      {"lexical slots no power of two", weights, 1, slots(24, {{1, 0.5}}),
       "no table of their count"},
      {"a count past half the slots", weights, 9, slots(16, {}),
       "no table of their count"},
      {"more slots taken than counted", weights, 1,
       slots(16, {{1, 0.5}, {2, 0.5}}), "no table of their count"},
      {"every slot taken", weights, 8,
       std::vector<Slot>(16, Slot{3, 1.0}), "no table of their count"},
      {"an infinite lexical weight", weights, 1, slots(16, {{1, -kInfinity}}),
       "not a finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTableWriter out;
    out.PutArray(c.weights);
    out.PutUint64(c.count);
    out.PutArray(c.slots);
    std::string error;
    EXPECT_TRUE(FromTables(out.bytes(), &error) == nullptr);
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
  }
  // Cut after the weights.
  CTableWriter cut;
  cut.PutArray(weights);
  std::string error;
  EXPECT_TRUE(FromTables(cut.bytes(), &error) == nullptr);
  EXPECT_NE(error.find("truncated"), std::string::npos) << error;
}

}  // namespace
}  // namespace veldra
