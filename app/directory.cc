#include "app/directory.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace veldra {

bool ListEntries(const std::string& dir, EntryKind kind,
                 const std::string& pattern, std::vector<std::string>* names,
                 std::string* error) {
  names->clear();
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    *error = "cannot read directory " + dir + ": " + std::strerror(errno);
    return false;
  }
  std::string base = dir;
  if (!base.empty() && base.back() != '/') base += '/';
  while (const dirent* entry = readdir(d)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (fnmatch(pattern.c_str(), name, FNM_CASEFOLD) != 0) continue;
    // Links are followed. Only regular files count as documents: a fifo or
    // a device matching "*.txt" would block or never end.
    struct stat st;
    if (stat((base + name).c_str(), &st) != 0) continue;
    const bool wanted = kind == EntryKind::Directory ? S_ISDIR(st.st_mode)
                                                     : S_ISREG(st.st_mode);
    if (wanted) names->emplace_back(name);
  }
  closedir(d);
  // std::string compares bytes as unsigned values.
  std::sort(names->begin(), names->end());
  return true;
}

int CountDocuments(const std::string& dir, const std::string& pattern) {
  std::vector<std::string> names;
  std::string error;
  if (!ListEntries(dir, EntryKind::Document, pattern, &names, &error)) {
    return 0;
  }
  return static_cast<int>(names.size());
}

std::string FileTitle(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace veldra
