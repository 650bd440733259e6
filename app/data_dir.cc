#include "app/data_dir.h"

#include <cstdlib>

#include "app/file_io.h"

#ifndef VELDRA_SOURCE_DATA_DIR
#define VELDRA_SOURCE_DATA_DIR "data"
#endif

namespace veldra {

DataDirChoice ResolveDataDir(const std::string& flag) {
  if (!flag.empty()) return {flag, "given with --data"};
  const char* env = std::getenv("VELDRA_DATA");
  if (env != nullptr && env[0] != '\0') return {env, "from $VELDRA_DATA"};
  if (IsRegularFile("data/coreDict.dct")) {
    return {"data", "found below the current directory"};
  }
  return {VELDRA_SOURCE_DATA_DIR, "built with the program"};
}

DataDirChoice ResolveStartDirData(const std::string& startDir) {
  std::string own = startDir;
  if (own.empty() || own.back() != '/') own += '/';
  own += "data";
  if (IsRegularFile(own + "/coreDict.dct")) {
    return {own, "found below the start directory"};
  }
  return ResolveDataDir("");
}

}  // namespace veldra
