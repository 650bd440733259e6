#include "engine/segment/seg_graph.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/text/char_kind.h"
#include "engine/text/class_words.h"
#include "engine/text/gbk.h"
#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

// The weight of atoms that are neither Chinese nor numbers nor strings.
constexpr double kPunctuationWeight = 2079997;

constexpr int kMarkerBytes = 6;
constexpr int kMaxAtomBytes = kAtomTextBytes - 1;
// The tag pairs of a dictionary word that count towards its frequency.
constexpr int kMaxListedWordTags = 20;
// Room for a located candidate word (at most 101 bytes after trimming) with
// one more atom appended.
constexpr int kCandidateBytes = 2 * kAtomTextBytes + 8;

inline unsigned Byte(const char* text, int i) {
  return static_cast<unsigned char>(text[i]);
}

// Bytes of the character at `pos`: two for a lead byte, except a lead byte
// right before the end of the text, which is read alone.
int CharBytes(const char* text, int length, int pos) {
  return (Byte(text, pos) >= 0x80 && pos + 1 < length) ? 2 : 1;
}

bool IsDigitByte(unsigned b) { return b >= '0' && b <= '9'; }

bool IsFullwidthDigitAt(const char* text, int length, int pos) {
  return pos + 1 < length && Byte(text, pos) == 0xA3 &&
         Byte(text, pos + 1) >= 0xB0 && Byte(text, pos + 1) <= 0xB9;
}

}  // namespace

CSegGraph::CSegGraph()
    : atomTexts_(kMaxAtoms), atomLengths_(kMaxAtoms, 0),
      atomKinds_(kMaxAtoms, 0), atomStarts_(kMaxAtoms + 1, 0) {}

CSegGraph::~CSegGraph() = default;

bool CSegGraph::SplitAtoms(const char* sentence) {
  // The word net's cells view the atoms about to change.
  wordNet_.Clear();
  atomCount_ = 0;
  truncated_ = false;
  atomTexts_[0][0] = 0;
  const int length = static_cast<int>(std::strlen(sentence));
  int pos = 0;
  if (length >= kMarkerBytes &&
      std::memcmp(sentence, kBeginMarker, kMarkerBytes) == 0) {
    std::memcpy(atomTexts_[0].data(), kBeginMarker, kMarkerBytes + 1);
    atomLengths_[0] = kMarkerBytes;
    atomKinds_[0] = SentenceBegin;
    atomStarts_[0] = 0;
    atomCount_ = 1;
    pos = kMarkerBytes;
  }
  // Where the closing end marker starts, kept when the atoms run out.
  const int finalMarker =
      length >= kMarkerBytes &&
              std::memcmp(sentence + length - kMarkerBytes, kEndMarker,
                          kMarkerBytes) == 0
          ? length - kMarkerBytes
          : -1;

  // The sentence's own text ends where the end marker begins: a lead byte
  // just before the marker is read alone, so that the marker stays whole.
  const int textEnd = finalMarker >= 0 ? finalMarker : length;
  auto charBytes = [&](int at) {
    return CharBytes(sentence, at < textEnd ? textEnd : length, at);
  };
  // The kind of the character at `at`, judged on its own bytes.
  auto charKind = [&](int at, int bytes) {
    return CharKindOf(Byte(sentence, at),
                      bytes == 2 ? Byte(sentence, at + 1) : 0);
  };

  int open = 0;  // bytes of the atom being built
  while (pos < length) {
    if (open == 0) {
      // Too many atoms: the text up to the closing end marker is dropped so
      // that the marker still ends the sentence, or, without one, the rest.
      if (atomCount_ == static_cast<unsigned>(kMaxAtoms)) {
        truncated_ = true;
        break;
      }
      if (atomCount_ == static_cast<unsigned>(kMaxAtoms - 1) &&
          finalMarker > pos) {
        truncated_ = true;
        pos = finalMarker;
      }
      // Where the atom begins in the sentence, which holds the atoms' bytes
      // one after another unless text is dropped.
      atomStarts_[atomCount_] = pos;
      // The closing marker is the end marker; the same text inside the
      // sentence is the sentence's own.
      if ((finalMarker < 0 || pos == finalMarker) &&
          length - pos >= kMarkerBytes &&
          std::memcmp(sentence + pos, kEndMarker, kMarkerBytes) == 0) {
        std::memcpy(atomTexts_[atomCount_].data(), kEndMarker,
                    kMarkerBytes + 1);
        atomLengths_[atomCount_] = kMarkerBytes;
        atomKinds_[atomCount_] = SentenceEnd;
        ++atomCount_;
        pos += kMarkerBytes;
        continue;
      }
    }
    char* text = atomTexts_[atomCount_].data();
    const int n = charBytes(pos);
    int kind = charKind(pos, n);
    // A point before a digit belongs to the number that follows.
    if (sentence[pos] == '.' &&
        (IsDigitByte(Byte(sentence, pos + 1)) ||
         IsFullwidthDigitAt(sentence, length, pos + 1))) {
      kind = FullwidthDigit;
    }
    text[open] = sentence[pos];
    if (n == 2) text[open + 1] = sentence[pos + 1];
    open += n;
    pos += n;
    atomKinds_[atomCount_] = kind;

    bool keepOpen = false;
    if (kind == SingleByte || kind == FullwidthLetter ||
        kind == FullwidthDigit) {
      // A run of one kind continues while its atom stays within 99 bytes;
      // a longer run is cut into several atoms.
      if (pos < length) {
        const int next = charBytes(pos);
        keepOpen = charKind(pos, next) == kind && open + next <= kMaxAtomBytes;
      }
    }
    if (!keepOpen) {
      text[open] = 0;
      atomLengths_[atomCount_] = open;
      ++atomCount_;
      open = 0;
    }
  }
  if (!truncated_) {
    // Every byte went into an atom, in order.
    atomBytes_.assign(sentence, length);
    atomStarts_[atomCount_] = length;
    return true;
  }
  atomBytes_.clear();
  for (unsigned k = 0; k < atomCount_; ++k) {
    atomStarts_[k] = static_cast<int>(atomBytes_.size());
    atomBytes_.append(atomTexts_[k].data(), atomLengths_[k]);
  }
  atomStarts_[atomCount_] = static_cast<int>(atomBytes_.size());
  return false;
}

