// A word-formation model for tests: it has memorized the atom tags of one
// sentence, so the stage of unknown words proposes exactly the runs that
// sentence marks as words.
#ifndef VELDRA_TESTS_COMMON_MEMORIZED_FORMATION_H_
#define VELDRA_TESTS_COMMON_MEMORIZED_FORMATION_H_

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/segment/seg_graph.h"
#include "engine/tagging/word_formation.h"
#include "engine/text/class_words.h"

namespace veldra::testmodel {

// Each feature of `text` gets a large weight for the tag of its position in
// `tags` ("S", "B", "M", "E" per atom), read with no dictionary words.
inline CWordFormation::Weights Memorize(const std::string& text,
                                        const std::string& tags) {
  auto graph = std::make_unique<CSegGraph>();
  const std::string sentence = kBeginMarker + text + kEndMarker;
  graph->SplitAtoms(sentence.c_str());
  std::vector<uint32_t> symbols;
  CWordFormation::AtomSymbols(*graph, 1,
                              static_cast<int>(graph->atomCount()) - 1,
                              &symbols);
  std::vector<uint32_t> codes;
  CWordFormation::DictionaryCodes(
      symbols, [](int, int) { return false; }, &codes);
  std::map<uint64_t, std::array<int16_t, kFormationTags>> weights;
  uint64_t keys[kFormationFeatures];
  for (int i = 0; i < static_cast<int>(symbols.size()); ++i) {
    CWordFormation::Features(symbols, codes, i, keys);
    const int tag = static_cast<int>(std::string("SBME").find(tags[i]));
    for (uint64_t k : keys) weights[k][tag] += 100;
  }
  CWordFormation::Weights model;
  for (const auto& [k, w] : weights) {
    model.keys.push_back(k);
    model.weights.push_back(w);
  }
  model.scale = 10;
  return model;
}

}  // namespace veldra::testmodel

#endif  // VELDRA_TESTS_COMMON_MEMORIZED_FORMATION_H_
