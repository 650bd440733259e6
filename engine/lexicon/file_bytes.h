// Reading a whole data file into memory, and little-endian integers from it,
// for the .dct and .ctx loaders. Stateless helpers; thread-safe.
#ifndef VELDRA_ENGINE_LEXICON_FILE_BYTES_H_
#define VELDRA_ENGINE_LEXICON_FILE_BYTES_H_

#include <cstdint>
#include <cstdio>
#include <string>

namespace veldra {

// Reads everything left in `stream` into *bytes and closes the stream. A
// directory or a read error gives false and *error says why.
bool ReadWholeStream(std::FILE* stream, std::string* bytes,
                     std::string* error);

// Opens `path` for binary reading; false (and *error naming the file) when it
// cannot be opened or is a directory.
std::FILE* OpenForReading(const std::string& path, std::string* error);

inline std::int32_t LoadInt32(const std::string& bytes, std::size_t offset) {
  const unsigned char* p =
      reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
  std::uint32_t v = static_cast<std::uint32_t>(p[0]) |
                    static_cast<std::uint32_t>(p[1]) << 8 |
                    static_cast<std::uint32_t>(p[2]) << 16 |
                    static_cast<std::uint32_t>(p[3]) << 24;
  return static_cast<std::int32_t>(v);
}

inline void AppendInt32(std::string* bytes, std::int32_t value) {
  std::uint32_t v = static_cast<std::uint32_t>(value);
  char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
               static_cast<char>((v >> 16) & 0xFF),
               static_cast<char>((v >> 24) & 0xFF)};
  bytes->append(b, 4);
}

// Writes `bytes` to `path` ("wb"); false and *error naming the file on
// failure.
bool WriteWholeFile(const std::string& path, const std::string& bytes,
                    std::string* error);

}  // namespace veldra

#endif  // VELDRA_ENGINE_LEXICON_FILE_BYTES_H_
