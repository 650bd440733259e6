// Fuzz target: NextChunk over a whole zero-terminated text, with the chunk
// size the first byte picks (2 to 257 bytes, or the full buffer). Checked:
// every call moves on until the end, a chunk fits its buffer, is made of one
// mode's bytes (ASCII letters, digits and control bytes, or double-byte
// characters) and comes from the text it was cut from, in order.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/chunker.h"
#include "fuzz/fuzz_check.h"

using veldra::fuzz::Check;

namespace {

bool IsSubsequence(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (char c : part) {
    at = whole.find(c, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int maxLength = data[0] == 0xFF ? veldra::kMaxChunkLength : 2 + data[0];
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t length = strnlen(text.c_str(), text.size());
  text.resize(length);
  std::vector<char> chunk(maxLength + 1);
  std::size_t pos = 0;
  while (text[pos] != '\0') {
    std::size_t next = pos;
    const int n = veldra::NextChunk(pos, text.c_str(), &next, chunk.data(),
                                    maxLength);
    const char* got = chunk.data();
    Check(next > pos && next <= length, "a chunk moves on within the text");
    Check(n >= 0 && n <= maxLength, "a chunk fits its buffer");
    Check(got[n] == '\0', "a chunk is zero-terminated");
    const std::string_view piece(got, n);
    Check(IsSubsequence(piece, std::string_view(text).substr(pos, next - pos)),
          "a chunk comes from its stretch of the text, in order");
    if (n > 0) {
      const bool chinese = static_cast<uint8_t>(piece[0]) >= 0x80;
      for (std::size_t i = 0; i < piece.size(); ++i) {
        const auto b = static_cast<uint8_t>(piece[i]);
        if (chinese) {
          Check(i % 2 == 1 || b >= 0x80, "a Chinese chunk holds whole pairs");
        } else {
          Check(b < 0x80 && b != ' ' && b != '\n' && b != '\r',
                "an ASCII chunk holds no white space or double-byte text");
        }
      }
      Check(!chinese || n % 2 == 0, "a Chinese chunk holds whole pairs");
    }
    pos = next;
  }
  return 0;
}
