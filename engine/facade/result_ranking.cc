#include "engine/facade/result_ranking.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/tagging/roles.h"
#include "engine/text/class_words.h"
#include "engine/text/gbk.h"
#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

constexpr int kTagUFirst = kTagU + 1;  // ud, ug, uj, ... (not u itself)
constexpr int kTagULast = kTagU + 255;
constexpr int kMaxJoinedBytes = kWordTextBytes - 1;

// Index of the end item: the first item with empty text. A result without
// one (which the segmenter never writes) is taken to fill the whole array.
int EndOf(const Result& result) {
  for (int i = 0; i < kResultItems; ++i) {
    if (result[i].text[0] == '\0') return i;
  }
  return kResultItems;
}

int TextLength(const WordItem& item) {
  return static_cast<int>(strnlen(item.text, kWordTextBytes - 1));
}

// Dictionary lookups trim their buffer in place, so they get a copy.
// The first `len` bytes of `word` (fewer when it is shorter), terminated.
void CopyPrefix(const char* word, int len, char (&buffer)[kMaxWordBytes]) {
  len = static_cast<int>(strnlen(word, std::min(len, kMaxWordBytes - 1)));
  std::memcpy(buffer, word, len);
  buffer[len] = '\0';
}

bool ContainsWord(const CDictionary& dictionary, const char* word, int len,
                  int tag) {
  char buffer[kMaxWordBytes];
  CopyPrefix(word, len, buffer);
  return dictionary.ContainsWord(buffer, tag);
}

int WordFrequency(const CDictionary& dictionary, const char* word, int len,
                  int tag) {
  char buffer[kMaxWordBytes];
  CopyPrefix(word, len, buffer);
  return dictionary.WordFrequency(buffer, tag);
}

// Whether the two-byte word is one whole character of `set`.
bool IsCharOf(const char* set, const WordItem& word) {
  return TextLength(word) == 2 && FindAligned(set, word.text) >= 0;
}

// The output side of the adjustment: a result that stops taking words once
// it holds kMaxResultWords, so splitting names can never overrun it.
class ResultWriter {
 public:
  explicit ResultWriter(Result* out) : out_(out) {}

  bool full() const { return count_ >= kMaxResultWords; }

  void Write(const char* text, int len, int tag) {
    if (full()) return;
    WordItem& item = (*out_)[count_++];
    std::memcpy(item.text, text, len);
    item.text[len] = '\0';
    item.tag = tag;
  }

  // Writes the concatenation of `words`; false (and nothing written) when
  // the joined text would not fit a word's 99 bytes, in which case the rule
  // asking for it does not apply.
  template <typename... Items>
  bool WriteJoined(int tag, const Items&... words) {
    const int total = (TextLength(words) + ...);
    if (total > kMaxJoinedBytes) return false;
    char joined[kWordTextBytes];
    int at = 0;
    ((std::memcpy(joined + at, words.text, TextLength(words)),
      at += TextLength(words)),
     ...);
    Write(joined, total, tag);
    return true;
  }

  void Finish() {
    WordItem& end = (*out_)[count_];
    end.text[0] = '\0';
    end.tag = -1;
  }

 private:
  Result* out_;
  int count_ = 0;
};

// Rule 3 (AA, AAB): the tag of a doubled word.
int DoubledTag(const WordItem& a, const WordItem& b) {
  if (HasTagLetter(a.tag, 'n') || HasTagLetter(b.tag, 'n')) return kTagN;
  if (HasTagLetter(a.tag, 'v') || HasTagLetter(b.tag, 'v')) return kTagV;
  return kTagA;
}

bool SameText(const WordItem& a, const WordItem& b) {
  return std::strncmp(a.text, b.text, kWordTextBytes) == 0;
}

// W1 is W0 followed by one more character (W0 = 洗, W1 = 洗澡).
bool ExtendsByOneChar(const WordItem& w0, const WordItem& w1) {
  return TextLength(w0) == 2 && TextLength(w1) == 4 &&
         std::memcmp(w1.text, w0.text, 2) == 0;
}

// Rule 9: the words a letter-string run takes in after its first word.
bool ContinuesLetterRun(const WordItem& w) {
  if (w.tag == kTagNx) return true;
  if (std::strstr(".．", w.text) != nullptr) return true;
  return w.tag == kTagM && IsArabicNumber(w.text);
}

}  // namespace

