#include "engine/tagging/record_memo.h"

#include <algorithm>
#include <cstring>

namespace veldra {

namespace {

template <typename T>
T Load(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

CRecordMemo::Key CRecordMemo::KeyOf(std::string_view text) {
  // A text of up to 16 bytes is its length with its first and last
  // quarter, half or eight bytes (they may overlap); a longer one is
  // compared in full as well.
  const char* p = text.data();
  const std::size_t n = text.size();
  Key key{0, 0};
  if (n >= 9) {
    key.head = Load<std::uint64_t>(p);
    key.tail = Load<std::uint64_t>(p + n - 8);
  } else if (n >= 4) {
    key.head = Load<std::uint32_t>(p) |
               static_cast<std::uint64_t>(Load<std::uint32_t>(p + n - 4)) << 32;
  } else if (n >= 2) {
    key.head = Load<std::uint16_t>(p) |
               static_cast<std::uint64_t>(Load<std::uint16_t>(p + n - 2)) << 16;
  } else if (n == 1) {
    key.head = static_cast<unsigned char>(p[0]);
  }
  return key;
}

CRecordMemo::CRecordMemo() : slots_(2 * kMaxTexts) {}

void CRecordMemo::Reset(const CWordRecords* records) {
  records_ = records;
  bytes_.clear();
  kept_ = 0;
  if (++stamp_ == 0) {
    // Once in four billion sentences: no slot may look in use.
    std::fill(slots_.begin(), slots_.end(), Slot{});
    stamp_ = 1;
  }
}

const LexicalRecord* CRecordMemo::Find(std::string_view text) {
  const Key key = KeyOf(text);
  const std::size_t n = text.size();
  std::uint64_t state = key.head ^ (key.tail * 0x9E3779B97F4A7C15ull) ^ n;
  state *= 0xFF51AFD7ED558CCDull;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>(state >> 40) & mask;
  for (; slots_[i].stamp == stamp_; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.head == key.head && slot.tail == key.tail && slot.length == n &&
        (n <= kKeyBytes ||
         std::memcmp(bytes_.data() + slot.offset, text.data(), n) == 0)) {
      return slot.record;
    }
  }
  const LexicalRecord* record = records_->Find(text);
  if (kept_ < kMaxTexts && n <= kMaxTextBytes) {
    ++kept_;
    Slot& slot = slots_[i];
    slot.head = key.head;
    slot.tail = key.tail;
    slot.record = record;
    slot.stamp = stamp_;
    slot.length = static_cast<std::uint16_t>(n);
    slot.offset = static_cast<std::uint16_t>(bytes_.size());
    if (n > kKeyBytes) bytes_.append(text);
  }
  return record;
}

}  // namespace veldra
