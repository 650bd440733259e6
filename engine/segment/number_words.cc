#include "engine/segment/number_words.h"

#include <cstring>

#include "engine/segment/word_item.h"
#include "engine/text/gbk.h"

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

NumberItem ReadNumberItem(const std::vector<std::string>& words,
                          std::size_t first, bool afterNumber,
                          std::string_view firstAtom) {
  const std::vector<std::string_view> views(words.begin(), words.end());
  return ReadNumberItem(std::span<const std::string_view>(views), first,
                        afterNumber, firstAtom);
}

NumberItem ReadNumberItem(std::span<const std::string_view> words,
                          std::size_t first, bool afterNumber,
                          std::string_view firstAtom) {
  auto wordAt = [&words](std::size_t j) {
    return j < words.size() ? words[j] : std::string_view();
  };
  NumberItem item;
  // Most words start with a character no number starts with: every run
  // from here starts as this word does.
  if (!MayStartNumber(words[first])) {
    item.text = words[first];
    return item;
  }

  // The longest run of words, starting here, that reads as a number. A run
  // stops before a word that would take it past 99 bytes. `next` is the
  // word after the run.
  std::size_t i = first;
  std::string_view next = wordAt(i);
  std::string merged(next);
  std::string text;
  while (!merged.empty() && PassesMergeTest(merged)) {
    text = merged;
    ++i;
    next = wordAt(i);
    if (next.empty()) break;
    if (merged.size() + next.size() > kMaxText) break;
    merged += next;
  }
  const std::size_t runWords = i - first;

  if (text.empty() || IsOneCharOf(text, kExceptionChars, kExceptionBytes)) {
    // No number, or a lone sign, separator, 第, 上 or 成, which is no
    // number by itself (and one word: words are whole characters).
    item.text = words[first];
    return item;
  }

  const std::size_t firstCharBytes = HighByte(text[0]) ? 2 : 1;
  // A dash after a number or time is a word of its own. It must be a whole
  // atom: "-5" is one atom, and splitting it would leave the number an
  // empty span, so it stays a signed number.
  const std::size_t dash = DashAtStart(text);
  if (afterNumber && dash > 0 && text.size() > dash &&
      firstAtom == std::string_view(text).substr(0, dash)) {
    item.dash = dash;
    text.erase(0, dash);
  }

  // Units and classes: the item takes the run and perhaps the word after
  // it, or gives back its last word.
  const bool fits = text.size() + next.size() <= kMaxText;
  const bool timeUnit =
      IsOneCharOf(next, kTimeUnitChars, nullptr) || next == kMonthWord;
  const std::size_t separator = SeparatorAtEnd(text);
  item.kind = NumberItemKind::kNumber;
  item.words = runWords;
  if (timeUnit && fits) {
    text += next;
    item.kind = NumberItemKind::kTime;
    ++item.words;
  } else if (next == kYearChar && fits && IsYearNumber(text.c_str())) {
    text += next;
    item.kind = NumberItemKind::kTime;
    ++item.words;
  } else if (next == kYearChar) {
    // 年 after a number that is no year stays a word of its own.
  } else if (LastChar(text) == kHourChar) {
    item.kind = NumberItemKind::kTime;
  } else if (separator > 0 && text.size() > firstCharBytes) {
    const std::size_t last = first + runWords - 1;
    const bool wholeWord =
        words[last] == std::string_view(text).substr(text.size() - separator);
    // Whether the run holds more than the dash before its last word.
    std::size_t before = 0;
    for (std::size_t j = first; j < last; ++j) before += words[j].size();
    if (wholeWord && before > item.dash) {
      // The separator goes back as the first word of the next item.
      text.resize(text.size() - separator);
      --item.words;
    } else if (wholeWord) {
      // Nothing but the separator is left after a dash split.
      item.kind = NumberItemKind::kNumeral;
    }
    // Otherwise the separator is only the tail of a longer path word, which
    // cannot be given back in part: it stays in the numeral.
  } else if (separator > 0) {
    item.kind = NumberItemKind::kNumeral;
  }
  item.text = std::move(text);
  return item;
}

bool IsYearNumber(const char* text) {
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
