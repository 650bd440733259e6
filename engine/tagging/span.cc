#include "engine/tagging/span.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

#include "engine/tagging/roles.h"
#include "engine/text/class_words.h"
#include "engine/text/gbk.h"
#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A word as the dictionaries look it up: its first kMaxWordBytes - 1 bytes.
std::string_view LookupText(const char* text) {
  return std::string_view(text, strnlen(text, kMaxWordBytes - 1));
}

// Whether `word` is `text`; most words differ from it in their first byte.
bool IsWord(const char* word, const char* text) {
  return word[0] == text[0] && std::strcmp(word, text) == 0;
}

// Byte length of the character at the start of `text`.
std::size_t FirstCharLength(const char* text) {
  return static_cast<unsigned char>(text[0]) >= 0x80 && text[1] != '\0' ? 2
                                                                          : 1;
}

// The person patterns in the order they are tried, with their priors.
struct PersonPattern {
  const char* letters;
  double factor;  // 0: no span of its own (CDCD)
};
constexpr PersonPattern kPersonPatterns[] = {
    {"BBCD", 0.003606}, {"BBC", 0.000021}, {"BBE", 0.001314},
    {"BBZ", 0.000315},  {"BCD", 0.656624}, {"BEE", 0.000021},
    {"BE", 0.146116},   {"BG", 0.009136},  {"BXD", 0.000042},
    {"BZ", 0.038971},   {"CDCD", 0},       {"CD", 0.090367},
    {"EE", 0.000273},   {"FB", 0.009157},  {"Y", 0.034324},
    {"XD", 0.009735},
};

// Whether a pattern begins with the letter (by its byte): a position whose
// letter begins none is passed over at once.
constexpr std::array<bool, 256> kBeginsPattern = [] {
  std::array<bool, 256> begins{};
  for (const PersonPattern& pattern : kPersonPatterns) {
    begins[static_cast<unsigned char>(pattern.letters[0])] = true;
  }
  return begins;
}();

// The letter of a role is the byte role + 65 ("A" for role::kOther). Roles
// that would not fit in a byte get 0xFF, which no pattern contains either.
char RoleLetter(int role) {
  int letter = role <= 190 ? role + 65 : 0xFF;
  return static_cast<char>(static_cast<unsigned char>(letter));
}

}  // namespace

CSpan::CSpan() { SetSingleCandidate(0, kPosStartTag, 0); }

CSpan::~CSpan() = default;

bool CSpan::IsRoleKind() const {
  return kind == Person || kind == Place || kind == Transliteration;
}

int CSpan::StartTag() const {
  return kind == Pos ? kPosStartTag : role::kStart;
}

int CSpan::ClosingTag() const {
  return kind == Pos ? kPosClosingTag : role::kClose;
}

int CSpan::candidateCount(int position) const {
  int n = 0;
  while (n < kMaxCandidates && positions_[position].candidates[n].tag != -1) {
    ++n;
  }
  return n;
}

void CSpan::SetSingleCandidate(int j, int tag, double cost) {
  Slot* slots = positions_[j].candidates;
  slots[0].tag = tag;
  slots[0].cost = cost;
  slots[0].back = 0;
  CloseCandidates(j, 1);
}

inline void CSpan::CloseCandidates(int j, int count) {
  Position& position = positions_[j];
  position.count = count;
  position.candidates[count].tag = -1;
  for (int k = 0; k < count; ++k) {
    Slot& slot = position.candidates[k];
    slot.column = context.TransitionColumn(slot.tag);
  }
}

inline void CSpan::SetWord(int j, const char* text, std::size_t n) {
  // A whole text of n bytes, the usual case, is not scanned again.
  if (n < kWordTextBytes && text[n] == '\0') {
    positions_[j].word = text;
    positions_[j].length = static_cast<int>(n);
    return;
  }
  CopyWord(j, text, n);
}

