// CSpan: a first-order hidden-Markov tagger over one segmentation result.
// Kind Pos gives every word a part-of-speech tag from the core dictionary
// and writes it back into the items; the role kinds (Person, Place,
// Transliteration) give every word a name role from a role dictionary and
// turn the best role sequence into found name spans. A result is tagged in
// segments that end after every word with a single candidate tag.
//
// Thread-safety: none; the per-call state lives in the object's own tables,
// so one call at a time per object.
#ifndef VELDRA_ENGINE_TAGGING_SPAN_H_
#define VELDRA_ENGINE_TAGGING_SPAN_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/lexicon/context_stat.h"
#include "engine/lexicon/dictionary.h"
#include "engine/segment/word_item.h"
#include "engine/tagging/record_memo.h"
#include "engine/tagging/word_records.h"

namespace veldra {

enum TaggerKind : int { Pos = 0, Person = 1, Place = 2, Transliteration = 3 };

constexpr int kMaxPositions = 120;
constexpr int kMaxCandidates = 20;  // slots, the end mark included
constexpr int kMaxFoundSpans = 200;
// Position 0 carries the previous segment's state and the closing position
// must fit in the table, so a segment holds at most 118 words.
constexpr int kLastWordPosition = kMaxPositions - 2;
// Room for dictionary pairs, so that one more candidate and the end mark
// always fit in a position's slots.
constexpr int kMaxListedTags = kMaxCandidates - 2;

// Start and closing tags of a part-of-speech segment (the role kinds use
// role::kStart and role::kClose, engine/tagging/roles.h).
constexpr int kPosStartTag = 0;
constexpr int kPosClosingTag = 1;

// How a role tagger weighs a default candidate of role r, with F(r) its
// frequency in the statistics: a cost of 1 / (k F(r) + 1) for k = 1, 2, 4
// or 8, or 1 / (8 F(r)), infinite while F(r) is 0.
enum class DefaultCost : signed char {
  kOver1,
  kOver2,
  kOver4,
  kOver8,
  kOver8Strict,
};
struct DefaultRole {
  int role;
  DefaultCost cost;
};
constexpr int kMaxDefaultRoles = 14;

// The candidates a role tagger of `kind` gives a word that neither its role
// dictionary nor the core dictionary lists, written to `out` (room for
// kMaxDefaultRoles); returns their count, 0 for kind Pos. The trainer uses
// the count: a word with one candidate closes the tagger's segment.
int DefaultRoles(TaggerKind kind, const char* word, DefaultRole* out);

// The records' answer for the text of one item of a result (FindRecord),
// found once for the taggers that all read the same items.
struct ItemRecord {
  bool answered = false;  // false: the text is looked up in the dictionaries
  int length = 0;  // of the text as the dictionaries look it up, in bytes
  const LexicalRecord* record = nullptr;
};

struct FoundSpan {
  int start = 0;  // byte offsets from the start of the result, end exclusive
  int end = 0;
  double weight = 0;  // a cost: smaller is better
};

class CSpan {
 public:
  CSpan();
  virtual ~CSpan();
  CSpan(const CSpan&) = delete;
  CSpan& operator=(const CSpan&) = delete;

  // Kind Pos rewrites the items' tags (and some weights); role kinds leave
  // the items alone and fill the found spans. `items` ends with an empty text.
  // Always true.
  bool TagSentence(WordItem* items, const CDictionary& coreDictionary,
                   const CDictionary& tagDictionary);

  int foundCount() const { return foundCount_; }
  const FoundSpan& foundSpan(int i) const { return foundSpans_[i]; }

  // The steps TagSentence runs, public so that tools and tests can look at
  // one segment. ResetSentence is TagSentence's first step. LoadSegment
  // fills positions 1 on from item `first` and returns the index of the
  // first item of the next segment, or -1 when the result is exhausted.
  void ResetSentence();
  int LoadSegment(const WordItem* items, int first,
                  const CDictionary& coreDictionary,
                  const CDictionary& tagDictionary);
  void RunViterbi();
  void TraceBestTags();
  // Sum over positions first .. first + count - 1 of
  // ln(F(best tag) + 1) - ln(f(word, best tag) + 1); 0 when count <= 0.
  double SpanCost(int first, int count,
                  const CDictionary& roleDictionary) const;
  bool MatchPersonPatterns(const CDictionary& roleDictionary);
  bool MatchRoleRuns(const CDictionary& roleDictionary);

  // Read access to the current segment (positions 0 .. length() - 1). A
  // position's word may be the text of the item it was loaded from, so
  // the items must outlive these reads.
  int length() const { return length_; }
  int endOffset() const { return endOffset_; }
  const char* word(int position) const { return positions_[position].word; }
  int startOffset(int position) const {
    return positions_[position].startOffset;
  }
  int bestTag(int position) const { return positions_[position].bestTag; }
  int candidateCount(int position) const;
  int candidateTag(int position, int slot) const {
    return positions_[position].candidates[slot].tag;
  }
  double candidateCost(int position, int slot) const {
    return positions_[position].candidates[slot].cost;
  }

