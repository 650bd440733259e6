// ReadFileBytes and CFileBytes, the whole-file readers: what they read, and
// the message of every way they can fail, naming the file and the system's
// cause.
#include "engine/lexicon/file_bytes.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/lexicon/test_files.h"

namespace veldra {
namespace {

// The file at `path` through CFileBytes, as ReadFileBytes gives it.
bool ReadMapped(const std::string& path, std::string* bytes,
                std::string* error) {
  CFileBytes file;
  const bool read = file.Read(path, error);
  *bytes = std::string(file.bytes());
  return read;
}

using Reader = bool (*)(const std::string&, std::string*, std::string*);
const Reader kReaders[] = {ReadFileBytes, ReadMapped};

TEST(FileBytesTest, ReadsEveryByte) {
  TempDir dir;
  // Empty, NUL bytes, and more than one read buffer with an odd tail.
  std::string large(3 * 65536 + 7, 'x');
  for (std::size_t i = 0; i < large.size(); i += 1000) large[i] = '\0';
  for (Reader read : kReaders) {
    for (const std::string& content :
         {std::string(), std::string("a\0b\r\n\xFF", 6), large}) {
      const std::string path = dir.Write("f", content);
      std::string bytes = "stale";
      std::string error;
      ASSERT_TRUE(read(path, &bytes, &error)) << error;
      EXPECT_EQ(bytes, content);
    }
  }
}

TEST(FileBytesTest, FailuresNameTheFileAndTheCause) {
  TempDir dir;
  const std::string missing = dir.File("missing.txt");
  const std::string folder = dir.Sub("folder");
  const std::string loop = dir.File("loop");
  std::filesystem::create_symlink("loop", loop);
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {missing, missing + ": cannot open: No such file or directory"},
      {folder, folder + ": is a directory"},
      {loop, loop + ": cannot open: Too many levels of symbolic links"},
      {"", ": cannot open: No such file or directory"},
  };
  for (Reader read : kReaders) {
    for (const Case& c : cases) {
      std::string bytes = "stale";
      std::string error;
      EXPECT_FALSE(read(c.path, &bytes, &error)) << c.path;
      EXPECT_EQ(error, c.message);
      EXPECT_EQ(bytes, "") << c.path;
      // The message is optional.
      EXPECT_FALSE(read(c.path, &bytes, nullptr));
    }
  }
}

// A read that fails after the file opened: address 0 of this process's own
// memory cannot be read.
TEST(FileBytesTest, ReadErrorAfterOpening) {
  const std::string path = "/proc/self/mem";
  if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << path;
  std::string bytes;
  std::string error;
  EXPECT_FALSE(ReadFileBytes(path, &bytes, &error));
  EXPECT_EQ(error.rfind(path + ": cannot read: ", 0), 0u) << error;
  EXPECT_EQ(bytes, "");
}

// A mapped file's bytes move with the object; a file the system reports
// empty but that has bytes (/proc) is read as a stream; a missing file is
// no error to ReadOptional.
TEST(FileBytesTest, MappedBytesMoveAndProcFilesAreRead) {
  TempDir dir;
  const std::string content(10000, 'y');
  CFileBytes file;
  std::string error;
  ASSERT_TRUE(file.Read(dir.Write("f", content), &error)) << error;
  CFileBytes moved(std::move(file));
  EXPECT_EQ(moved.bytes(), content);
  EXPECT_TRUE(file.bytes().empty());  // NOLINT: moved from, left empty
  CFileBytes small;
  ASSERT_TRUE(small.Read(dir.Write("g", "ab"), &error)) << error;
  moved = std::move(small);
  EXPECT_EQ(moved.bytes(), "ab");
  if (access("/proc/self/status", R_OK) == 0) {
    ASSERT_TRUE(moved.Read("/proc/self/status", &error)) << error;
    EXPECT_EQ(moved.bytes().rfind("Name:", 0), 0u);
  }
  bool missing = false;
  EXPECT_TRUE(moved.ReadOptional(dir.File("none"), &missing, &error));
  EXPECT_TRUE(missing);
  EXPECT_TRUE(moved.bytes().empty());
}

// A file is replaced whole: a mapping of the old one keeps the old bytes (a
// loaded model's tables while `veldra train` writes new ones), and nothing
// is left beside it, whether the write succeeds or fails.
TEST(FileBytesTest, WriteReplacesTheFileWhole) {
  TempDir dir;
  const std::string path = dir.Write("tables.bin", std::string(20000, 'o'));
  CFileBytes old;
  std::string error;
  ASSERT_TRUE(old.Read(path, &error)) << error;
  ASSERT_TRUE(WriteWholeFile(path, "new", &error)) << error;
  EXPECT_EQ(old.bytes(), std::string(20000, 'o'));
  std::string now;
  ASSERT_TRUE(ReadFileBytes(path, &now, &error)) << error;
  EXPECT_EQ(now, "new");
  EXPECT_FALSE(WriteWholeFile(dir.File("no/such/file"), "x", &error));
  EXPECT_NE(error.find("no/such/file: cannot create"), std::string::npos)
      << error;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"tables.bin"});
}

// The stream reader leaves its stream open, so standard input or a stream
// the caller owns can go on being used.
TEST(FileBytesTest, StreamStaysOpen) {
  TempDir dir;
  const std::string path = dir.Write("f", "abc");
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  std::string bytes;
  std::string error;
  EXPECT_TRUE(ReadStreamBytes(stream, &bytes, &error)) << error;
  EXPECT_EQ(bytes, "abc");
  std::rewind(stream);
  EXPECT_EQ(std::fgetc(stream), 'a');
  std::fclose(stream);
  std::FILE* folder = std::fopen(dir.path().c_str(), "rb");
  if (folder != nullptr) {
    EXPECT_FALSE(ReadStreamBytes(folder, &bytes, &error));
    EXPECT_EQ(error, "is a directory");
    std::fclose(folder);
  }
}

}  // namespace
}  // namespace veldra