void CSpan::CopyWord(int j, const char* text, std::size_t n) {
  Position& position = positions_[j];
  const std::size_t length = strnlen(text, kWordTextBytes);
  if (n >= length && length < kWordTextBytes) {
    position.word = text;
    position.length = static_cast<int>(length);
    return;
  }
  n = std::min(n, std::min<std::size_t>(length, kWordTextBytes - 1));
  std::memcpy(position.own, text, n);
  position.own[n] = '\0';
  position.word = position.own;
  position.length = static_cast<int>(n);
}

void CSpan::ReadOtherFrequency() {
  const int f = context.TagFrequency(role::kOther);
  if (otherKnown_ && f == otherFrequency_) return;
  otherKnown_ = true;
  otherFrequency_ = f;
  std::fill(std::begin(otherLogs_), std::end(otherLogs_),
            std::numeric_limits<double>::quiet_NaN());
}

inline double CSpan::LogOtherFrequency(int n) {
  const int f = otherFrequency_;
  if (n < 0 || n > kMaxListedTags) return std::log(f + 1.0 + n);
  double& value = otherLogs_[n];
  if (std::isnan(value)) value = std::log(f + 1.0 + n);
  return value;
}

void CSpan::ResetSentence() {
  ReadOtherFrequency();
  SetSingleCandidate(0, StartTag(), 0);
  positions_[0].word = "";
  positions_[0].length = 0;
  positions_[1].startOffset = 0;
  endOffset_ = 0;
  length_ = 1;
  foundCount_ = 0;
}

bool CSpan::TagSentence(WordItem* items, const CDictionary& coreDictionary,
                        const CDictionary& tagDictionary) {
  ResetSentence();
  // A kind without candidate rules (only reachable through a recognizer
  // loaded with an unknown kind) tags nothing.
  if (kind != Pos && !IsRoleKind()) return true;
  int index = 0;
  while (items[index].text[0] != '\0') {
    int next = LoadSegment(items, index, coreDictionary, tagDictionary);
    RunViterbi();
    TraceBestTags();
    if (kind == Pos) {
      WriteBack(items, index, coreDictionary);
    } else if (kind == Person) {
      MatchPersonPatterns(tagDictionary);
    } else {
      MatchRoleRuns(tagDictionary);
    }
    CarryToNextSegment();
    if (next == -1) break;
    index = next;
  }
  return true;
}

bool CSpan::IsSplitItem(int j, const char* text, std::size_t length,
                        const CDictionary& tagDictionary) {
  // A one-character item listed as role::kSplit has no second part; it is
  // loaded whole, so that no position is left with an empty word (and
  // without a best tag).
  if (length <= FirstCharLength(text)) return false;
  const std::string_view lookup(text, length);
  Position& position = positions_[j];
  if (!position.recorded) {
    position.recorded = FindRecord(lookup, &position.record);
  }
  if (position.recorded) {
    const bool split =
        position.record != nullptr && position.record->roles[kind - 1].split;
    // The position then holds a part of the text.
    position.recorded = !split;
    return split;
  }
  return tagDictionary.ContainsWordOf(lookup, role::kSplit);
}

void CSpan::FindItemRecords(const WordItem* items,
                            std::vector<ItemRecord>* out) const {
  out->clear();
  for (int i = 0; items[i].text[0] != '\0'; ++i) {
    ItemRecord& item = out->emplace_back();
    const std::string_view text = LookupText(items[i].text);
    item.length = static_cast<int>(text.size());
    item.answered = FindRecord(text, &item.record);
  }
}

bool CSpan::FindRecord(std::string_view text,
                       const LexicalRecord** record) const {
  if (records_ == nullptr || !CWordRecords::Answers(text)) return false;
  *record = memo_ != nullptr ? memo_->Find(text) : records_->Find(text);
  return true;
}

