#include "engine/lexicon/table_file.h"

namespace veldra {

namespace {

constexpr std::uint64_t kHashPrime = 0x9E3779B97F4A7C15ull;

inline std::uint64_t HashStep(std::uint64_t state, std::uint64_t word) {
  state ^= word;
  state *= kHashPrime;
  return state ^ (state >> 29);
}

// The eight bytes at `at` as a little-endian number, whatever the host's
// order.
inline std::uint64_t WordAt(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
  }
  return word;
}

// One step of a lane: a bijection of the lane for any word.
inline std::uint64_t LaneStep(std::uint64_t lane, std::uint64_t word) {
  return std::rotl((lane ^ word) * kHashPrime, 31);
}

}  // namespace

std::uint64_t HashBytes(std::string_view bytes) {
  // Four lanes take 32 bytes a step: each lane mixes its word in with a
  // multiply and a rotation, a bijection of the lane for any word, so that
  // a change of one word always changes its lane; the lanes and the tail
  // are folded together at the end.
  std::uint64_t a = HashStep(0x243F6A8885A308D3ull, bytes.size());
  std::uint64_t b = 0x13198A2E03707344ull;
  std::uint64_t c = 0xA4093822299F31D0ull;
  std::uint64_t d = 0x082EFA98EC4E6C89ull;
  const char* data = bytes.data();
  std::size_t i = 0;
  for (; i + 32 <= bytes.size(); i += 32) {
    a = LaneStep(a, WordAt(data + i));
    b = LaneStep(b, WordAt(data + i + 8));
    c = LaneStep(c, WordAt(data + i + 16));
    d = LaneStep(d, WordAt(data + i + 24));
  }
  std::uint64_t state = HashStep(HashStep(HashStep(a, b), c), d);
  for (; i + 8 <= bytes.size(); i += 8) state = HashStep(state, WordAt(data + i));
  std::uint64_t tail = 0;
  for (int k = 0; i < bytes.size(); ++i, ++k) {
    tail |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * k);
  }
  return HashStep(HashStep(state, tail), kHashPrime);
}

void CTableWriter::Append(const void* data, std::size_t size) {
  bytes_.append(static_cast<const char*>(data), size);
}

void CTableWriter::PutArrayBytes(std::size_t elementSize, std::size_t count,
                                 const void* data) {
  const std::uint64_t head = elementSize;
  const std::uint64_t n = count;
  Append(&head, sizeof head);
  Append(&n, sizeof n);
  if (count > 0) Append(data, elementSize * count);
  bytes_.append((8 - bytes_.size() % 8) % 8, '\0');
}

bool CTableReader::Fail(const std::string& message) {
  if (error_.empty()) error_ = message;
  return false;
}

bool CTableReader::GetUint64(std::uint64_t* value, const char* what) {
  if (failed()) return false;
  if (bytes_.size() - at_ < sizeof *value) {
    return Fail(std::string("truncated at ") + what);
  }
  std::memcpy(value, bytes_.data() + at_, sizeof *value);
  at_ += sizeof *value;
  return true;
}

bool CTableReader::GetArrayBytes(std::size_t elementSize, const char* what,
                                 std::string_view* span) {
  std::uint64_t head = 0, count = 0;
  if (!GetUint64(&head, what) || !GetUint64(&count, what)) return false;
  if (head != elementSize) {
    return Fail(std::string(what) + ": elements of " + std::to_string(head) +
                " bytes, " + std::to_string(elementSize) + " expected");
  }
  const std::size_t left = bytes_.size() - at_;
  if (count > left / elementSize) {
    return Fail(std::string("truncated in ") + what + ": " +
                std::to_string(count) + " elements, more than the file holds");
  }
  const std::size_t size = static_cast<std::size_t>(count) * elementSize;
  const std::size_t padded = size + (8 - size % 8) % 8;
  if (padded > left) return Fail(std::string("truncated in ") + what);
  *span = bytes_.substr(at_, size);
  at_ += padded;
  return true;
}

bool CTableReader::GetText(std::string* text, const char* what) {
  std::string_view span;
  if (!GetArrayBytes(1, what, &span)) return false;
  text->assign(span);
  return true;
}

}  // namespace veldra
