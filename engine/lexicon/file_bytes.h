// Reading a whole file (data files, documents, user dictionaries, corpora:
// every reader of the project), and little-endian integers for the .dct and
// .ctx formats. Stateless helpers, and CFileBytes, which one thread owns;
// thread-safe.
#ifndef VELDRA_ENGINE_LEXICON_FILE_BYTES_H_
#define VELDRA_ENGINE_LEXICON_FILE_BYTES_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace veldra {

// Reads the whole file at `path` into *bytes: how documents, the user's own
// files and corpora are read (the data loaders map theirs: CFileBytes). False, with *bytes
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

// A whole file's bytes for a loader to parse: mapped read-only from the
// system's file cache when the file is a regular one of some size, else
// (a pipe, a device, a mapping the system refuses) read into memory. A
// mapping costs neither the zero-filled buffer nor the copy of a read:
// loading the data folder's 16 MB that way takes a quarter of the time.
// The bytes stay valid while the object lives; a loader holds one only
// while it parses. A mapped file that another program truncates meanwhile
// would fault: documents and the user's own files, which may be written
// while a batch runs, are read with ReadFileBytes instead.
// Movable, not copyable.
class CFileBytes {
 public:
  CFileBytes() = default;
  ~CFileBytes();
  CFileBytes(CFileBytes&& other) noexcept;
  CFileBytes& operator=(CFileBytes&& other) noexcept;
  CFileBytes(const CFileBytes&) = delete;
  CFileBytes& operator=(const CFileBytes&) = delete;

  // Reads the file at `path`, with the errors of ReadFileBytes.
  bool Read(const std::string& path, std::string* error);
  // As ReadOptionalFileBytes: a file that is not there is no error.
  bool ReadOptional(const std::string& path, bool* missing,
                    std::string* error);

  std::string_view bytes() const { return {data_, size_}; }

 private:
  bool ReadFile(const std::string& path, bool* missing, std::string* error);
  void Release();

  const char* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapping_ = nullptr;  // when mapped: size_ bytes
  std::string copy_;         // when read
};

// Reads everything left in `stream` into *bytes; the stream stays open. The
// errors are those of ReadFileBytes without the file name, for a caller
// that names the stream itself.
bool ReadStreamBytes(std::FILE* stream, std::string* bytes,
                     std::string* error);

inline std::int32_t LoadInt32(std::string_view bytes, std::size_t offset) {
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

// Writes `bytes` to `path`: to a new file beside it, renamed over it once
// complete, so that a reader never sees half a file and a process that has
// the old one mapped (a loaded model's tables) keeps its bytes. False and
// *error naming `path` on failure ("cannot create", "write error", "cannot
// replace"), with no file left behind.
bool WriteWholeFile(const std::string& path, const std::string& bytes,
                    std::string* error);

}  // namespace veldra

#endif  // VELDRA_ENGINE_LEXICON_FILE_BYTES_H_
