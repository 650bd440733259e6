// CPathScorer: the trained path scorer of stage 128. Its weights, one per
// feature of engine/tagging/path_features.h, turn each cell of the refined
// candidate net into a cost added to every bigram edge leaving the cell, so
// that the refining pass's cheapest path is the one the scorer prefers. The
// trainer learns them as an averaged structured perceptron over nets of
// held-out folds (tools/trainer/scorer_training.h).
//
// The model file (scorer.mdl) is text: a first line "veldra path scorer 1",
// then one weight a line, "TEMPLATE KIND LENGTH WEIGHT" ("formation word 2
// 0.251"), or "lexical KEY WEIGHT" for a lexical feature (KEY its 64-bit
// key in 16 hexadecimal digits); weights it does not list are 0. Without the file the scorer
// holds the weights of the joint decision (JointPathWeights), so stage 128
// then gives the costs of stage 64. The loaded weights are compiled into a
// data folder's tables.bin (SaveTables) and read back from it (LoadTables)
// with the same answers, instead of parsing the file's lines again.
//
// Thread-safety: read-only after Load; one loaded scorer may serve any
// number of threads.
#ifndef VELDRA_ENGINE_TAGGING_PATH_SCORER_H_
#define VELDRA_ENGINE_TAGGING_PATH_SCORER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/lexicon/table_file.h"
#include "engine/tagging/lexical_weights.h"
#include "engine/tagging/path_features.h"

namespace veldra {

class CPathScorer {
 public:
  CPathScorer();

  // Reads a model file. A missing file is no error (the joint weights stay
  // and missingFile names it); one that cannot be read or is malformed is:
  // false, *error names the file and line.
  bool Load(const std::string& path, std::string* error = nullptr);
  const std::string& missingFile() const { return missingFile_; }
  // The loaded weights as tables (engine/lexicon/table_file.h), and back:
  // the weights are copied (a few kilobytes), the lexical table read in
  // place. A model read is checked (kPathWeights finite weights, a lexical
  // table whose probes end); false, with the reader's error, when it is
  // malformed.
  void SaveTables(CTableWriter* out) const;
  bool LoadTables(CTableReader* in);
  // Shares `other`'s weights (never changed after loading).
  void ShareFrom(const CPathScorer& other) {
    weights_ = other.weights_;
    lexical_ = other.lexical_;
    missingFile_ = other.missingFile_;
  }
  const std::vector<double>& weights() const { return *weights_; }
  // The weight of lexical key `key` (0 for one the file does not list).
  double LexicalWeight(uint64_t key) const { return lexical_->Find(key); }
  std::size_t lexicalCount() const { return lexical_->size(); }

  // The cost of every cell whose features `features` holds.
  void Costs(const PathFeatureScratch& features,
             std::vector<double>* costs) const;

  // Writes `weights` (kPathWeights of them) as a model file; the weights
  // that print as 0 are left out.
  // `lexical`: (key, weight) pairs, written in the order given.
  static bool Write(const std::vector<double>& weights, const std::string& path,
                    std::string* error,
                    const std::vector<std::pair<uint64_t, double>>& lexical = {});

 private:
  std::shared_ptr<const std::vector<double>> weights_;
  std::shared_ptr<const CLexicalWeights> lexical_;
  std::string missingFile_;
};

// The cost of one cell under `weights`: the sum of its features' values
// times their weights (the trainer decodes with the same sum).
inline double PathCellCost(const PathFeatureScratch& features, std::size_t cell,
                           const std::vector<double>& weights) {
  double cost = 0;
  for (int f = features.first[cell]; f < features.first[cell + 1]; ++f) {
    cost += weights[features.features[f].index] * features.features[f].value;
  }
  return cost;
}

}  // namespace veldra

#endif  // VELDRA_ENGINE_TAGGING_PATH_SCORER_H_
