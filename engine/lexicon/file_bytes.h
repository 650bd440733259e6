// Reading a whole file into memory (data files, documents, user
// dictionaries, corpora: every reader of the project), and little-endian
// integers for the .dct and .ctx formats. Stateless helpers; thread-safe.
#ifndef VELDRA_ENGINE_LEXICON_FILE_BYTES_H_
#define VELDRA_ENGINE_LEXICON_FILE_BYTES_H_

#include <cstdint>
#include <cstdio>
#include <string>

namespace veldra {

// Reads the whole file at `path` into *bytes: the one way a file is read
// whole, from the data loaders up to the command line. False, with *bytes
// empty and *error "PATH: CAUSE", when the file cannot be opened ("cannot
// open: " and the system's reason), is a directory ("is a directory") or a
// read fails ("cannot read: " and the reason).
bool ReadFileBytes(const std::string& path, std::string* bytes,
                   std::string* error);

// ReadFileBytes for a data file that may be absent: a path that names no
// file (no such entry, or a component that is no directory) is no error
// (true, *bytes empty, *missing set); anything else is as ReadFileBytes
// (*missing cleared).
bool ReadOptionalFileBytes(const std::string& path, std::string* bytes,
                           bool* missing, std::string* error);

// Reads everything left in `stream` into *bytes; the stream stays open. The
// errors are those of ReadFileBytes without the file name, for a caller
// that names the stream itself.
bool ReadStreamBytes(std::FILE* stream, std::string* bytes,
                     std::string* error);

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
