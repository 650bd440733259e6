/*
 * Picks the folder that holds coreDict.dct by trying candidates in a fixed order, and returns the
 * chosen one with a phrase saying which rule chose it. The start directory lookup tries its own
 * candidate first and then goes through the same chain without a flag.
 */
#include "app/data_dir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/file_io.h"

namespace veldra {

DataDirChoice ResolveDataDir(const std::string& flag) {
  return ResolveDataDir(flag, InstalledDataDir());
}

DataDirChoice ResolveDataDir(const std::string& flag,
                             const std::string& installedDir) {
  // The flag and the variable are taken without looking for coreDict.dct, so a wrong folder named
  // there is returned rather than passed over.
  if (!flag.empty()) return {flag, "given with --data"};
  const char* env = std::getenv("VELDRA_DATA");
  if (env != nullptr && env[0] != '\0') return {env, "from $VELDRA_DATA"};
  if (IsRegularFile("data/coreDict.dct")) {
    return {"data", "found below the current directory"};
  }
  if (installedDir.empty()) return {"data", "the default"};
  if (IsRegularFile(installedDir + "/coreDict.dct")) {
    return {installedDir, "the program's own"};
  }
  return {installedDir, "the program's own, missing"};
}

std::string InstalledDataDir() {
  std::error_code ec;
  const std::filesystem::path exe =
      std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::string();
  // From /opt/v/bin/veldra the two parent_path calls give /opt/v.
  return (exe.parent_path().parent_path() / "share" / "veldra")
      .lexically_normal()
      .string();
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