int CSpan::LoadSegment(const WordItem* items, int first,
                       const CDictionary& coreDictionary,
                       const CDictionary& tagDictionary) {
  int i = first;
  int j = 1;
  bool splitPending = false;
  int next = -1;
  for (;;) {
    const WordItem& item = items[i];
    if (item.text[0] == '\0') {
      next = -1;
      break;
    }
    // The table holds at most 118 words: a longer run without a
    // single-candidate word closes early and the next segment resumes with
    // the first item not yet loaded.
    if (j > kLastWordPosition) {
      next = i;
      break;
    }
    Position& position = positions_[j];
    const bool given = IsRoleKind() && itemRecords_ != nullptr &&
                       static_cast<std::size_t>(i) < itemRecords_->size();
    const std::size_t itemLength =
        given ? static_cast<std::size_t>((*itemRecords_)[i].length)
              : strnlen(item.text, kWordTextBytes - 1);
    position.recorded = false;
    if (given && !splitPending) {
      // The whole item's record, found once for every role tagger.
      position.recorded = (*itemRecords_)[i].answered;
      position.record = (*itemRecords_)[i].record;
    }
    if (IsRoleKind() &&
        (splitPending ||
         IsSplitItem(j, item.text, itemLength, tagDictionary))) {
      std::size_t head = FirstCharLength(item.text);
      if (!splitPending) {
        // Both parts of a split item go into the same segment.
        if (j == kLastWordPosition) {
          next = i;
          break;
        }
        SetWord(j, item.text, head);
        splitPending = true;
      } else {
        SetWord(j, item.text + head, itemLength - head);
        splitPending = false;
      }
    } else {
      SetWord(j, item.text, itemLength);
    }
    positions_[j + 1].startOffset = position.startOffset + position.length;
    endOffset_ = positions_[j + 1].startOffset;

    int count = IsRoleKind()
                    ? LoadRoleCandidates(j, coreDictionary, tagDictionary)
                    : LoadPosCandidates(j, item, coreDictionary);
    if (count == 0) count = AddDefaultCandidates(j);
    CloseCandidates(j, count);

    // A single candidate closes the segment, except after the first part of
    // a split item: its second part is loaded first, so it is neither
    // skipped nor loaded twice and the offsets stay right.
    if (count == 1 && !splitPending) {
      ++j;
      next = i + 1;
      break;
    }
    if (!splitPending) ++i;
    ++j;
  }
  SetSingleCandidate(j, ClosingTag(), 0);
  positions_[j].word = "";
  positions_[j].length = 0;
  length_ = j + 1;
  return next;
}

int CSpan::LoadRoleCandidates(int j, const CDictionary& coreDictionary,
                              const CDictionary& tagDictionary) {
  Position& position = positions_[j];
  const char* word = position.word;
  const std::string_view text = LookupWord(j);
  if (!position.recorded) {
    position.recorded = FindRecord(text, &position.record);
  }
  std::string_view lookup = text;
  bool substituted = false;
  if (kind == Transliteration && CharKind(positions_[j - 1].word) == Hanzi) {
    if (std::strcmp(word, ".") == 0) {
      lookup = LookupText("．");
      substituted = true;
    } else if (std::strcmp(word, "-") == 0) {
      lookup = LookupText("－");
      substituted = true;
    }
  }
  int tags[kMaxListedTags];
  int frequencies[kMaxListedTags];
  int n = 0;
  int count = 0;
  const LexicalRecord* record = position.record;
  const bool recorded =
      substituted ? FindRecord(lookup, &record) : position.recorded;
  if (recorded) {
    if (record != nullptr) {
      const LexicalRecord::Roles& roles = record->roles[kind - 1];
      const RoleCandidate* listed = records_->candidates(roles);
      n = roles.count;
      for (int k = 0; k < n; ++k) {
        position.candidates[count++] = Slot{listed[k].tag, listed[k].cost, 0};
      }
    }
  } else {
    tagDictionary.ListTagsOf(lookup, tags, frequencies, kMaxListedTags, &n);
    for (int k = 0; k < n; ++k) {
      Slot& slot = position.candidates[count++];
      slot.tag = tags[k];
      slot.cost = std::log(context.TagFrequency(tags[k]) + 1.0 + n) -
                  std::log(frequencies[k] + 1.0);
    }
  }
  if (IsWord(word, kBeginMarker)) {
    position.candidates[count++] = Slot{role::kStart, 0, 0};
  } else if (IsWord(word, kEndMarker)) {
    position.candidates[count++] = Slot{role::kClose, 0, 0};
  } else if (position.recorded) {
    record = position.record;
    if (record != nullptr && record->inCore) {
      position.candidates[count++] =
          Slot{role::kOther, LogOtherFrequency(n) - record->coreLogSum, 0};
    }
  } else {
    int coreCount = 0;
    coreDictionary.ListTagsOf(text, tags, frequencies, kMaxListedTags,
                              &coreCount);
    if (coreCount > 0) {
      double sum = 0;
      for (int k = 0; k < coreCount; ++k) sum += frequencies[k];
      position.candidates[count++] =
          Slot{role::kOther, LogOtherFrequency(n) - std::log(sum + 1), 0};
    }
  }
  return count;
}

