/*
 * Writes output through a temporary sibling file, and offers a few directory and file-type checks.
 * Open registers and creates the temporary file, Append fills it and remembers the first failure,
 * and Commit either renames it into place or removes it. A non-null file_ means that a temporary
 * file is pending, which is what Abandon and the destructor go by.
 */
#include "app/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/temp_file_cleanup.h"

namespace veldra {

namespace {

std::string Describe(const std::string& what, const std::string& path,
                     int err) {
  return what + " " + path + ": " + std::strerror(err);
}

// The temporary file of `path`: "<name>.part" beside it. A name too long
// to take the suffix keeps its first bytes and gets a hash of the whole
// name instead, so the temporary name is always legal and always the same
// for the same path (a rerun replaces what a killed run left).
std::string TempPathFor(const std::string& path) {
  constexpr char kSuffix[] = ".part";
  constexpr size_t kSuffixLength = sizeof(kSuffix) - 1;
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t nameLength = path.size() - nameStart;
  // With a NAME_MAX of 255, a name of 250 bytes still takes the suffix; one of 251 goes on to the
  // hash.
  if (nameLength + kSuffixLength <= NAME_MAX) return path + kSuffix;
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (size_t i = nameStart; i < path.size(); ++i) {
    hash = (hash ^ static_cast<uint8_t>(path[i])) * 1099511628211ull;
  }
  // Room for "~", 16 hex digits and the terminating null.
  char tail[18];
  std::snprintf(tail, sizeof(tail), "~%016llx",
                static_cast<unsigned long long>(hash));
  // For a NAME_MAX of 255 this keeps 233 bytes: 233 + 17 + 5 fills the limit exactly.
  const size_t keep = NAME_MAX - kSuffixLength - (sizeof(tail) - 1);
  return path.substr(0, nameStart + keep) + tail + kSuffix;
}

}  // namespace

CReplacingFile::~CReplacingFile() { Abandon(); }

bool CReplacingFile::Open(const std::string& path, std::string* error) {
  // Reopening discards a file that was not committed, so its slot is not lost.
  Abandon();
  path_ = path;
  tempPath_ = TempPathFor(path);
  // Registered before it exists, so that no moment passes in which a
  // signal could leave it behind.
  cleanupSlot_ = RegisterTempFile(tempPath_);
  file_ = std::fopen(tempPath_.c_str(), "wb");
  if (file_ == nullptr) {
    // Saved first, since the calls below may change errno.
    const int err = errno;
    UnregisterTempFile(cleanupSlot_);
    cleanupSlot_ = -1;
    *error = Describe("cannot create", tempPath_, err);
    return false;
  }
  failed_ = false;
  writeErrno_ = 0;
  return true;
}

void CReplacingFile::Append(std::string_view data) {
  if (file_ == nullptr || failed_ || data.empty()) return;
  if (std::fwrite(data.data(), 1, data.size(), file_) != data.size()) {
    failed_ = true;
    writeErrno_ = errno;
  }
}

bool CReplacingFile::Commit(std::string* error) {
  if (file_ == nullptr) {
    *error = "cannot write " + path_ + ": not open";
    return false;
  }
  // Buffered data may meet a full disk only here. An earlier failure keeps its own errno, as it is
  // the cause to report.
  if (std::fflush(file_) != 0 && !failed_) {
    failed_ = true;
    writeErrno_ = errno;
  }
  if (std::fclose(file_) != 0 && !failed_) {
    failed_ = true;
    writeErrno_ = errno;
  }
  // fclose ends the stream even when it fails, so the pointer must not be used again.
  file_ = nullptr;
  bool committed = false;
  if (failed_) {
    *error = Describe("cannot write", tempPath_, writeErrno_);
    unlink(tempPath_.c_str());
  } else if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
    *error = "cannot rename " + tempPath_ + " to " + path_ + ": " +
             std::strerror(errno);
    unlink(tempPath_.c_str());
  } else {
    committed = true;
  }
  // Released only after the rename or unlink, so a signal before that still finds the path
  // registered.
  UnregisterTempFile(cleanupSlot_);
  cleanupSlot_ = -1;
  return committed;
}

void CReplacingFile::Abandon() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  unlink(tempPath_.c_str());
  UnregisterTempFile(cleanupSlot_);
  cleanupSlot_ = -1;
}

bool WriteFileReplacing(const std::string& path, std::string_view data,
                        std::string* error) {
  CReplacingFile file;
  if (!file.Open(path, error)) return false;
  file.Append(data);
  return file.Commit(error);
}

bool MakeDirectory(const std::string& path, std::string* error) {
  // "out//" becomes "out", while "/" stays as it is. Missing parent folders are not created.
  std::string bare = path;
  while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
  if (mkdir(bare.c_str(), 0777) == 0) return true;
  // Kept because the stat below can overwrite it.
  const int err = errno;
  struct stat st;
  if (stat(bare.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    *error = "cannot create folder " + bare + ": a file of that name is in "
             "the way";
    return false;
  }
  *error = Describe("cannot create folder", bare, err);
  return false;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace veldra
