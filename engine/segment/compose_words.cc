// Word generation: one cheapest path becomes one result. Consecutive path
// words that read together as a number are merged into one numeral, a
// following time unit or year character turns it into a time word, a
// leading dash after a numeral becomes a word of its own, and merged
// numbers and times enter the candidate net as "未##数" and "未##时".
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/segment/segment.h"
#include "engine/text/class_words.h"
#include "engine/text/gbk.h"
#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

constexpr std::size_t kMaxText = kWordTextBytes - 1;  // 99 bytes

const char kExceptionChars[] = "第上成±—＋∶·．／";
const char kExceptionBytes[] = "+-./";
const char kTimeUnitChars[] = "月日时分秒";
const char kMonthWord[] = "月份";
const char kYearChar[] = "年";
const char kHourChar[] = "点";
const char kSeparatorChars[] = "∶·．／";
const char kSeparatorBytes[] = "./";
const char kWideDash[] = "—";

inline bool HighByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// True when `text` is exactly one character of a set: one double-byte
// character found (at a character boundary) in `wide`, or one byte of
// `narrow`.
bool IsOneCharOf(std::string_view text, const char* wide, const char* narrow) {
  if (text.size() == 2 && HighByte(text[0])) {
    const char ch[3] = {text[0], text[1], 0};
    return FindAligned(wide, ch) >= 0;
  }
  return text.size() == 1 && narrow != nullptr && text[0] != 0 &&
         std::strchr(narrow, text[0]) != nullptr;
}

// The last character of a non-empty text, read from its start.
std::string_view LastChar(std::string_view text) {
  std::size_t i = 0;
  std::size_t last = 0;
  while (i < text.size()) {
    last = i;
    i += (HighByte(text[i]) && i + 1 < text.size()) ? 2 : 1;
  }
  return text.substr(last);
}

// Length of the separator that ends `text`, or 0.
std::size_t SeparatorAtEnd(std::string_view text) {
  if (text.empty()) return 0;
  std::string_view last = LastChar(text);
  return IsOneCharOf(last, kSeparatorChars, kSeparatorBytes) ? last.size() : 0;
}

// Length of the dash that begins `text`, or 0.
std::size_t DashAtStart(std::string_view text) {
  if (text.starts_with(kWideDash)) return std::strlen(kWideDash);
  if (text.starts_with('-')) return 1;
  return 0;
}

bool PassesMergeTest(const std::string& text) {
  return IsArabicNumber(text.c_str()) || IsChineseNumber(text.c_str());
}

}  // namespace

std::string CSegment::WordText(int s, int e) const {
  std::string text;
  const int count = static_cast<int>(segGraph.atomCount());
  for (int j = std::max(s, 0); j < e && j < count; ++j) {
    text += segGraph.atomText(j);
  }
  if (text.size() > kMaxText) {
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
    text.resize(keep);
  }
  return text;
}

