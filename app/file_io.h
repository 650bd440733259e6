// Crash-safe writing for the batch run (files are read whole with
// ReadFileBytes, engine/lexicon/file_bytes.h). An output is
// written to "<path>.part" beside its final place and renamed over it only
// when complete, so a run that is killed leaves either the old file or the
// new one, never a half-written one (a stale ".part" file at most, which
// the next run of the same output replaces; none when SIGINT, SIGTERM or
// SIGHUP ends a program that installed app/temp_file_cleanup.h). A name too
// long to take the suffix gets a shortened temporary name of its own.
//
// Thread-safety: stateless functions; safe on any thread.
#ifndef VELDRA_APP_FILE_IO_H_
#define VELDRA_APP_FILE_IO_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace veldra {

// Writes `data` to `path` through a temporary file and a rename.
bool WriteFileReplacing(const std::string& path, std::string_view data,
                        std::string* error);

// A file being written through a temporary file: Open, Append any number of
// times, then Commit renames it into place. Destroyed without a successful
// Commit, it removes the temporary file and leaves `path` untouched.
class CReplacingFile {
 public:
  CReplacingFile() = default;
  ~CReplacingFile();
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;

  bool Open(const std::string& path, std::string* error);
  bool is_open() const { return file_ != nullptr; }
  // Write errors are remembered and reported by Commit.
  void Append(std::string_view data);
  bool Commit(std::string* error);
  void Abandon();

 private:
  std::string path_;
  std::string tempPath_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  int writeErrno_ = 0;
  int cleanupSlot_ = -1;  // app/temp_file_cleanup.h
};

// Creates the directory `path` unless it is one already. False with *error
// naming it and the cause when it cannot be created or something that is
// not a directory stands in its place.
bool MakeDirectory(const std::string& path, std::string* error);

bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);

}  // namespace veldra

#endif  // VELDRA_APP_FILE_IO_H_
