// CBigramTable: the pair counts of the bigram dictionary by word ids. The
// bigram dictionary stores a pair of words A, B under the key "A@B"; the
// table gives every text that is a side of some key an id and keeps the
// count of every pair of ids in one flat open-addressing table, so the
// bigram graph asks one integer probe per edge instead of building and
// hashing a key.
//
// The table answers exactly as the string lookup of "A@B" does: it is
// built from the dictionary's own answers (CDictionary::WordFrequencyOf of
// every stored key), and a key is entered once for every '@' in it, so a
// key whose '@' is the trail byte of a GBK character, or that holds more
// than one '@', is found from whichever pair of texts spells it. Pairs the
// string lookup would trim (a side empty, A beginning or B ending with a
// space: TrimmedAsFirst, TrimmedAsSecond) are left to the caller, and so
// is the rule for keys too long for a word buffer.
//
// Thread-safety: Build needs exclusive access; the queries are const and
// may run concurrently.
#ifndef VELDRA_ENGINE_LEXICON_BIGRAM_TABLE_H_
#define VELDRA_ENGINE_LEXICON_BIGRAM_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/table_file.h"
#include "engine/lexicon/text_ids.h"

namespace veldra {

class CBigramTable {
 public:
  // Id of a text that is no side of any key.
  static constexpr int kNoWord = CTextIds::kNone;

  // Enters every key of `bigrams` stored under `tag` (replacing what the
  // table held).
  void Build(const CDictionary& bigrams, int tag);

  // Whether a pair with `text` as its first (second) word must go to the
  // string lookup, which trims spaces from the ends of the key.
  static bool TrimmedAsFirst(std::string_view text) {
    return text.empty() || text.front() == ' ';
  }
  static bool TrimmedAsSecond(std::string_view text) {
    return text.empty() || text.back() == ' ';
  }
  // The id of `text`, or kNoWord.
  int WordId(std::string_view text) const { return ids_.Find(text); }
  // What WordFrequencyOf(A + "@" + B, tag) answers for the texts of ids a
  // and b (0 when either is kNoWord), for pairs that need no string lookup.
  int PairFrequency(int a, int b) const;
  // Starts bringing the slot where PairFrequency(a, b) begins its probe
  // into the cache, so that a caller with many pairs to ask can ask for
  // all of them first and wait for the memory once, not once per pair.
  void PrefetchPair(int a, int b) const {
    if (a < 0 || b < 0 || pairs_.empty()) return;
    FetchLine(&pairs_[PairHome(static_cast<std::uint32_t>(a),
                               static_cast<std::uint32_t>(b),
                               pairs_.size() - 1)]);
  }

  // A filter of the pairs, built with the table (Build, LoadTables): bit
  // (b mod 64) of SecondsOf(a) is set when the table holds a pair (a, b')
  // with b' = b (mod 64), and bit (a mod 64) of FirstsOf(b) likewise; 0
  // for kNoWord. A pair that either leaves clear is not held: its
  // PairFrequency is 0, and a caller may skip the probe (MayHold), whose
  // slot is most often out of the cache.
  std::uint64_t SecondsOf(int a) const {
    return a >= 0 && a < static_cast<int>(seconds_.size()) ? seconds_[a] : 0;
  }
  std::uint64_t FirstsOf(int b) const {
    return b >= 0 && b < static_cast<int>(firsts_.size()) ? firsts_[b] : 0;
  }
  // False when the filter shows that the pair (a, b) is not held, given
  // secondsOfA = SecondsOf(a) and firstsOfB = FirstsOf(b).
  static bool MayHold(int a, std::uint64_t secondsOfA, int b,
                      std::uint64_t firstsOfB) {
    return ((secondsOfA >> (static_cast<unsigned>(b) & 63)) &
            (firstsOfB >> (static_cast<unsigned>(a) & 63)) & 1) != 0;
  }
  bool MayHold(int a, int b) const {
    return MayHold(a, SecondsOf(a), b, FirstsOf(b));
  }

  // The text of id 0 <= id < wordCount().
  std::string_view WordText(int id) const { return ids_.Text(id); }
  int wordCount() const { return ids_.size(); }
  int pairCount() const { return pairCount_; }

  // The table as tables (engine/lexicon/table_file.h), and back: a table
  // read is checked and answers as the one written; false, with the
  // reader's error, when the tables are malformed.
  void SaveTables(CTableWriter* out) const;
  bool LoadTables(CTableReader* in);

 private:
  // 12 bytes; `first` kNoSlot marks an empty slot.
  struct PairSlot {
    std::uint32_t first = kNoSlot;
    std::uint32_t second = 0;
    std::int32_t frequency = 0;
  };
  static constexpr std::uint32_t kNoSlot = ~std::uint32_t{0};

  // A prefetch of the cache line of `slot`. GCC drops a __builtin_prefetch
  // whose loop does nothing else, so on x86-64 the instruction is written
  // out.
  static void FetchLine(const PairSlot* slot) {
#if defined(__x86_64__)
    asm volatile("prefetcht0 %0" : : "m"(*slot));
#else
    __builtin_prefetch(slot);
#endif
  }
  // Slot of the pair (first, second) in a table of `mask` + 1 slots.
  static std::size_t PairHome(std::uint32_t first, std::uint32_t second,
                              std::size_t mask) {
    constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;
    const std::uint64_t key = (std::uint64_t{first} << 32) | second;
    return static_cast<std::size_t>((key * kGolden) >> 32) & mask;
  }

  void GrowPairs();
  // seconds_ and firsts_ from the pair slots.
  void BuildFilter();
  void PutPair(std::uint32_t first, std::uint32_t second, int frequency);

  CTextIds ids_;                // the words
  CTableArray<PairSlot> pairs_;  // a power of two, or empty
  int pairCount_ = 0;
  // Per word id, the filter's masks (built at load, not in table files).
  std::vector<std::uint64_t> seconds_;
  std::vector<std::uint64_t> firsts_;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_LEXICON_BIGRAM_TABLE_H_
