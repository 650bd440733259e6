// Table files: the tables a model builds at load (word ids, pair counts,
// per-word records, hash indexes), written once as plain arrays and read
// back instead of being built again. A table file is a
// sequence of values and arrays; an array is its element size (uint32), a
// zero word, its element count (uint64) and its elements, padded to a
// multiple of eight bytes with zeros, so that every array starts eight
// bytes aligned from the file's start. Everything is little-endian: the
// reader and writer work on little-endian hosts only (`Supported`), where
// the elements are the bytes in memory.
//
// Elements are trivially copyable types without padding (a caller with a
// padded type writes it a field at a time), so equal tables give equal
// bytes. The reader checks every size and count
// against what is left before it copies, and keeps the first error as a
// value naming what was read: the caller validates the contents (ids,
// offsets) before it uses them. A reader given the owner of its bytes
// hands arrays out as views of them (CTableArray) instead of copies.
//
// HashBytes is the checksum a table file keeps of the files it was built
// from.
//
// Thread-safety: a writer or reader is one thread's; HashBytes is
// stateless.
#ifndef VELDRA_ENGINE_LEXICON_TABLE_FILE_H_
#define VELDRA_ENGINE_LEXICON_TABLE_FILE_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/lexicon/table_array.h"

namespace veldra {

// A fast 64-bit hash of `bytes` (32 bytes a step, in four lanes); a
// change of one aligned 8-byte word always changes it.
std::uint64_t HashBytes(std::string_view bytes);

class CTableWriter {
 public:
  // Whether tables can be written and read on this host.
  static constexpr bool Supported() {
    return std::endian::native == std::endian::little;
  }

  void PutUint64(std::uint64_t value) { Append(&value, sizeof value); }
  template <typename T, typename A>
  void PutArray(const std::vector<T, A>& values) {
    static_assert(std::is_trivially_copyable_v<T>, "plain table elements");
    PutArrayBytes(sizeof(T), values.size(), values.data());
  }
  template <typename T, typename A>
  void PutArray(const CTableArray<T, A>& values) {
    static_assert(std::is_trivially_copyable_v<T>, "plain table elements");
    PutArrayBytes(sizeof(T), values.size(), values.data());
  }
  void PutText(std::string_view text) {
    PutArrayBytes(1, text.size(), text.data());
  }
  const std::string& bytes() const { return bytes_; }

 private:
  void Append(const void* data, std::size_t size);
  void PutArrayBytes(std::size_t elementSize, std::size_t count,
                     const void* data);

  std::string bytes_;
};

class CTableReader {
 public:
  // Reads `bytes`, which must outlive the reader.
  explicit CTableReader(std::string_view bytes) : bytes_(bytes) {}
  // Reads `bytes`, which `keeper` keeps valid: arrays read into a
  // CTableArray are views of them, and keep `keeper` alive.
  CTableReader(std::string_view bytes, std::shared_ptr<const void> keeper)
      : bytes_(bytes), keeper_(std::move(keeper)) {}

  bool GetUint64(std::uint64_t* value, const char* what);
  template <typename T>
  bool GetArray(std::vector<T>* values, const char* what) {
    static_assert(std::is_trivially_copyable_v<T>, "plain table elements");
    std::string_view span;
    if (!GetArrayBytes(sizeof(T), what, &span)) return false;
    values->resize(span.size() / sizeof(T));
    if (!span.empty()) std::memcpy(values->data(), span.data(), span.size());
    return true;
  }
  // An array as a view where the reader has a keeper and the elements are
  // aligned for T; otherwise as a copy.
  template <typename T, typename A>
  bool GetArray(CTableArray<T, A>* values, const char* what) {
    static_assert(std::is_trivially_copyable_v<T>, "plain table elements");
    std::string_view span;
    if (!GetArrayBytes(sizeof(T), what, &span)) return false;
    const std::size_t count = span.size() / sizeof(T);
    if (keeper_ != nullptr &&
        reinterpret_cast<std::uintptr_t>(span.data()) % alignof(T) == 0) {
      *values = CTableArray<T, A>(reinterpret_cast<const T*>(span.data()),
                                  count, keeper_);
    } else {
      std::vector<T, A> copy(count);
      if (count > 0) std::memcpy(copy.data(), span.data(), span.size());
      *values = CTableArray<T, A>(std::move(copy));
    }
    return true;
  }
  bool GetText(std::string* text, const char* what);

  // Records the first failure: what is wrong, naming the table.
  bool Fail(const std::string& message);
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  std::size_t offset() const { return at_; }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  bool GetArrayBytes(std::size_t elementSize, const char* what,
                     std::string_view* span);

  std::string_view bytes_;
  std::shared_ptr<const void> keeper_;  // when set, what keeps bytes_ valid
  std::size_t at_ = 0;
  std::string error_;
};

// Checks of loaded tables, for the LoadTables of each table's owner.

// Whether `table` is a table of open addressing: empty, or a power of two
// in size with at least one slot `IsEmpty` (so that every probe ends).
template <typename Table, typename IsEmpty>
bool IsProbeTable(const Table& table, IsEmpty isEmpty) {
  if (table.empty()) return true;
  if (!std::has_single_bit(table.size())) return false;
  for (const auto& slot : table) {
    if (isEmpty(slot)) return true;
  }
  return false;
}

}  // namespace veldra

#endif  // VELDRA_ENGINE_LEXICON_TABLE_FILE_H_
