/*
 * Moves whole files between disk and memory, reporting failures as text that includes the system's
 * reason. Reading into a string goes through ReadStreamBytes, which is also the fallback of
 * CFileBytes when a file cannot be mapped. CFileBytes holds either a mapping or a string, and its
 * data pointer and size describe whichever is in use, so both must change together with it.
 * Writing goes through a temporary file that is removed again if a later step fails.
 */
#include "engine/lexicon/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace veldra {

namespace {

void SetError(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

}  // namespace

bool ReadStreamBytes(std::FILE* stream, std::string* bytes,
                     std::string* error) {
  bytes->clear();
  if (stream == nullptr) {
    SetError(error, "no file to read");
    return false;
  }
  struct stat info;
  if (fstat(fileno(stream), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      SetError(error, "is a directory");
      return false;
    }
    // The size is only a hint: the file is read straight into the string
    // up to it, and the loop below reads whatever more is really there.
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
      bytes->resize(static_cast<std::size_t>(info.st_size));
      // Trims the string to what was really read: if the size says 100 bytes and 60 arrive, 60
      // remain. A stream already read partway also gives fewer than its file's size.
      bytes->resize(std::fread(bytes->data(), 1, bytes->size(), stream));
    }
  }
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), stream)) > 0) {
    bytes->append(buffer, n);
  }
  if (std::ferror(stream) != 0) {
    // Saved first, because later library calls may overwrite errno.
    const int savedErrno = errno;
    bytes->clear();
    SetError(error, std::string("cannot read: ") + std::strerror(savedErrno));
    return false;
  }
  return true;
}

namespace {

// ReadFileBytes; with `missing` non-null, a path that names no file (no
// such entry, or a component that is no directory) is no error.
bool ReadWhole(const std::string& path, std::string* bytes, bool* missing,
               std::string* error) {
  bytes->clear();
  if (missing != nullptr) *missing = false;
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) {
    const int openErrno = errno;
    if (missing != nullptr && (openErrno == ENOENT || openErrno == ENOTDIR)) {
      *missing = true;
      return true;
    }
    SetError(error, path + ": cannot open: " + std::strerror(openErrno));
    return false;
  }
  std::string cause;
  const bool read = ReadStreamBytes(stream, bytes, &cause);
  std::fclose(stream);
  if (!read) SetError(error, path + ": " + cause);
  return read;
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::string* bytes,
                   std::string* error) {
  return ReadWhole(path, bytes, nullptr, error);
}

bool ReadOptionalFileBytes(const std::string& path, std::string* bytes,
                           bool* missing, std::string* error) {
  return ReadWhole(path, bytes, missing, error);
}

CFileBytes::~CFileBytes() { Release(); }

// The member initialisers run before the body, so the Release inside the assignment finds nothing
// to unmap.
CFileBytes::CFileBytes(CFileBytes&& other) noexcept { *this = std::move(other); }

CFileBytes& CFileBytes::operator=(CFileBytes&& other) noexcept {
  if (this != &other) {
    Release();
    mapping_ = std::exchange(other.mapping_, nullptr);
    size_ = std::exchange(other.size_, 0);
    copy_ = std::move(other.copy_);
    other.copy_.clear();
    // The pointer is derived anew, not taken from the other object: a short string keeps its
    // characters inside the string object, so its old address would point into the source.
    data_ = mapping_ != nullptr ? static_cast<const char*>(mapping_)
                                : copy_.data();
    other.data_ = nullptr;
  }
  return *this;
}

void CFileBytes::Release() {
  // Unmapping needs the size, so it must come before size_ is reset.
  if (mapping_ != nullptr) munmap(mapping_, size_);
  mapping_ = nullptr;
  copy_.clear();
  data_ = nullptr;
  size_ = 0;
}

bool CFileBytes::Read(const std::string& path, std::string* error) {
  return ReadFile(path, nullptr, error);
}

bool CFileBytes::ReadOptional(const std::string& path, bool* missing,
                              std::string* error) {
  return ReadFile(path, missing, error);
}

bool CFileBytes::ReadFile(const std::string& path, bool* missing,
                          std::string* error) {
  // Drops the previous contents first, so a missing file or a failure leaves an empty view, not
  // the old bytes.
  Release();
  if (missing != nullptr) *missing = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int openErrno = errno;
    if (missing != nullptr && (openErrno == ENOENT || openErrno == ENOTDIR)) {
      *missing = true;
      return true;
    }
    SetError(error, path + ": cannot open: " + std::strerror(openErrno));
    return false;
  }
  struct stat info;
  // Empty files take the stream path, since mmap refuses a length of zero.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    void* mapping =
        mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapping != MAP_FAILED) {
      // A mapping outlives its descriptor, so the file need not stay open.
      close(fd);
      mapping_ = mapping;
      data_ = static_cast<const char*>(mapping);
      size_ = size;
      return true;
    }
  }
  // Not mapped: read as any stream, with its errors (a directory too).
  std::FILE* stream = fdopen(fd, "rb");
  if (stream == nullptr) {
    const int savedErrno = errno;
    // The stream takes over the descriptor only when fdopen succeeds; here it must still be closed
    // by hand, while below fclose closes both.
    close(fd);
    SetError(error, path + ": cannot open: " + std::strerror(savedErrno));
    return false;
  }
  std::string cause;
  const bool read = ReadStreamBytes(stream, &copy_, &cause);
  std::fclose(stream);
  if (!read) {
    SetError(error, path + ": " + cause);
    return false;
  }
  data_ = copy_.data();
  size_ = copy_.size();
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes,
                    std::string* error) {
  // The temporary file lies in the target's directory because rename cannot cross file systems.
  // The process id keeps two processes writing the same path from sharing one temporary file.
  const std::string temporary = path + ".tmp" + std::to_string(getpid());
  std::FILE* stream = std::fopen(temporary.c_str(), "wb");
  if (stream == nullptr) {
    SetError(error, path + ": cannot create: " + std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  // Kept before fclose, which may change errno; the first error is the one reported.
  int savedErrno = errno;
  // Buffered bytes may reach the system only here, so a full disk can show up at the close even
  // though fwrite reported success.
  if (std::fclose(stream) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    std::remove(temporary.c_str());
    SetError(error, path + ": write error: " + std::strerror(savedErrno));
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    savedErrno = errno;
    std::remove(temporary.c_str());
    SetError(error, path + ": cannot replace: " + std::strerror(savedErrno));
    return false;
  }
  return true;
}

}  // namespace veldra
