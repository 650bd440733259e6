// Training the path scorer of stage 128 (engine/tagging/path_scorer.h): an
// averaged structured perceptron over the refined candidate nets of
// sentences that the data segmenting them was trained without (the trainer
// builds one data set per held-out fold). Each net is kept with its bigram
// edge costs, the features of its cells and which cells are words of the
// annotation; a pass decodes every net's cheapest path under the current
// weights and, where it differs from the best path the net offers (the most
// annotated words, then the cheapest), moves the weights towards that path.
// The lexical keys of the cells are numbered as they are met and learned as
// weights after the cell templates', with a step of their own. The decoding
// of a pass is cost-augmented: a cell that is no annotated word costs
// `wrongCost` less, and `oovCost` less again when it overlaps an annotated
// word the net's dictionary lacks, so that the annotated path must win by a
// margin, a wider one where an out-of-vocabulary word is at stake.
// Deterministic: a fixed order of nets shuffled from a fixed seed. Not
// thread-safe; runs on the calling thread.
#ifndef VELDRA_TOOLS_TRAINER_SCORER_TRAINING_H_
#define VELDRA_TOOLS_TRAINER_SCORER_TRAINING_H_

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/facade/model.h"
#include "tools/trainer/corpus_reader.h"

namespace veldra {

struct ScorerTry {
  double rate = 0;
  int epochs = 0;
  double wrongCost = -1;  // below 0: the margins of the options
  double oovCost = -1;
};

struct ScorerOptions {
  // Formation folds whose paragraphs are segmented with data trained
  // without them (0: no scorer.mdl is written).
  int folds = 5;
  int epochs = 10;
  double rate = 0.003;  // step of an update, per unit of a feature's value
  // Step of a lexical feature's update (0: no lexical features), and the
  // cells of the training nets a lexical key needs to be learned at all.
  double lexicalRate = 0.1;
  int minKeyCells = 2;
  // The margins of the cost-augmented decoding (0, 0: a plain perceptron).
  double wrongCost = 0.5;
  double oovCost = 3;
  // Experiment: further settings trained on the same nets, each written
  // beside scorer.mdl as scorer-RATE-EPOCHS-WRONG-OOV.mdl (only the rate,
  // the passes and the two margins differ from the options above).
  std::vector<ScorerTry> tries;
};

struct ScorerStats {
  long sentences = 0;
  long cells = 0;
  long reachable = 0;  // sentences whose whole annotation is a path
  long lastPassUpdates = 0;
  // Annotated words on the decoded paths of the training nets under the
  // starting weights (those of the joint decision) and the learned ones.
  long goldWords = 0;
  long rightBefore = 0;
  long rightAfter = 0;
  long lexicalKeys = 0;  // lexical keys met, and those with a weight kept
  long lexicalKept = 0;
  double seconds = 0;
};

class CScorerTrainer {
 public:
  // Segments every paragraph of `paragraphs` (one sentence each, as
  // `veldra segment` meets a line) over `model` and keeps its net.
  void AddNets(const ModelPtr& model,
               const std::vector<const CorpusParagraph*>& paragraphs);
  // Learns the weights from the kept nets as `options` say (its folds and
  // tries aside) and writes them to `path`.
  bool Train(const ScorerOptions& options, const std::string& path,
             ScorerStats* stats, std::string* error);

 private:
  struct Edge {
    int from = 0;
    float weight = 0;
  };
  struct Feature {
    int index = 0;
    float value = 0;
  };
  // One net: its cells [firstCell, firstCell + cells) of the shared arrays.
  struct Net {
    std::size_t firstCell = 0;
    int cells = 0;
  };
  // The cheapest path of `net` (cell indices from the begin marker to the
  // end marker) under `costs`; with `gold`, the path with the most
  // annotated words first.
  void BestPath(const Net& net, const std::vector<double>& costs, bool gold,
                std::vector<int>* path);
  // The costs of the cells of `net` under `weights`.
  void CellCosts(const Net& net, const std::vector<double>& weights,
                 std::vector<double>* costs) const;
  // Makes the cells that are no annotated words cheaper by the margins of
  // `options` (the cost-augmented decoding of a training pass).
  void AugmentCosts(const Net& net, const ScorerOptions& options,
                    std::vector<double>* costs) const;
  // The annotated words on the decoded paths of every net under `weights`.
  long RightWords(const std::vector<double>& weights);

  std::vector<Net> nets_;
  // Per cell: the range of its edges (from earlier cells), of its features,
  // the annotated words it stands for, and whether a cell standing for none
  // overlaps an out-of-vocabulary annotated word.
  std::vector<std::size_t> edgeStart_, featureStart_;
  std::vector<uint8_t> gold_, overOov_;
  std::vector<Edge> edges_;
  std::vector<Feature> features_;
  // The lexical keys met, numbered from kPathWeights on as features, and
  // the cells holding each.
  std::unordered_map<uint64_t, int> keyIndex_;
  std::vector<uint64_t> keys_;
  std::vector<int> keyCells_;
  long reachable_ = 0;
  long goldWords_ = 0;
  // Decoding buffers.
  std::vector<double> best_;
  std::vector<int> good_, back_;
};

}  // namespace veldra

#endif  // VELDRA_TOOLS_TRAINER_SCORER_TRAINING_H_
