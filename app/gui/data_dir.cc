#include "app/gui/data_dir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace veldra {

namespace {

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

}  // namespace

std::string FindDataDir(const std::string& startDir) {
  std::string own = startDir;
  if (own.empty() || own.back() != '/') own += '/';
  own += "data";
  if (IsDirectory(own)) return own;
  if (const char* env = std::getenv("VELDRA_DATA"); env != nullptr && *env) {
    if (IsDirectory(env)) return env;
  }
#ifdef VELDRA_SOURCE_DATA_DIR
  if (IsDirectory(VELDRA_SOURCE_DATA_DIR)) return VELDRA_SOURCE_DATA_DIR;
#endif
  return own;
}

}  // namespace veldra
