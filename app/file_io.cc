#include "app/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veldra {

namespace {

std::string Describe(const std::string& what, const std::string& path,
                     int err) {
  return what + " " + path + ": " + std::strerror(err);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string* content,
                   std::string* error) {
  content->clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *error = Describe("cannot open", path, errno);
    return false;
  }
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    content->reserve(static_cast<size_t>(st.st_size));
  }
  char buffer[1 << 16];
  for (;;) {
    const size_t n = std::fread(buffer, 1, sizeof(buffer), f);
    content->append(buffer, n);
    if (n < sizeof(buffer)) break;
  }
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (failed) {
    *error = Describe("cannot read", path, err);
    content->clear();
    return false;
  }
  return true;
}

CReplacingFile::~CReplacingFile() { Abandon(); }

bool CReplacingFile::Open(const std::string& path, std::string* error) {
  Abandon();
  path_ = path;
  tempPath_ = path + ".part";
  file_ = std::fopen(tempPath_.c_str(), "wb");
  if (file_ == nullptr) {
    *error = Describe("cannot create", tempPath_, errno);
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
  if (std::fflush(file_) != 0 && !failed_) {
    failed_ = true;
    writeErrno_ = errno;
  }
  if (std::fclose(file_) != 0 && !failed_) {
    failed_ = true;
    writeErrno_ = errno;
  }
  file_ = nullptr;
  if (failed_) {
    *error = Describe("cannot write", tempPath_, writeErrno_);
    unlink(tempPath_.c_str());
    return false;
  }
  if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
    *error = "cannot rename " + tempPath_ + " to " + path_ + ": " +
             std::strerror(errno);
    unlink(tempPath_.c_str());
    return false;
  }
  return true;
}

void CReplacingFile::Abandon() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  unlink(tempPath_.c_str());
}

bool WriteFileReplacing(const std::string& path, std::string_view data,
                        std::string* error) {
  CReplacingFile file;
  if (!file.Open(path, error)) return false;
  file.Append(data);
  return file.Commit(error);
}

void MakeDirectory(const std::string& path) { mkdir(path.c_str(), 0777); }

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace veldra
