#include "tools/trainer/word_view.h"

#include <cstring>

#include "engine/lexicon/dictionary.h"
#include "engine/segment/segment.h"
#include "engine/text/class_words.h"
#include "engine/text/gbk.h"
#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

// Characters that word generation leaves standing when they are alone,
// although the number tests accept them.
const char kExceptionChars[] = "第上成±—＋∶·．／";
const char kExceptionBytes[] = "+-./";
const char kTimeUnits[] = "月日时分秒";
const char kMonthSuffix[] = "月份";
const char kYearChar[] = "年";
const char kHourChar[] = "点";

bool IsExceptionChar(const std::string& w) {
  if (w.size() == 1) return std::strchr(kExceptionBytes, w[0]) != nullptr;
  return w.size() == 2 && FindAligned(kExceptionChars, w.c_str()) >= 0;
}

bool PassesNumberTest(const std::string& w) {
  return !w.empty() && (IsArabicNumber(w.c_str()) || IsChineseNumber(w.c_str()));
}

bool EndsWith(const std::string& w, const char* tail) {
  size_t n = std::strlen(tail);
  return w.size() > n && w.compare(w.size() - n, n, tail) == 0;
}

bool IsLetterText(const std::string& w) {
  for (size_t i = 0; i < w.size();) {
    int kind = CharKind(w.c_str() + i);
    unsigned char b = static_cast<unsigned char>(w[i]);
    if (b < 0x80) {
      if (!((w[i] >= 'a' && w[i] <= 'z') || (w[i] >= 'A' && w[i] <= 'Z') ||
            (w[i] >= '0' && w[i] <= '9') || w[i] == '-' || w[i] == '.')) {
        return false;
      }
      ++i;
      continue;
    }
    if (kind != FullwidthLetter && kind != FullwidthDigit &&
        !(b == 0xA3 && (static_cast<unsigned char>(w[i + 1]) == 0xAD ||
                        static_cast<unsigned char>(w[i + 1]) == 0xAE))) {
      return false;
    }
    i += 2;
  }
  // At least one letter: digits alone are numbers.
  for (size_t i = 0; i < w.size();) {
    int kind = CharKind(w.c_str() + i);
    unsigned char b = static_cast<unsigned char>(w[i]);
    if (kind == FullwidthLetter) return true;
    if (b < 0x80 && ((w[i] >= 'a' && w[i] <= 'z') || (w[i] >= 'A' && w[i] <= 'Z'))) {
      return true;
    }
    i += b < 0x80 ? 1 : 2;
  }
  return false;
}

bool IsAllHanziText(const std::string& w) {
  return !w.empty() && IsAllHanzi(w.c_str());
}

}  // namespace

const char* ClassText(WordClass c) {
  switch (c) {
    case WordClass::kNumber: return kNumberClass;
    case WordClass::kTime: return kTimeClass;
    case WordClass::kString: return kStringClass;
    case WordClass::kPerson: return kPersonClass;
    case WordClass::kPlace: return kPlaceClass;
    case WordClass::kPlain: break;
  }
  return "";
}

int ClassTag(WordClass c) {
  switch (c) {
    case WordClass::kNumber: return kTagNumberClass;
    case WordClass::kTime: return kTagTimeClass;
    case WordClass::kString: return kTagStringClass;
    case WordClass::kPerson: return kTagPersonClass;
    case WordClass::kPlace: return kTagPlaceClass;
    case WordClass::kPlain: break;
  }
  return 0;
}

WordClass ClassifyText(const std::string& word) {
  if (word.empty() || IsExceptionChar(word)) return WordClass::kPlain;
  if (PassesNumberTest(word)) {
    // A numeral ending in 点 is read as a time of day.
    if (EndsWith(word, kHourChar) || word == kHourChar) return WordClass::kTime;
    return WordClass::kNumber;
  }
  // A number followed by a time unit, or a year number followed by 年.
  std::string head;
  if (EndsWith(word, kMonthSuffix)) {
    head = word.substr(0, word.size() - std::strlen(kMonthSuffix));
  } else if (word.size() > 2 &&
             FindAligned(kTimeUnits, word.c_str() + word.size() - 2) >= 0 &&
             (static_cast<unsigned char>(word[word.size() - 2]) >= 0x80)) {
    head = word.substr(0, word.size() - 2);
  } else if (EndsWith(word, kYearChar)) {
    head = word.substr(0, word.size() - 2);
  }
  if (!head.empty() && !IsExceptionChar(head) && PassesNumberTest(head)) {
    // Word generation joins 年 only to a year number (１９９８年, 一九九八年);
    // 百年 or 上一年 come out as a number and 年, so the corpus word is
    // left a plain word that the dictionary offers whole.
    if (EndsWith(word, kYearChar) && !EndsWith(word, kMonthSuffix) &&
        !CSegment::IsYearNumber(head.c_str())) {
      return WordClass::kPlain;
    }
    return WordClass::kTime;
  }
  if (IsLetterText(word)) return WordClass::kString;
  return WordClass::kPlain;
}

bool IsStorable(const std::string& word) {
  return !word.empty() && word.size() < static_cast<size_t>(kMaxWordBytes) &&
         CDictionary::BucketOf(word.c_str()) >= 0;
}

std::vector<ViewWord> BuildView(const std::vector<CorpusToken>& tokens) {
  std::vector<ViewWord> view;
  const int n = static_cast<int>(tokens.size());
  for (int i = 0; i < n; ++i) {
    const CorpusToken& t = tokens[i];
    ViewWord v;
    v.text = t.word;
    v.tag = t.tag;
    v.firstToken = i;
    if (t.tag == kTagNr) {
      v.wordClass = WordClass::kPerson;
      auto isNr = [&](int k) {
        return k < n && tokens[k].tag == kTagNr && IsAllHanziText(tokens[k].word);
      };
      if (isNr(i) && isNr(i + 1) && isNr(i + 2) && !isNr(i + 3) &&
          t.word.size() == 2 && tokens[i + 1].word.size() == 2 &&
          tokens[i + 2].word.size() <= 4) {
        // Two one-character surnames and a given name: "陈  方  安生".
        v.text += tokens[i + 1].word + tokens[i + 2].word;
        v.tokenCount = 3;
        i += 2;
      } else if (isNr(i) && isNr(i + 1) && t.word.size() <= 4 &&
                 tokens[i + 1].word.size() <= 6) {
        // Surname and given name: a short nr token followed by another of
        // at most three characters.
        v.text += tokens[i + 1].word;
        v.tokenCount = 2;
        ++i;
      }
    } else if (t.tag == kTagNs) {
      v.wordClass = WordClass::kPlace;
    } else {
      v.wordClass = ClassifyText(t.word);
      switch (v.wordClass) {
        case WordClass::kNumber: v.tag = kTagM; break;
        case WordClass::kTime: v.tag = kTagT; break;
        case WordClass::kString: v.tag = kTagNx; break;
        default: break;
      }
    }
    view.push_back(std::move(v));
  }
  return view;
}

}  // namespace veldra
