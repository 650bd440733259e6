// Helpers shared by the fuzz targets: a property check that stops the run
// with a message, and an in-memory file for loaders that take a path or a
// stream. Each fuzz target runs on one thread; nothing here is shared.
#ifndef VELDRA_FUZZ_FUZZ_CHECK_H_
#define VELDRA_FUZZ_FUZZ_CHECK_H_

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace veldra::fuzz {

// Stops the run (libFuzzer saves the input) when a property does not hold.
inline void Check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property violated: %s\n", property);
  std::abort();
}

// The same, first printing two texts (in hex) that should have agreed.
inline void CheckSame(std::string_view got, std::string_view expected,
                      const char* property) {
  if (got == expected) return;
  for (std::string_view text : {got, expected}) {
    std::fprintf(stderr, "%s:", text == got ? "got     " : "expected");
    for (char c : text) std::fprintf(stderr, " %02X", c & 0xFF);
    std::fprintf(stderr, "\n");
  }
  Check(false, property);
}

// A file that lives in memory only (memfd), reachable by a path, so that
// loaders that open files by name read the fuzzer's bytes. Closed on
// destruction.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes)
      : fd_(memfd_create("veldra-fuzz", 0)) {
    Check(fd_ >= 0, "memfd_create works");
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      const ssize_t n = write(fd_, at, left);
      Check(n > 0, "writing the in-memory file works");
      at += n;
      left -= static_cast<std::size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

// A path in a scratch folder of this process for files a writer creates
// (removed when the process ends normally). One folder per process, made on
// first use.
inline std::string ScratchPath(const std::string& name) {
  struct Folder {
    std::filesystem::path path;
    Folder() {
      std::string pattern =
          (std::filesystem::temp_directory_path() / "veldra-fuzz-XXXXXX")
              .string();
      Check(mkdtemp(pattern.data()) != nullptr, "mkdtemp works");
      path = pattern;
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return (folder.path / name).string();
}

}  // namespace veldra::fuzz

#endif  // VELDRA_FUZZ_FUZZ_CHECK_H_