  // The records of the model whose dictionaries and statistics this
  // tagger is given: candidates (and, kind Pos, the frequencies written
  // back) are then read from them instead of looked up, with the same
  // results. Null (the default) looks every word up. `records` must
  // outlive its use.
  void set_records(const CWordRecords* records) { records_ = records; }
  // The records' answers for `items` (up to their empty text), by item
  // index, as this tagger's records give them.
  void FindItemRecords(const WordItem* items,
                       std::vector<ItemRecord>* out) const;
  // Answers FindItemRecords gave, on the records of this tagger, for the
  // items of the next TagSentence and LoadSegment calls: role kinds then
  // read a whole item's record from them instead of finding it. Null (the
  // default) finds every record. `itemRecords` must outlive its use.
  void set_itemRecords(const std::vector<ItemRecord>* itemRecords) {
    itemRecords_ = itemRecords;
  }
  // A memo of the records set with set_records, through which this tagger
  // finds them: the taggers of one segmenter then find a text of the
  // sentence once. Null (the default) finds every record in the records.
  // `memo` must outlive its use.
  void set_recordMemo(CRecordMemo* memo) { memo_ = memo; }

  TaggerKind kind = Pos;
  CContextStat context;

 private:
  struct Slot {
    int tag = -1;
    double cost = 0;
    signed char back = 0;
    int column = 0;  // CContextStat::TransitionColumn(tag), once loaded
  };
  struct Position {
    // The word: its item's text when that is the whole word, else `own`.
    const char* word = "";
    int length = 0;  // of the word, in bytes
    char own[kWordTextBytes] = {};
    int startOffset = 0;
    Slot candidates[kMaxCandidates];
    int count = 0;  // of the candidates, the end mark not counted
    int bestTag = -1;
    // Whether `record` holds the records' answer for the word
    // (FindRecord), found once for every use.
    bool recorded = false;
    const LexicalRecord* record = nullptr;
  };

  bool IsRoleKind() const;
  int StartTag() const;
  int ClosingTag() const;
  // Whether `text` (`length` bytes, as the dictionaries look it up),
  // loaded at position j, is split in two. Whatever the records answered
  // for `text` stays in position j for a whole item.
  bool IsSplitItem(int j, const char* text, std::size_t length,
                   const CDictionary& tagDictionary);
  // Candidates of position j, ended by tag -1; returns their count.
  // Position j's record is found first when it is not yet.
  int LoadRoleCandidates(int j, const CDictionary& coreDictionary,
                         const CDictionary& tagDictionary);
  // The record of `text` when the records answer for it: true, *record
  // null for a word no dictionary lists; false when `text` must be looked
  // up.
  bool FindRecord(std::string_view text, const LexicalRecord** record) const;
  int LoadPosCandidates(int j, const WordItem& item,
                        const CDictionary& coreDictionary);
  // LoadPosCandidates of a word the records answer for.
  int LoadRecordedPosCandidates(int j, int h, double w);
  // Sets position j's word to `n` bytes of `text` at most (kWordTextBytes
  // - 1 at most), pointing to `text` when that holds the word as it is.
  // The first `n` bytes of `text` hold no zero byte.
  void SetWord(int j, const char* text, std::size_t n);
  // SetWord of a text that does not end after `n` bytes: a copy.
  void CopyWord(int j, const char* text, std::size_t n);
  // Position j's word as the dictionaries look it up.
  std::string_view LookupWord(int j) const {
    return std::string_view(positions_[j].word,
                            static_cast<std::size_t>(positions_[j].length));
  }
  // std::log(F(role::kOther) + 1.0 + n), the same value, remembered for
  // the frequency it was computed with, which ResetSentence reads.
  double LogOtherFrequency(int n);
  // Forgets the remembered values when F(role::kOther) has changed.
  void ReadOtherFrequency();
  int AddDefaultCandidates(int j);
  void SetSingleCandidate(int j, int tag, double cost);
  // Ends position j's list after `count` candidates and gives them their
  // transition columns.
  void CloseCandidates(int j, int count);
  void WriteBack(WordItem* items, int first,
                 const CDictionary& coreDictionary);
  void CarryToNextSegment();
  void RecordSpan(int first, int last, double weight);

  Position positions_[kMaxPositions];
  int length_ = 1;
  int endOffset_ = 0;
  FoundSpan foundSpans_[kMaxFoundSpans];
  int foundCount_ = 0;
  const CWordRecords* records_ = nullptr;
  const std::vector<ItemRecord>* itemRecords_ = nullptr;
  CRecordMemo* memo_ = nullptr;
  // LogOtherFrequency's values by n (NaN: not yet computed) and the
  // frequency they are for, once there is one.
  double otherLogs_[kMaxListedTags + 1] = {};
  bool otherKnown_ = false;
  int otherFrequency_ = 0;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_TAGGING_SPAN_H_
