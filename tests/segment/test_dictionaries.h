// Helpers for the segmentation tests: small dictionaries written with
// WriteDictionary into a directory of the test's own and loaded back.
#ifndef VELDRA_TESTS_SEGMENT_TEST_DICTIONARIES_H_
#define VELDRA_TESTS_SEGMENT_TEST_DICTIONARIES_H_

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/dictionary_writer.h"
#include "gtest/gtest.h"

namespace veldra {

// A directory of its own for one test, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    const testing::TestInfo* info =
        testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::path(testing::TempDir()) /
            ("veldra_segment_" + std::string(info->test_suite_name()) + "_" +
             info->name() + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const {
    return (path_ / name).string();
  }

 private:
  std::filesystem::path path_;
};

// Writes `words` as a .dct file and loads it into `dictionary`.
inline void LoadWords(const std::vector<WordRecord>& words,
                      const std::string& path, CDictionary* dictionary) {
  std::string error;
  ASSERT_TRUE(WriteDictionary(words, path, &error)) << error;
  ASSERT_TRUE(dictionary->Load(path, &error)) << error;
}

}  // namespace veldra

#endif  // VELDRA_TESTS_SEGMENT_TEST_DICTIONARIES_H_
