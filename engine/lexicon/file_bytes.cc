#include "engine/lexicon/file_bytes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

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
      bytes->resize(std::fread(bytes->data(), 1, bytes->size(), stream));
    }
  }
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), stream)) > 0) {
    bytes->append(buffer, n);
  }
  if (std::ferror(stream) != 0) {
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

bool WriteWholeFile(const std::string& path, const std::string& bytes,
                    std::string* error) {
  std::FILE* stream = std::fopen(path.c_str(), "wb");
  if (stream == nullptr) {
    SetError(error, path + ": cannot create: " + std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  int savedErrno = errno;
  if (std::fclose(stream) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    SetError(error, path + ": write error: " + std::strerror(savedErrno));
    return false;
  }
  return true;
}

}  // namespace veldra
