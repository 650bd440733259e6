// Word generation: one cheapest path becomes one result. The number and
// time rule (number_words.h) reads the path's words into items, and merged
// numbers and times enter the candidate net as "未##数" and "未##时".
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/segment/number_words.h"
#include "engine/segment/segment.h"
#include "engine/text/class_words.h"
#include "engine/text/gbk.h"
#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

constexpr std::size_t kMaxText = kWordTextBytes - 1;  // 99 bytes

inline bool HighByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Whether two texts hold the same bytes: most texts compared here view the
// same bytes (a path word and the cell that views its atoms).
inline bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         (a.data() == b.data() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

}  // namespace

std::string_view CSegment::WordText(int s, int e) const {
  const int count = static_cast<int>(segGraph.atomCount());
  const int from = std::min(std::max(s, 0), count);
  const std::string_view text =
      segGraph.AtomSpan(from, std::max(std::min(e, count), from));
  if (text.size() <= kMaxText) return text;
  // Longer than a word item holds (a dictionary word spanning trimmed
  // spaces): cut at the last character boundary that fits.
  std::size_t keep = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t n = (HighByte(text[i]) && i + 1 < text.size()) ? 2 : 1;
    if (i + n > kMaxText) break;
    i += n;
    keep = i;
  }
  return text.substr(0, keep);
}

bool CSegment::IsWholeNumberWord(std::size_t i, int* tag,
                                 double* frequency) const {
  if (wholeNumbers_ == nullptr || wholeNumbers_->core == nullptr ||
      i + 1 >= pathWords_.size() || pathWords_[i + 1].empty() ||
      !MayStartNumber(pathWords_[i]) ||
      !IsChineseNumber(std::string(pathWords_[i]).c_str())) {
    return false;
  }
  std::string joined(pathWords_[i]);
  joined += pathWords_[i + 1];
  const CDictionary& core = *wholeNumbers_->core;
  for (const int t : {kTagM, kTagT}) {
    const int whole = core.WordFrequencyOf(joined, t);
    if (whole <= 0) continue;
    const SplitCounts* counts = wholeNumbers_->splits == nullptr
                                    ? nullptr
                                    : wholeNumbers_->splits->Find(joined);
    const int split = counts == nullptr ? 0 : counts->split;
    if (whole < wholeNumbers_->ratio * split) return false;
    *tag = t;
    *frequency = whole;
    return true;
  }
  return false;
}

bool CSegment::ComposeWords(const std::vector<int>& path, int r) {
  return ComposePath(path, r, nullptr);
}