bool CSegment::ComposeWords(const std::vector<int>& path, int r) {
  if (r < 0 || r >= static_cast<int>(results.size())) return false;
  auto at = [&path](std::size_t i) {
    return i < path.size() ? path[i] : -1;
  };
  drafts_.clear();
  std::size_t i = 0;
  // Each round writes one item (two after a dash split) and consumes at
  // least one path word.
  while (at(i) != -1) {
    if (at(i + 1) == -1 || at(i) >= at(i + 1)) break;
    int s = at(i);
    const int e = at(i + 1);
    double value = 0;
    int tag = 0;
    segGraph.wordNet().GetCell(s, e, &value, &tag);
    std::string word = WordText(s, e);

    // Merge the longest run of path words, starting here, that reads as a
    // number. A run stops before a word that would take it past 99 bytes.
    Draft item;
    std::string merged = word;
    while (!merged.empty() && PassesMergeTest(merged)) {
      item.text = merged;
      ++i;
      word = at(i + 1) == -1 ? std::string() : WordText(at(i), at(i + 1));
      if (word.empty()) break;
      if (merged.size() + word.size() > kMaxText) break;
      merged += word;
    }

    std::string candidateText;
    int col = e;
    if (IsOneCharOf(item.text, kExceptionChars, kExceptionBytes)) {
      // A lone sign, separator, 第, 上 or 成 is no number by itself.
      --i;
      item.tag = tag;
      item.weight = value;
      candidateText = item.text;
    } else if (item.text.empty()) {
      item.text = word;
      item.tag = tag;
      item.weight = value;
      candidateText = word;
    } else {
      const std::size_t firstCharBytes = HighByte(item.text[0]) ? 2 : 1;
      // A dash after a number or time is a word of its own. It must be a
      // whole atom: "-5" is one atom, and splitting it would leave the
      // number an empty span, so it stays a signed number.
      const std::size_t dash = DashAtStart(item.text);
      if (!drafts_.empty() &&
          (std::abs(drafts_.back().tag) == -kTagNumberClass ||
           std::abs(drafts_.back().tag) == -kTagTimeClass) &&
          dash > 0 && item.text.size() > dash &&
          s < static_cast<int>(segGraph.atomCount()) &&
          std::string_view(segGraph.atomText(s)) ==
              std::string_view(item.text).substr(0, dash)) {
        Draft dashItem;
        dashItem.text = item.text.substr(0, dash);
        dashItem.tag = kTagW;
        dashItem.weight = 0;
        candidateNet.SetCell(s, s + 1, 0, kTagW,
                             dashItem.text.c_str());
        drafts_.push_back(std::move(dashItem));
        item.text.erase(0, dash);
        ++s;
      }

      // Units and classes; to step back is to let the next item start at
      // `word` instead of consuming it.
      const bool fits = item.text.size() + word.size() <= kMaxText;
      const bool timeUnit =
          IsOneCharOf(word, kTimeUnitChars, nullptr) || word == kMonthWord;
      const std::size_t separator = SeparatorAtEnd(item.text);
      item.tag = kTagNumberClass;
      candidateText = kNumberClass;
      if (timeUnit && fits) {
        item.text += word;
        item.tag = kTagTimeClass;
        candidateText = kTimeClass;
      } else if (word == kYearChar && fits &&
                 IsYearNumber(item.text.c_str())) {
        item.text += word;
        item.tag = kTagTimeClass;
        candidateText = kTimeClass;
      } else if (word == kYearChar) {
        --i;
      } else if (LastChar(item.text) == kHourChar) {
        item.tag = kTagTimeClass;
        candidateText = kTimeClass;
        --i;
      } else if (separator > 0 && item.text.size() > firstCharBytes) {
        const std::size_t last = i - 1;  // the last merged path word
        const bool wholeWord =
            WordText(at(last), at(last + 1)) ==
            std::string_view(item.text).substr(item.text.size() - separator);
        if (wholeWord && at(last) > s) {
          // The separator goes back as the first word of the next item.
          item.text.resize(item.text.size() - separator);
          i -= 2;
        } else if (wholeWord) {
          // Nothing but the separator is left after a dash split.
          item.tag = tag;
          candidateText = item.text;
          --i;
        } else {
          // The separator is only the tail of a longer path word, which
          // cannot be given back in part: it stays in the numeral, so the
          // item still consumes that word.
          --i;
        }
      } else if (separator > 0) {
        item.tag = tag;
        candidateText = item.text;
        --i;
      } else {
        --i;
      }
      item.weight = 0;
      col = at(i + 1);
    }

    // A cell never spans less than one atom.
    if (col > s) {
      candidateNet.SetCell(s, col, item.weight, item.tag,
                           candidateText.c_str());
    }
    drafts_.push_back(std::move(item));
    ++i;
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

bool CSegment::IsYearNumber(const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  bool ascii = true;
  for (int j = 0; j < length; ++j) ascii = ascii && !HighByte(text[j]);
  if (ascii) {
    if (length == 4) return true;
    if (length == 2 && text[0] > '4') return true;
  }
  if (IsArabicNumber(text)) {
    if (length >= 6) return true;
    if (length == 4) {
      const char lead[3] = {text[0], text[1], 0};
      if (FindAligned("５６７８９", lead) >= 0) return true;
    }
  }
  if (length >= 3 &&
      CountCharsInSet(text, "零○一二三四五六七八九壹贰叁肆伍陆柒捌玖") ==
          length / 2) {
    return true;
  }
  if (length == 8) return CountCharsInSet(text, "千仟零○") == 2;
  if (length == 2) return CountCharsInSet(text, "千仟") == 1;
  if (length == 4) {
    return CountCharsInSet(text, "甲乙丙丁戊己庚辛壬癸") == 1 &&
           CountCharsInSet(text + 2, "子丑寅卯辰巳午未申酉戌亥") == 1;
  }
  return false;
}

}  // namespace veldra