int CSpan::LoadPosCandidates(int j, const WordItem& item,
                             const CDictionary& coreDictionary) {
  Position& position = positions_[j];
  int h = item.tag;
  double w = item.weight;
  position.recorded = false;
  if (h > 0) {
    // A weight of 0 gives an infinite cost; the carry to the next segment
    // copes with it (CarryToNextSegment).
    double cost = std::max(0.0, std::log(context.TagFrequency(h) + 1.0) -
                                    std::log(w));
    position.candidates[0] = Slot{h, cost, 0};
    return 1;
  }
  position.recorded = FindRecord(LookupWord(j), &position.record);
  if (position.recorded) return LoadRecordedPosCandidates(j, h, w);
  int tags[kMaxListedTags];
  int frequencies[kMaxListedTags];
  int c = 0;
  coreDictionary.ListTagsOf(LookupWord(j), tags, frequencies, kMaxListedTags,
                            &c);
  auto dictionaryCost = [&](int k) {
    return std::log(context.TagFrequency(tags[k]) + static_cast<double>(c)) -
           std::log(frequencies[k] + 1.0);
  };
  int count = 0;
  if (h < 0) {
    // The item's own class tag takes the place of the dictionary's first
    // pair.
    int own = h == INT_MIN ? INT_MAX : -h;
    position.candidates[count++] = Slot{own, w, 0};
    for (int k = 1; k < c; ++k) {
      position.candidates[count++] = Slot{tags[k], dictionaryCost(k), 0};
    }
    return count;
  }
  for (int k = 0; k < c; ++k) {
    position.candidates[count++] = Slot{tags[k], dictionaryCost(k), 0};
  }
  if (count == 0) {
    // A word without a tag that the core dictionary lacks (in practice a
    // rare single character) is taken as a noun: most words outside the
    // dictionary are names and terms. As its only candidate it closes the
    // segment like any word whose tag is known, so every position of a
    // segment has a candidate and the search never reads past a list.
    // Its cost is the dictionary formula for one pair of frequency 0.
    position.candidates[count++] =
        Slot{kTagN, std::log(context.TagFrequency(kTagN) + 1.0), 0};
  }
  return count;
}

int CSpan::LoadRecordedPosCandidates(int j, int h, double w) {
  Position& position = positions_[j];
  const LexicalRecord* record = position.record;
  const int c = record == nullptr
                    ? 0
                    : std::min(static_cast<int>(record->posCount),
                               kMaxListedTags);
  const PosCandidate* listed =
      record == nullptr ? nullptr : records_->posCandidates(*record);
  int count = 0;
  int k = 0;
  if (h < 0) {
    // As LoadPosCandidates: the item's own class tag first.
    position.candidates[count++] = Slot{h == INT_MIN ? INT_MAX : -h, w, 0};
    k = 1;
  }
  for (; k < c; ++k) {
    position.candidates[count++] = Slot{listed[k].tag, listed[k].cost, 0};
  }
  if (count == 0) {
    position.candidates[count++] =
        Slot{kTagN, std::log(context.TagFrequency(kTagN) + 1.0), 0};
  }
  return count;
}

