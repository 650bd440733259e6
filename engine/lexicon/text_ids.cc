/*
 * Gives texts consecutive ids and finds them again by hash. Intern appends a new text's bytes and
 * start offset and then fills a slot, while Find walks the same probe sequence and changes
 * nothing. Both need a power-of-two slot count and at least one empty slot, which Reserve and
 * Intern provide through Rehash and LoadTables checks on tables read back.
 */
#include "engine/lexicon/text_ids.h"

#include <string>

#include "engine/lexicon/table_file.h"

namespace veldra {

// Slots keep this value, table files save it and LoadTables does not compute it again, so after a
// change here texts in files already written would no longer be found.
std::uint32_t CTextIds::Hash(std::string_view text) {
  std::uint32_t state = 2166136261u;  // FNV-1a
  for (char c : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and the hash
    // would differ between hosts.
    state = (state ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  // Spreads the state over the low bits that pick a slot.
  state ^= state >> 15;
  state *= 0x2C1B3C6Du;
  state ^= state >> 12;
  return state;
}

void CTextIds::Rehash(std::size_t slots) {
  std::vector<Slot> old;
  old.swap(slots_.Own());
  std::vector<Slot>& table = slots_.Own();
  table.assign(slots, Slot{});
  const std::size_t mask = slots - 1;
  for (const Slot& slot : old) {
    if (slot.id == kNone) continue;
    std::size_t i = slot.hash & mask;
    while (table[i].id != kNone) i = (i + 1) & mask;
    table[i] = slot;
  }
}

void CTextIds::Reserve(std::size_t texts) {
  // At most half full.
  std::size_t slots = 1024;
  while (slots < 2 * texts) slots *= 2;
  if (slots > slots_.size()) Rehash(slots);
  starts_.Own().reserve(texts);
}

int CTextIds::Find(std::string_view text) const {
  if (slots_.empty()) return kNone;
  const std::uint32_t hash = Hash(text);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.id == kNone) return kNone;
    if (slot.hash == hash && Text(slot.id) == text) return slot.id;
  }
}

int CTextIds::Intern(std::string_view text) {
  // Counts the text that may be added: with 1024 slots, the 513th text (2 * 513 = 1026) doubles
  // the table first. Growing before the probe keeps i valid for the write below.
  if (2 * (starts_.size() + 1) > slots_.size()) {
    Rehash(slots_.empty() ? 1024 : 2 * slots_.size());
  }
  const std::uint32_t hash = Hash(text);
  std::vector<Slot>& slots = slots_.Own();
  const std::size_t mask = slots.size() - 1;
  std::size_t i = hash & mask;
  for (; slots[i].id != kNone; i = (i + 1) & mask) {
    if (slots[i].hash == hash && Text(slots[i].id) == text) {
      return slots[i].id;
    }
  }
  const int id = static_cast<int>(starts_.size());
  std::vector<char>& bytes = bytes_.Own();
  starts_.Own().push_back(static_cast<std::uint32_t>(bytes.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
  slots[i] = Slot{hash, id};
  return id;
}

void CTextIds::SaveTables(CTableWriter* out) const {
  out->PutArray(bytes_);
  out->PutArray(starts_);
  out->PutArray(slots_);
}

bool CTextIds::LoadTables(CTableReader* in) {
  *this = CTextIds();
  if (!in->GetArray(&bytes_, "word texts") ||
      !in->GetArray(&starts_, "word starts") ||
      !in->GetArray(&slots_, "word slots")) {
    return false;
  }
  std::uint32_t previous = 0;
  for (const std::uint32_t start : starts_) {
    // Equal starts pass, since they are empty texts; a falling start would make the length in Text
    // wrap around.
    if (start < previous || start > bytes_.size()) {
      return in->Fail("word starts out of order or past the texts");
    }
    previous = start;
  }
  const auto ids = static_cast<std::int64_t>(starts_.size());
  for (const Slot& slot : slots_) {
    if (slot.id != kNone && (slot.id < 0 || slot.id >= ids)) {
      return in->Fail("word slot names id " + std::to_string(slot.id) +
                      " of " + std::to_string(ids));
    }
  }
  // Intern keeps the table at most half full, so no probe runs forever.
  if (!IsProbeTable(slots_, [](const Slot& s) { return s.id == kNone; }) ||
      2 * starts_.size() > slots_.size()) {
    return in->Fail("word slots are no table of " + std::to_string(ids) +
                    " words");
  }
  return true;
}

}  // namespace veldra