double ScoreResult(const Result& result, const CContextStat& posContext) {
  const int n = EndOf(result);
  double score = 0;
  for (int k = 0; k < n; ++k) score += result[k].weight;
  for (int k = 0; k + 1 < n; ++k) {
    score += posContext.LogTransitionScorePlusOne(result[k].tag,
                                                  result[k + 1].tag) -
             std::log(posContext.TagFrequency(result[k].tag) + 1.0);
  }
  return score;
}

bool SplitPersonName(const char* word, const CUnknowWord& personRecognizer,
                     char* surname, char* secondSurname, char* givenName) {
  const CDictionary& roles = personRecognizer.roleDictionary;
  surname[0] = secondSurname[0] = givenName[0] = '\0';
  const int len = static_cast<int>(strnlen(word, kWordTextBytes));
  if (len < 3 || len > 8) return false;
  for (int i = 0; i < len; i += 2) {
    const int kind = CharKind(word + i);
    if (kind != Hanzi && kind != OtherChar) return false;
  }

  // Surname: two characters, else one, else none.
  int k = 0;
  if (ContainsWord(roles, word, 4, role::kSurname)) {
    k = 4;
  } else if (ContainsWord(roles, word, 2, role::kSurname)) {
    k = 2;
  }
  std::memcpy(surname, word, k);
  surname[k] = '\0';
  int givenStart = k;
  if (len > 6 && ContainsWord(roles, word + k, 2, role::kSurname)) {
    std::memcpy(secondSurname, word + k, 2);
    secondSurname[2] = '\0';
    givenStart = k + 2;
  }
  const int givenLen = len - givenStart;
  std::memcpy(givenName, word + givenStart, givenLen);
  givenName[givenLen] = '\0';

  const int surnameFrequency = WordFrequency(roles, surname, k, role::kSurname);
  const int givenFrequency =
      WordFrequency(roles, givenName, 2, role::kGivenFirst);
  if (k != 4) {
    if (k == 0 && len > 4) return false;
    if (givenLen > 4) return false;
    if (MaxTransliterationCount(word) >= 3 &&
        surnameFrequency <
            WordFrequency(roles, "张", 2, role::kSurname) / 40 &&
        givenFrequency <
            WordFrequency(roles, "华", 2, role::kGivenFirst) / 20) {
      return false;
    }
    if (surnameFrequency < 10 &&
        MaxTransliterationCount(givenName) == (len - k) / 2) {
      return false;
    }
  }
  if (len == 4 && personRecognizer.PrefersGivenName(word)) return false;
  return true;
}

