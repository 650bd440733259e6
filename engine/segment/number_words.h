// The number and time rule of word generation, on the texts of the words
// of a path: consecutive words that read together as a number become one
// numeral, a following time unit (月日时分秒, 月份) or, after a year number,
// 年 turns it into a time, a numeral ending in 点 is a time of day, a dash
// starting a number right after a number or time is a word of its own, and
// a separator ending a numeral goes back to the next item. The segmenter
// composes its paths with it (CSegment::ComposeWords) and the trainer reads
// its corpus words with it, so the data it counts agrees with the words the
// segmenter meets. Stateless functions; thread-safe.
#ifndef VELDRA_ENGINE_SEGMENT_NUMBER_WORDS_H_
#define VELDRA_ENGINE_SEGMENT_NUMBER_WORDS_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/gbk.h"

namespace veldra {

enum class NumberItemKind {
  kWord,     // no number here: the first word stands alone, as it is
  kNumber,   // a numeral: the class word "未##数"
  kTime,     // a time: the class word "未##时"
  kNumeral,  // a numeral that stays a word of its own, with the first
             // word's own tag (a separator that a dash split left alone)
};

// The item that word generation makes from the words of a path starting at
// one word.
struct NumberItem {
  NumberItemKind kind = NumberItemKind::kWord;
  std::size_t words = 1;  // path words it takes, at least one
  // Bytes of a dash at the start of the first word that became a word of
  // its own before the item (0: none); `text` starts after it.
  std::size_t dash = 0;
  std::string text;  // at most 99 bytes
};

// Reads words[first], words[first + 1], ... as word generation does; an
// empty text or the end of `words` ends the path. words[first] is not
// empty. `afterNumber`: the item before is a number or a time.
// `firstAtom`: the first atom of words[first] (a dash splits off only when
// it is a whole atom).
NumberItem ReadNumberItem(std::span<const std::string_view> words,
                          std::size_t first, bool afterNumber,
                          std::string_view firstAtom);
// The same on words held as strings.
NumberItem ReadNumberItem(const std::vector<std::string>& words,
                          std::size_t first, bool afterNumber,
                          std::string_view firstAtom);

// MayReadAsNumber (engine/text/gbk.h) of a word given as a view: whether
// a number may start with it. Inline: word generation asks it of every
// path word.
inline bool MayStartNumber(std::string_view word) {
  // The test reads the first two bytes of a zero-terminated text.
  const char head[3] = {word.empty() ? '\0' : word[0],
                        word.size() > 1 ? word[1] : '\0', '\0'};
  return MayReadAsNumber(head);
}

// Whether 年 after the numeral `text` makes a year: 1998, 98 (not 12),
// １９９８, ５６, 一九九八, 二千零一, 千, 甲子.
bool IsYearNumber(const char* text);

}  // namespace veldra

#endif  // VELDRA_ENGINE_SEGMENT_NUMBER_WORDS_H_
