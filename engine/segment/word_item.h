// WordItem: one word of a segmentation result. A result is an array of
// kResultItems items holding at most kMaxResultWords words, ended by an item
// with empty text (tag -1 where the segmenter writes it).
#ifndef VELDRA_ENGINE_SEGMENT_WORD_ITEM_H_
#define VELDRA_ENGINE_SEGMENT_WORD_ITEM_H_

#include <array>

namespace veldra {

constexpr int kWordTextBytes = 100;  // zero-terminated GBK, at most 99 bytes
constexpr int kResultItems = 650;
constexpr int kMaxResultWords = kResultItems - 1;
constexpr int kMaxResults = 10;

struct WordItem {
  char text[kWordTextBytes] = {};
  int tag = 0;
  double weight = 0;
};

using Result = std::array<WordItem, kResultItems>;

}  // namespace veldra

#endif  // VELDRA_ENGINE_SEGMENT_WORD_ITEM_H_