int DefaultRoles(TaggerKind kind, const char* word, DefaultRole* out) {
  const int length = static_cast<int>(std::strlen(word));
  int count = 0;
  auto add = [&](int r, DefaultCost cost) { out[count++] = DefaultRole{r, cost}; };
  auto addRareRoles = [&] {
    add(role::kBefore, DefaultCost::kOver8Strict);
    add(role::kAfter, DefaultCost::kOver8Strict);
    add(role::kBetween, DefaultCost::kOver8Strict);
  };
  auto addForeignRoles = [&] {
    add(role::kUntrainedForeign41, DefaultCost::kOver8Strict);
    add(role::kUntrainedForeign42, DefaultCost::kOver8Strict);
    add(role::kUntrainedForeign43, DefaultCost::kOver8Strict);
  };
  using enum DefaultCost;

  switch (kind) {
    case Person:
      if (FindAligned("××", word) >= 0) {
        add(role::kGivenStandIn, kOver1);
        break;
      }
      [[fallthrough]];
    case Place:
      if (length >= 4) {
        add(role::kOther, kOver1);
        addRareRoles();
      } else if (length == 2) {
        int charKind = CharKind(word);
        add(role::kOther, kOver1);
        if (charKind == Hanzi || charKind == OtherChar) {
          // Person: surname, given-name characters; place: name words and
          // the suffix.
          for (int r = role::kSurname; r <= role::kGivenSingle; ++r) {
            add(r, kOver1);
          }
        }
        addRareRoles();
      } else {
        add(role::kOther, kOver1);
      }
      break;
    case Transliteration:
      if (!IsAllHanzi(word)) {
        if (IsAllFullwidthLetters(word)) {
          add(role::kOther, kOver1);
          add(role::kNameFirst, kOver1);
          add(role::kBefore, kOver1);
          add(role::kNameMiddle, kOver2);
          add(role::kNameLast, kOver2);
          add(role::kAfter, kOver2);
          add(role::kBetween, kOver2);
        } else {
          add(role::kOther, kOver1);
        }
        addForeignRoles();
      } else if (length >= 4) {
        add(role::kOther, kOver1);
        addForeignRoles();
      } else if (length == 2) {
        add(role::kOther, kOver1);
        add(role::kNameFirst, kOver2);
        add(role::kNameMiddle, kOver2);
        add(role::kNameLast, kOver2);
        add(role::kUntrained30, kOver8);
        add(role::kBefore, kOver4);
        add(role::kAfter, kOver4);
        add(role::kBetween, kOver4);
        add(role::kUntrained21, kOver2);
        add(role::kUntrained22, kOver2);
        // Untrained in this model too (the person model's joined surname
        // and given character).
        add(role::kSurnameGivenFirst, kOver2);
        addForeignRoles();
      } else {
        add(role::kOther, kOver1);
      }
      break;
    case Pos:
      break;
  }
  return count;
}

int CSpan::AddDefaultCandidates(int j) {
  Position& position = positions_[j];
  DefaultRole roles[kMaxDefaultRoles];
  const int count = DefaultRoles(kind, position.word, roles);
  for (int k = 0; k < count; ++k) {
    const double f = context.TagFrequency(roles[k].role);
    double cost = 0;
    switch (roles[k].cost) {
      case DefaultCost::kOver1: cost = 1.0 / (f + 1); break;
      case DefaultCost::kOver2: cost = 1.0 / (2 * f + 1); break;
      case DefaultCost::kOver4: cost = 1.0 / (4 * f + 1); break;
      case DefaultCost::kOver8: cost = 1.0 / (8 * f + 1); break;
      case DefaultCost::kOver8Strict:
        cost = f == 0 ? kInfinity : 1.0 / (8 * f);
        break;
    }
    position.candidates[k] = Slot{roles[k].role, cost, 0};
  }
  return count;
}

