// A fresh temporary directory for one test, removed with everything in it
// when the object goes. Each test owns its own; not shared across threads.
#ifndef VELDRA_TESTS_COMMON_TEMP_DIR_H_
#define VELDRA_TESTS_COMMON_TEMP_DIR_H_

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace veldra::test {

class TempDir {
 public:
  TempDir() {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "veldra-XXXXXX").string();
    if (ec) pattern = "/tmp/veldra-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the directory.
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes `bytes` to `name` and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string file = File(name);
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  // Creates the sub-directory `name` and returns its path.
  std::string Sub(const std::string& name) const {
    std::string dir = File(name);
    std::filesystem::create_directories(dir);
    return dir;
  }

 private:
  std::string path_;
};

}  // namespace veldra::test

#endif  // VELDRA_TESTS_COMMON_TEMP_DIR_H_
