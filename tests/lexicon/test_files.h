// Helpers for the lexicon tests: temporary files and little-endian byte
// images of data files written by hand.
#ifndef VELDRA_TESTS_LEXICON_TEST_FILES_H_
#define VELDRA_TESTS_LEXICON_TEST_FILES_H_

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gtest/gtest.h"

namespace veldra {

class Bytes {
 public:
  Bytes& Int(std::int32_t value) {
    std::uint32_t v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) data_ += static_cast<char>((v >> (8 * i)) & 0xFF);
    return *this;
  }
  Bytes& Text(const std::string& text) {
    data_ += text;
    return *this;
  }
  // A .dct entry record: frequency, length, tag, text.
  Bytes& Entry(int frequency, const std::string& stored, int tag) {
    return Int(frequency).Int(static_cast<int>(stored.size())).Int(tag).Text(stored);
  }
  // `n` empty buckets.
  Bytes& Empty(int n) {
    for (int i = 0; i < n; ++i) Int(0);
    return *this;
  }
  const std::string& str() const { return data_; }

 private:
  std::string data_;
};

// A directory of its own for one test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    const testing::TestInfo* info =
        testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::path(testing::TempDir()) /
            ("veldra_" + std::string(info->test_suite_name()) + "_" +
             info->name() + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string file = File(name);
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace veldra

#endif  // VELDRA_TESTS_LEXICON_TEST_FILES_H_
