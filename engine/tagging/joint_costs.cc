/*
 * Widens the choice open to the refining pass and prices it. MergeWordNet interleaves two nets in
 * (row, col) order, and JointCellCosts then fills one cost per cell of a net by position, so a
 * merge must come before the costs, never after.
 */
#include "engine/tagging/joint_costs.h"

#include <algorithm>
#include <cstring>
#include <utility>


namespace veldra {

void MergeWordNet(const CDynamicArray& wordNet, CDynamicArray* candidateNet,
                  std::vector<uint8_t>* added) {
  CDynamicArray merged(true);
  if (added != nullptr) added->clear();
  const std::vector<Cell>& a = candidateNet->cells();
  const std::vector<Cell>& b = wordNet.cells();
  merged.Reserve(a.size() + b.size());
  std::size_t i = 0, j = 0;
  auto key = [](const Cell& c) { return std::make_pair(c.row, c.col); };
  while (i < a.size() || j < b.size()) {
    // Only the two front cells are compared, so both nets must be sorted. Candidate keys (1,2),
    // (2,4) and word keys (1,2), (1,3) give (1,2), (1,3), (2,4) with flags 0, 1, 0.
    const bool takeA =
        j == b.size() || (i < a.size() && key(a[i]) <= key(b[j]));
    const Cell& c = takeA ? a[i] : b[j];
    if (takeA) {
      if (j < b.size() && key(b[j]) == key(a[i])) ++j;  // the net's cell wins
      ++i;
    } else {
      ++j;
    }
    merged.AppendCell(c);
    if (added != nullptr) added->push_back(takeA ? 0 : 1);
  }
  *candidateNet = std::move(merged);
}

void JointCellCosts(const CDynamicArray& net, int atomCount,
                    const WordFormationScratch& scratch,
                    const CSplitWords* splitWords,
                    const JointSettings& settings, std::vector<double>* costs) {
  const std::vector<Cell>& cells = net.cells();
  costs->assign(cells.size(), 0);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const Cell& cell = cells[k];
    const int row = static_cast<int>(cell.row);
    const int col = static_cast<int>(cell.col);
    if (row < 1 || col > atomCount - 1) continue;  // a marker
    double cost = 0;
    if (scratch.n > 0) {
      // The floor bounds the cost: at -20 and weight 0.25 a span adds at most 5.
      const double lp = std::max(
          settings.floorLogProbability,
          CWordFormation::SpanLogProbability(scratch, row, col));
      cost += settings.formationWeight * -lp;
    }
    if (splitWords != nullptr && settings.splitCost != 0 && cell.tag >= 0) {
      const SplitCounts* counts = splitWords->Find(cell.text);
      // With minSplit 3 and splitRatio 1, counts of 3 split and 3 whole pay, 4 split and 5 whole
      // do not.
      if (counts != nullptr && counts->split >= settings.minSplit &&
          counts->split >= settings.splitRatio * counts->whole) {
        cost += settings.splitCost;
      }
    }
    (*costs)[k] = cost;
  }
}

}  // namespace veldra