bool AdjustResult(const Result& input, const RankingModel& model,
                  Result* output) {
  // What W1 and W2 read beyond the end item, and at the closing marker: no
  // rule may join the marker to a word, whose bytes would then hold the
  // marker's.
  static const WordItem kPastEnd;
  const int end = EndOf(input);
  auto at = [&](int i) -> const WordItem& {
    return i <= end && i < kResultItems &&
                   std::strcmp(input[i].text, kEndMarker) != 0
               ? input[i]
               : kPastEnd;
  };

  ResultWriter out(output);
  int i = 0;
  while (i < end && !out.full()) {
    const WordItem& w0 = input[i];
    const WordItem& w1 = at(i + 1);
    const WordItem& w2 = at(i + 2);
    const int len0 = TextLength(w0);

    // 1: a person name written as its parts.
    if (w0.tag == kTagNr) {
      char parts[3][kNamePartBytes];
      if (SplitPersonName(w0.text, model.personRecognizer, parts[0], parts[1],
                          parts[2]) &&
          std::strcmp(w0.text, "叶利钦") != 0) {
        for (const char* part : parts) {
          const int partLen = static_cast<int>(std::strlen(part));
          if (partLen > 0) out.Write(part, partLen, kTagNr);
        }
        i += 1;
        continue;
      }
    }
    // 2: 一 个 个 -> 一个个.
    if (w0.tag == kTagM && TextLength(w1) == 2 && SameText(w1, w2) &&
        out.WriteJoined(kTagM, w0, w1, w2)) {
      i += 3;
      continue;
    }
    // 3: 看 看 -> 看看, and AAB such as 看 看 书.
    if (len0 == 2 && SameText(w0, w1)) {
      const int tag = DoubledTag(w0, w1);
      if (TextLength(w2) == 2 &&
          ((tag == kTagV && HasTagLetter(w2.tag, 'n')) ||
           (tag == kTagA && HasTagLetter(w2.tag, 'a')))) {
        out.WriteJoined(tag, w0, w1, w2);
        i += 3;
      } else {
        out.WriteJoined(tag, w0, w1);
        i += 2;
      }
      continue;
    }
    // 4: 洗 洗澡 -> 洗洗澡.
    if (ExtendsByOneChar(w0, w1) &&
        (HasTagLetter(w0.tag, 'v') || w0.tag == kTagA)) {
      const bool verb = HasTagLetter(w0.tag, 'v') || HasTagLetter(w1.tag, 'v');
      out.WriteJoined(verb ? kTagV : kTagA, w0, w1);
      i += 2;
      continue;
    }
    // 5: uj, ul, ... -> u.
    if (w0.tag >= kTagUFirst && w0.tag <= kTagULast) {
      out.Write(w0.text, len0, kTagU);
      i += 1;
      continue;
    }
    // 6: AABB such as 高 高兴 兴.
    if (ExtendsByOneChar(w0, w1) &&
        std::strncmp(w2.text, w1.text + 2, 2) == 0 &&
        out.WriteJoined(w1.tag, w0, w1, w2)) {
      i += 3;
      continue;
    }
    // 7: a place name and the suffix word after it.
    if (w0.tag == kTagNs) {
      int tag = 0;
      if (ContainsWord(model.placeRoles, w1.text, TextLength(w1),
                       role::kPlaceSuffix)) {
        tag = kTagNs;
      } else if (IsCharOf("队", w1)) {
        tag = kTagNt;
      } else if (IsCharOf("语文字杯", w1)) {
        tag = kTagNz;
      } else if (IsCharOf("裔", w1)) {
        tag = kTagN;
      }
      if (tag != 0 && out.WriteJoined(tag, w0, w1)) {
        i += 2;
        continue;
      }
    }
    // 8: 研究 员 -> 研究员.
    if ((w0.tag == kTagV || w0.tag == kTagN) && IsCharOf("员", w1) &&
        out.WriteJoined(kTagN, w0, w1)) {
      i += 2;
      continue;
    }
    // 9: a run of letter strings, with the dots and digits inside it.
    if (w0.tag == kTagNx) {
      char joined[kWordTextBytes];
      int joinedLen = len0;
      std::memcpy(joined, w0.text, len0);
      int next = i + 1;
      while (next < end && ContinuesLetterRun(input[next])) {
        const int len = TextLength(input[next]);
        // The run stops before a word that would not fit a word's 99 bytes.
        if (joinedLen + len > kMaxJoinedBytes) break;
        std::memcpy(joined + joinedLen, input[next].text, len);
        joinedLen += len;
        ++next;
      }
      out.Write(joined, joinedLen, kTagNx);
      i = next;
      continue;
    }
    // 10: the word as it is.
    out.Write(w0.text, len0, w0.tag);
    i += 1;
  }
  out.Finish();
  return true;
}

bool RankResults(const std::vector<Result>& results, int resultCount,
                 const RankingModel& model, std::vector<Result>* ranked,
                 double* scores) {
  const int n = std::clamp(resultCount, 0,
                           std::min<int>(kMaxResults, results.size()));
  double score[kMaxResults];
  int order[kMaxResults];
  for (int r = 0; r < n; ++r) {
    score[r] = ScoreResult(results[r], model.posContext);
    order[r] = r;
  }
  // An exchange sort: the order among equal scores is the one this exact
  // sequence of swaps gives.
  for (int p = 0; p < n; ++p) {
    for (int q = p + 1; q < n; ++q) {
      if (score[q] > score[p]) {
        std::swap(score[p], score[q]);
        std::swap(order[p], order[q]);
      }
    }
  }
  for (int k = 0; k < n && k < static_cast<int>(ranked->size()); ++k) {
    AdjustResult(results[order[k]], model, &(*ranked)[k]);
    scores[k] = score[k];
  }
  return true;
}

}  // namespace veldra
