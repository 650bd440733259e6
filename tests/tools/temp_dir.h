// A temporary directory for one test, removed with everything in it.
#ifndef VELDRA_TESTS_TOOLS_TEMP_DIR_H_
#define VELDRA_TESTS_TOOLS_TEMP_DIR_H_

#include "tests/common/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace veldra {

using TempDir = ::veldra::test::TempDir;

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace veldra

#endif  // VELDRA_TESTS_TOOLS_TEMP_DIR_H_