void CSpan::RunViterbi() {
  // Each candidate's column was found when it was loaded; a pair of
  // candidates reads its transition from the row of the previous one's.
  const double* rows[kMaxCandidates];
  const Position* previous = &positions_[0];
  for (int k = 0; k < previous->count; ++k) {
    rows[k] = context.LogTransitionRow(previous->candidates[k].column);
  }
  for (int i = 1; i < length_; ++i) {
    Position& current = positions_[i];
    const Slot* from = previous->candidates;
    const int previousCount = previous->count;
    if (previousCount == 1) {
      // The usual case: every candidate comes from the only previous one.
      const double cost = from[0].cost;
      const double* row = rows[0];
      for (int s = 0; s < current.count; ++s) {
        Slot& slot = current.candidates[s];
        slot.back = 0;
        slot.cost += cost - row[slot.column];
      }
    }
    for (int s = 0; previousCount != 1 && s < current.count; ++s) {
      Slot& slot = current.candidates[s];
      const int c = slot.column;
      // Every loaded position has a candidate; should one have none, the
      // slot keeps its cost and points to the first slot.
      double best = 0;
      int bestSlot = 0;
      if (previousCount > 0) {
        best = from[0].cost - rows[0][c];
        // Ties keep the earlier slot.
        for (int k = 1; k < previousCount; ++k) {
          const double v = from[k].cost - rows[k][c];
          if (v < best) {
            best = v;
            bestSlot = k;
          }
        }
      }
      slot.back = static_cast<signed char>(bestSlot);
      slot.cost += best;
    }
    for (int s = 0; s < current.count; ++s) {
      rows[s] = context.LogTransitionRow(current.candidates[s].column);
    }
    previous = &current;
  }
}

void CSpan::TraceBestTags() {
  int slot = 0;
  for (int i = length_ - 1; i >= 1; --i) {
    Position& position = positions_[i];
    if (position.word[0] != '\0') position.bestTag = position.candidates[slot].tag;
    slot = position.candidates[slot].back;
  }
  positions_[length_ - 1].bestTag = -1;
}

void CSpan::WriteBack(WordItem* items, int first,
                      const CDictionary& coreDictionary) {
  for (int k = 1; k < length_ && positions_[k].bestTag != -1; ++k) {
    WordItem& item = items[first + k - 1];
    Position& position = positions_[k];
    item.tag = position.bestTag;
    if (item.weight > 0) {
      const std::string_view lookup = LookupText(item.text);
      if (!position.recorded) {
        position.recorded = FindRecord(lookup, &position.record);
      }
      if (position.recorded) {
        if (position.record != nullptr && position.record->inCore) {
          item.weight = records_->CoreFrequency(*position.record, item.tag);
        }
        continue;
      }
      if (coreDictionary.ContainsWordOf(lookup, -1)) {
        item.weight = coreDictionary.WordFrequencyOf(lookup, item.tag);
      }
    }
  }
}

void CSpan::CarryToNextSegment() {
  const Slot& closing = positions_[length_ - 1].candidates[0];
  // The carried cost is shared by every path of the next segment, so it
  // cannot change a choice, unless it is infinite (a positive tag with
  // weight 0): then every path of every later segment would tie and the
  // first slots would win. Such a cost is carried as 0.
  double cost = std::isfinite(closing.cost) ? closing.cost : 0;
  SetSingleCandidate(0, closing.tag, cost);
  positions_[0].word = "";
  positions_[0].length = 0;
  positions_[1].startOffset = endOffset_;
  length_ = 1;
}

double CSpan::SpanCost(int first, int count,
                       const CDictionary& roleDictionary) const {
  double sum = 0;
  for (int m = std::max(first, 0); m < first + count && m < kMaxPositions;
       ++m) {
    const Position& position = positions_[m];
    sum += std::log(context.TagFrequency(position.bestTag) + 1.0) -
           std::log(roleDictionary.WordFrequencyOf(LookupText(position.word),
                                                   position.bestTag) +
                    1.0);
  }
  return sum;
}

