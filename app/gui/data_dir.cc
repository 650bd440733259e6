/*
 * Picks the data folder from three candidates in order, testing only the first on disk.
 */
#include "app/gui/data_dir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef VELDRA_SOURCE_DATA_DIR
#define VELDRA_SOURCE_DATA_DIR "data"
#endif

namespace veldra {

std::string FindDataDir(const std::string& startDir) {
  std::string own = startDir;
  if (own.empty() || own.back() != '/') own += '/';
  own += "data";
  // With an error code the check does not throw; a failed lookup counts as absent.
  std::error_code ec;
  if (std::filesystem::is_regular_file(own + "/coreDict.dct", ec)) return own;
  if (const char* env = std::getenv("VELDRA_DATA"); env != nullptr && *env) {
    return env;
  }
  return VELDRA_SOURCE_DATA_DIR;
}

}  // namespace veldra