bool CSegment::ComposePath(const std::vector<int>& path, int r,
                           const std::vector<int>* cells) {
  if (r < 0 || r >= static_cast<int>(results.size())) return false;
  auto at = [&path](std::size_t i) {
    return i < path.size() ? path[i] : -1;
  };
  pathWords_.clear();
  for (std::size_t j = 0; at(j) != -1 && at(j + 1) != -1; ++j) {
    pathWords_.push_back(WordText(at(j), at(j + 1)));
  }
  drafts_.clear();
  // At most one number per path word, of at most 99 bytes each: the views
  // of numberBytes_ taken below stay valid.
  numberBytes_.clear();
  numberBytes_.reserve(pathWords_.size() * kMaxText);
  std::size_t i = 0;
  // Each round writes one item (two after a dash split) and consumes at
  // least one path word.
  while (at(i) != -1) {
    if (at(i + 1) == -1 || at(i) >= at(i + 1)) break;
    int s = at(i);
    double value = 0;
    int tag = 0;
    const std::vector<Cell>& net = segGraph.wordNet().cells();
    const int k = cells != nullptr && i < cells->size() ? (*cells)[i] : -1;
    const Cell* pathCell = nullptr;
    if (k >= 0 && static_cast<std::size_t>(k) < net.size() &&
        net[k].row == static_cast<unsigned>(s) &&
        net[k].col == static_cast<unsigned>(at(i + 1))) {
      // A net holds one cell per (row, col): the one GetCell finds.
      pathCell = &net[k];
      value = net[k].value;
      tag = net[k].tag;
    } else {
      segGraph.wordNet().GetCell(s, at(i + 1), &value, &tag);
    }
    if (!MayStartNumber(pathWords_[i])) {
      // No number starts here (nor a whole number word): the word stands
      // alone, as the number rule would leave it.
      ++i;
      const Cell* same =
          pathCell != nullptr && SameText(pathCell->text, pathWords_[i - 1])
              ? pathCell
              : nullptr;
      // Path words view the atoms, which outlive the candidate net's cells
      // (the net is cleared before the next sentence's words are composed).
      candidateNet.SetCellViewing(
          s, at(i), value, tag, pathWords_[i - 1],
          same != nullptr ? same->wordId : kUnknownWordId);
      drafts_.push_back({pathWords_[i - 1], tag, value});
      continue;
    }
    const bool afterNumber =
        !drafts_.empty() &&
        (std::abs(drafts_.back().tag) == -kTagNumberClass ||
         std::abs(drafts_.back().tag) == -kTagTimeClass);
    const std::string_view firstAtom =
        s < static_cast<int>(segGraph.atomCount()) ? segGraph.atomText(s)
                                                   : "";
    int wholeTag = 0;
    double wholeFrequency = 0;
    NumberItem number;
    if (IsWholeNumberWord(i, &wholeTag, &wholeFrequency)) {
      number.text = pathWords_[i];
      number.text += pathWords_[i + 1];
      number.words = 2;
      value = wholeFrequency;
      tag = wholeTag;
    } else {
      number = ReadNumberItem(pathWords_, i, afterNumber, firstAtom);
    }

    if (number.dash > 0) {
      Draft dashItem;
      dashItem.text = pathWords_[i].substr(0, number.dash);
      dashItem.tag = kTagW;
      dashItem.weight = 0;
      candidateNet.SetCellViewing(s, s + 1, 0, kTagW, dashItem.text);
      drafts_.push_back(dashItem);
      ++s;
    }
    Draft item;
    if (number.text == pathWords_[i]) {
      item.text = pathWords_[i];
    } else {
      const std::size_t from = numberBytes_.size();
      numberBytes_ += number.text;
      item.text = std::string_view(numberBytes_).substr(from);
    }
    std::string_view candidateText;
    switch (number.kind) {
      case NumberItemKind::kWord:
        item.tag = tag;
        item.weight = value;
        candidateText = item.text;
        break;
      case NumberItemKind::kNumber:
        item.tag = kTagNumberClass;
        candidateText = kNumberClass;
        break;
      case NumberItemKind::kTime:
        item.tag = kTagTimeClass;
        candidateText = kTimeClass;
        break;
      case NumberItemKind::kNumeral:
        item.tag = tag;
        candidateText = item.text;
        break;
    }
    i += number.words;
    // A cell never spans less than one atom. One of the path cell's text
    // has its word id.
    const int col = at(i);
    if (col > s) {
      const int wordId = pathCell != nullptr &&
                                 SameText(pathCell->text, candidateText)
                             ? pathCell->wordId
                             : kUnknownWordId;
      candidateNet.SetCell(s, col, item.weight, item.tag, candidateText,
                           wordId);
    }
    drafts_.push_back(item);
  }

  // Copy into the fixed result: a segmentation longer than a result holds
  // keeps its first words and its last (the end marker).
  Result& result = results[r];
  const std::size_t n = drafts_.size();
  std::size_t k = 0;
  auto store = [&](const Draft& d) {
    WordItem& item = result[k++];
    const std::size_t len = std::min(d.text.size(), kMaxText);
    std::memcpy(item.text, d.text.data(), len);
    item.text[len] = 0;
    item.tag = d.tag;
    item.weight = d.weight;
  };
  if (n <= static_cast<std::size_t>(kMaxResultWords)) {
    for (const Draft& d : drafts_) store(d);
  } else {
    for (std::size_t j = 0; j + 1 < static_cast<std::size_t>(kMaxResultWords);
         ++j) {
      store(drafts_[j]);
    }
    store(drafts_.back());
  }
  result[k].text[0] = 0;
  result[k].tag = -1;
  result[k].weight = 0;
  return true;
}

}  // namespace veldra
