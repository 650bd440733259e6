// CRecordMemo: the records (CWordRecords::Find) of the texts one sentence
// has asked for, kept in a small table of its own, so that a text the
// taggers meet again in the sentence (a repeated word; the refined
// result's words, most of them the rough result's) costs a probe of that
// table instead of one of the records' large one. A sentence with more
// distinct texts than the table keeps (kMaxTexts) looks the rest up
// without keeping them.
//
// Thread-safety: none; one memo per segmenter, one sentence at a time.
#ifndef VELDRA_ENGINE_TAGGING_RECORD_MEMO_H_
#define VELDRA_ENGINE_TAGGING_RECORD_MEMO_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tagging/word_records.h"

namespace veldra {

class CRecordMemo {
 public:
  static constexpr int kMaxTexts = 512;

  CRecordMemo();

  // Forgets every text: the answers from now on are those of `records`
  // (not null; it must outlive its use).
  void Reset(const CWordRecords* records);
  // records->Find(text) for the records of the last Reset.
  const LexicalRecord* Find(std::string_view text);

 private:
  // The texts the key alone tells apart, and the longest text kept.
  static constexpr std::size_t kKeyBytes = 16;
  static constexpr std::size_t kMaxTextBytes = 120;
  struct Key {
    std::uint64_t head;
    std::uint64_t tail;
  };
  struct Slot {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    const LexicalRecord* record = nullptr;
    std::uint32_t stamp = 0;  // the sentence's stamp: the slot is in use
    std::uint16_t length = 0;
    std::uint16_t offset = 0;  // of a text longer than kKeyBytes in bytes_
  };
  static Key KeyOf(std::string_view text);

  const CWordRecords* records_ = nullptr;
  std::vector<Slot> slots_;  // 2 * kMaxTexts, at most half of them in use
  std::string bytes_;  // the texts longer than kKeyBytes kept this sentence
  std::uint32_t stamp_ = 1;
  int kept_ = 0;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_TAGGING_RECORD_MEMO_H_
