#include "tools/trainer/word_view.h"

#include <cstring>

#include "engine/lexicon/dictionary.h"
#include "engine/segment/number_words.h"
#include "engine/text/class_words.h"
#include "engine/text/gbk.h"
#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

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

// The class of the one item that word generation makes of `words`, or
// kPlain when it makes more than one or no number or time.
WordClass ComposedClass(const std::vector<std::string>& words) {
  NumberItem item = ReadNumberItem(words, 0, false, {});
  if (item.words != words.size()) return WordClass::kPlain;
  switch (item.kind) {
    case NumberItemKind::kNumber: return WordClass::kNumber;
    case NumberItemKind::kTime: return WordClass::kTime;
    default: return WordClass::kPlain;
  }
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
  if (word.empty()) return WordClass::kPlain;
  // A corpus word reaches word generation as one path word, or as a
  // numeral and the unit after it (１９９８ 年, 六 月份); it is a number or a
  // time when either reading makes one item of it.
  WordClass c = ComposedClass({word});
  for (std::size_t i = 0; c == WordClass::kPlain && i < word.size();) {
    i += static_cast<unsigned char>(word[i]) >= 0x80 && i + 1 < word.size()
             ? 2
             : 1;
    if (i < word.size()) c = ComposedClass({word.substr(0, i), word.substr(i)});
  }
  if (c != WordClass::kPlain) return c;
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
