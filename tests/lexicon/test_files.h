// Helpers for the lexicon tests: temporary files and little-endian byte
// images of data files written by hand.
#ifndef VELDRA_TESTS_LEXICON_TEST_FILES_H_
#define VELDRA_TESTS_LEXICON_TEST_FILES_H_

#include "tests/common/temp_dir.h"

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

using TempDir = ::veldra::test::TempDir;

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace veldra

#endif  // VELDRA_TESTS_LEXICON_TEST_FILES_H_