void CSpan::RecordSpan(int first, int last, double weight) {
  // A result with more spans than the table holds keeps the first ones.
  if (foundCount_ >= kMaxFoundSpans) return;
  FoundSpan& span = foundSpans_[foundCount_++];
  span.start = positions_[first].startOffset;
  span.end = positions_[last + 1].startOffset;
  span.weight = weight;
}

bool CSpan::MatchPersonPatterns(const CDictionary& roleDictionary) {
  char letters[kMaxPositions + 1];
  int n = 0;
  letters[n++] = 'z';  // position 0 is never matched
  for (int k = 1; k < length_ && positions_[k].bestTag >= 0; ++k) {
    letters[n++] = RoleLetter(positions_[k].bestTag);
  }
  letters[n] = '\0';

  int i = 1;
  while (i < n) {
    if (!kBeginsPattern[static_cast<unsigned char>(letters[i])]) {
      ++i;
      continue;
    }
    bool moved = false;
    for (const PersonPattern& pattern : kPersonPatterns) {
      // The letters match the pattern's; a mismatch comes at the latest at
      // the terminator of `letters`, so nothing beyond it is read.
      int size = 0;
      while (pattern.letters[size] != '\0' &&
             letters[i + size] == pattern.letters[size]) {
        ++size;
      }
      if (pattern.letters[size] != '\0') continue;
      if (std::strcmp(positions_[i - 1].word, "·") == 0 ||
          std::strcmp(positions_[i + size].word, "·") == 0) {
        continue;
      }
      if (std::strcmp(pattern.letters, "FB") == 0 &&
          (letters[i + 2] == 'E' || letters[i + 2] == 'C' ||
           letters[i + 2] == 'G')) {
        continue;
      }
      if (std::strcmp(pattern.letters, "CDCD") == 0) {
        std::string joined;
        for (int m = i; m < i + 4; ++m) joined += positions_[m].word;
        if (MaxTransliterationCount(joined.c_str()) > 0) {
          i += 4;
          moved = true;
          break;
        }
        continue;
      }
      RecordSpan(i, i + size - 1,
                 SpanCost(i, size, roleDictionary) - std::log(pattern.factor));
      i += size;
      moved = true;
      break;
    }
    if (!moved) ++i;
  }
  return true;
}

bool CSpan::MatchRoleRuns(const CDictionary& roleDictionary) {
  // The closing position's best tag is -1, so every run stops inside the
  // segment.
  auto roleAt = [&](int k) {
    return k < kMaxPositions ? positions_[k].bestTag : -1;
  };
  double penalty = 1;  // not reset between the spans of a segment
  int s = 1;
  int e = 1;
  int i = 1;
  while (roleAt(i) >= 0) {
    auto passLasts = [&] {
      int lasts = 0;
      while (roleAt(e) == role::kNameLast) {
        ++e;
        ++lasts;
      }
      if (lasts > 1) penalty += lasts - 1;
    };
    if (roleAt(i) == role::kNameFirst) {
      s = i;
      e = i + 1;
      if (roleAt(e) == role::kNameFirst) {
        int firsts = 1;
        while (roleAt(e) == role::kNameFirst) {
          ++e;
          ++firsts;
        }
        if (firsts > 2) penalty += firsts - 2;
      }
      while (roleAt(e) == role::kNameMiddle) ++e;
      passLasts();
    } else if (roleAt(i) == role::kNameMiddle) {
      s = i;
      penalty += 1;
      e = i + 1;
      while (roleAt(e) == role::kNameMiddle) ++e;
      passLasts();
    }
    if (e > s) {
      // The cost also counts the position right after the span.
      RecordSpan(s, e - 1,
                 std::log(penalty) + SpanCost(s, e - s + 1, roleDictionary));
      s = e;
    }
    i = i < e ? e : i + 1;
  }
  return true;
}

}  // namespace veldra
