// Whole-file reads and writes for tests that build data files on disk.
// A missing file reads as empty; a write that fails leaves no file, which
// the loader under test then reports. Stateless; thread-safe.
#ifndef VELDRA_TESTS_COMMON_FILE_CONTENTS_H_
#define VELDRA_TESTS_COMMON_FILE_CONTENTS_H_

#include <cstdio>
#include <string>

namespace veldra::test {

inline std::string ReadAll(const std::string& path) {
  std::string content;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
      content.append(buffer, n);
    }
    std::fclose(f);
  }
  return content;
}

inline void WriteAll(const std::string& path, const std::string& content) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
}

}  // namespace veldra::test

#endif  // VELDRA_TESTS_COMMON_FILE_CONTENTS_H_