bool CSegGraph::BuildWordNet(const char* sentence,
                             const CDictionary& coreDictionary) {
  atomCount_ = 0;
  wordNet_.Clear();
  const bool complete = SplitAtoms(sentence);
  // Row by row: the atom's own cell, then the dictionary words starting at
  // it. Every cell of a row sorts after the rows before it, so the net is
  // built by appending.
  for (unsigned k = 0; k < atomCount_; ++k) {
    const int row = static_cast<int>(k);
    const char* atom = atomText(row);
    const int kind = atomKind(row);
    // The cells view their texts: the atom's own bytes or a class word.
    const std::string_view own = AtomSpan(row, row + 1);
    switch (kind) {
      case Hanzi:
        wordNet_.SetCellViewing(row, row + 1, 0, 0, own);
        break;
      case Delimiter:
        wordNet_.SetCellViewing(row, row + 1, kPunctuationWeight, kTagW, own);
        break;
      case FullwidthDigit:
      case NumberingSymbol:
        wordNet_.SetCellViewing(row, row + 1, 0, kTagNumberClass,
                                kNumberClass);
        break;
      case FullwidthLetter:
        wordNet_.SetCellViewing(row, row + 1, 0, kTagStringClass,
                                kStringClass);
        break;
      case SingleByte:
        if (CountCharsInSet(atom, kDigitSet) == atomLength(row)) {
          wordNet_.SetCellViewing(row, row + 1, 0, kTagNumberClass,
                                  kNumberClass);
        } else {
          wordNet_.SetCellViewing(row, row + 1, 0, kTagStringClass,
                                  kStringClass);
        }
        break;
      default:  // the sentence markers and other characters
        wordNet_.SetCellViewing(row, row + 1, kPunctuationWeight, kind, own);
        break;
    }
    AddWordCells(row, coreDictionary);
  }
  return complete;
}

bool CSegGraph::HasSpace(int k) const {
  const char* text = atomBytes_.data() + atomStarts_[k];
  return std::memchr(text, ' ', atomStarts_[k + 1] - atomStarts_[k]) !=
         nullptr;
}

bool CSegGraph::EndsPeriodAfterNumber(int start, std::string_view word) const {
  static const char kMonth[] = "月";
  static const char kYear[] = "年";
  static const char kPeriodChars[] = "末内中底前间初";
  if (word.size() != 4 || start < 1 ||
      (std::memcmp(word.data(), kYear, 2) != 0 &&
       std::memcmp(word.data(), kMonth, 2) != 0)) {
    return false;
  }
  const char last[3] = {word[2], word[3], '\0'};
  return FindAligned(kPeriodChars, last) >= 0 &&
         (IsArabicNumber(atomText(start - 1)) ||
          IsChineseNumber(atomText(start - 1)));
}

int CSegGraph::BucketOfAtom(int k) const {
  // A Chinese character's atom is that character alone, its bucket read
  // from its bytes; other atoms go by their text, as the dictionary reads
  // a word's first character.
  if (atomKinds_[k] == Hanzi && atomLengths_[k] == 2) {
    const unsigned b1 = static_cast<unsigned char>(atomTexts_[k][0]);
    const unsigned b2 = static_cast<unsigned char>(atomTexts_[k][1]);
    if (b2 < 0xA1 || b2 > 0xFE) return -1;
    return static_cast<int>((b1 - 0xB0) * 94 + (b2 - 0xA1));
  }
  return CDictionary::BucketOf(atomText(k));
}

int CSegGraph::WalkWordCells(int start, const CDictionary& coreDictionary) {
  const int count = static_cast<int>(atomCount_);
  const int bucket = BucketOfAtom(start);
  std::uint32_t node = coreDictionary.TrieRoot(bucket);
  const int prefixLength =
      static_cast<int>(CDictionary::StoredPrefixLength(bucket));
  if (node == CWordTrie::kNoNode || atomLengths_[start] < prefixLength) {
    return start + 1;
  }
  const CWordTrie& trie = coreDictionary.trie();
  const char* bytes = atomBytes_.data();
  int walked = atomStarts_[start] + prefixLength;
  DictBucket entries;
  bool haveEntries = false;
  for (int end = start + 1; end <= count; ++end) {
    const int to = atomStarts_[end];
    trie.Walk(std::string_view(bytes + walked, to - walked), &node);
    walked = to;
    const WordRun run = trie.Describe(node);
    if (run.count == 0 && !run.extends) return -1;
    if (run.count > 0) {
      if (!haveEntries) {
        entries = coreDictionary.Bucket(bucket);
        haveEntries = true;
      }
      const std::string_view word = AtomSpan(start, end);
      if (EndsPeriodAfterNumber(start, word)) return -1;
      const int n = std::min(run.count, kMaxListedWordTags);
      long long sum = 0;
      for (int t = 0; t < n; ++t) sum += entries[run.first + t].frequency;
      const int wordTag = n == 1 ? entries[run.first].tag : 0;
      wordNet_.SetCellViewing(start, end, static_cast<double>(sum), wordTag,
                              word);
    }
    if (end == count) return -1;
    // A candidate with a space in it goes to the trimming lookups.
    if (HasSpace(end)) return end + 1;
  }
  return -1;
}

void CSegGraph::AddWordCells(int start, const CDictionary& coreDictionary) {
  static const char kMonth[] = "月";
  static const char kMonthSuffix[] = "份";
  const int count = static_cast<int>(atomCount_);

  // 月份 is read as 月 over both atoms: the words from here span 份
  // without containing it.
  const bool monthSuffix =
      std::strcmp(atomText(start), kMonth) == 0 && start + 1 < count &&
      std::strcmp(atomText(start + 1), kMonthSuffix) == 0;
  int end = start + 1;
  if (monthSuffix) {
    end = start + 2;
  } else if (!HasSpace(start)) {
    // Most candidates are walked through the prefix trie over the atoms'
    // bytes; what is left goes on below from the candidate of [start, end).
    end = WalkWordCells(start, coreDictionary);
    if (end < 0) return;
  }
  char candidate[kCandidateBytes];
  const std::string_view first =
      AtomSpan(start, monthSuffix ? start + 1 : end);
  int length = static_cast<int>(first.size());
  std::memcpy(candidate, first.data(), length);
  candidate[length] = 0;
  // Whether the candidate is the text of atoms [start, end), which a cell
  // can view: not after 月份, nor once the lookup has trimmed it.
  bool ofAtoms = !monthSuffix;
  char word[kCandidateBytes];
  // A candidate with a space in it goes through the trimming lookups; any
  // other is answered by one probe of the prefix index when there is one.
  bool spaced = std::memchr(candidate, ' ', length) != nullptr;
  CDictionary::WordProbe probe;
  while (end <= count) {
    bool stored = false;
    long long sum = 0;
    int wordTag = 0;
    int bucket = -1;
    WordRun run;
    if (!spaced &&
        coreDictionary.ProbeWord(candidate, length, &probe, &bucket, &run)) {
      if (run.count == 0 && !run.extends) return;
      if (run.count > 0) {
        stored = true;
        const DictBucket entries = coreDictionary.Bucket(bucket);
        const int n = std::min(run.count, kMaxListedWordTags);
        for (int t = 0; t < n; ++t) sum += entries[run.first + t].frequency;
        wordTag = n == 1 ? entries[run.first].tag : 0;
      }
    } else {
      // The lookup trims spaces from the candidate in place: a later probe
      // starts again.
      probe = CDictionary::WordProbe();
      ofAtoms = false;
      int tag = -1;
      if (!coreDictionary.FirstWordWithPrefix(candidate, word, &tag)) return;
      length = static_cast<int>(std::strlen(candidate));
      if (std::strcmp(word, candidate) == 0) {
        stored = true;
        int tags[kMaxListedWordTags];
        int frequencies[kMaxListedWordTags];
        int n = 0;
        coreDictionary.ListTags(candidate, tags, frequencies,
                                kMaxListedWordTags, &n);
        for (int t = 0; t < n; ++t) sum += frequencies[t];
        wordTag = n == 1 ? tags[0] : 0;
      }
    }
    if (stored) {
      // After a number, 年 or 月 followed by one of 末内中底前间初 is not a
      // word (1998年底 is 1998年 and 底), and nothing longer from here is.
      if (EndsPeriodAfterNumber(start, std::string_view(candidate, length))) {
        return;
      }
      if (ofAtoms) {
        wordNet_.SetCellViewing(start, end, static_cast<double>(sum), wordTag,
                                AtomSpan(start, end));
      } else {
        wordNet_.SetCell(start, end, static_cast<double>(sum), wordTag,
                         std::string_view(candidate, length));
      }
    }
    if (end < count) {
      const int atomBytes = atomLength(end);
      std::memcpy(candidate + length, atomText(end), atomBytes + 1);
      spaced = spaced ||
               std::memchr(candidate + length, ' ', atomBytes) != nullptr;
      length += atomBytes;
    }
    ++end;
  }
}

}  // namespace veldra
