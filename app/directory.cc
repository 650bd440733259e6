/*
 * Reads one directory, keeps the names that match the pattern and are of the wanted kind, and
 * sorts them. Matching names of another kind are put into words for a caller that asks for them.
 * Counting documents runs the same listing and takes its size, so both follow the same rules.
 */
#include "app/directory.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace veldra {

namespace {

// What an entry that is no regular file is, for the message passing it over.
std::string DescribeEntry(const std::string& path, int statErrno,
                          const struct stat* st) {
  if (st == nullptr) {
    struct stat link;
    // stat follows links and fails with ENOENT on one whose target is gone. lstat looks at the
    // link itself, which tells this case from an entry that has vanished meanwhile.
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
        statErrno == ENOENT) {
      return "a link to nothing";
    }
    return std::string("cannot be read (") + std::strerror(statErrno) + ")";
  }
  struct Kind {
    mode_t type;
    const char* what;
  };
  static constexpr Kind kKinds[] = {
      {S_IFDIR, "a folder"},          {S_IFIFO, "a FIFO"},
      {S_IFSOCK, "a socket"},         {S_IFCHR, "a character device"},
      {S_IFBLK, "a block device"},
  };
  for (const Kind& k : kKinds) {
    // The file type is one value within the S_IFMT bits, not a flag for each kind, so it is masked
    // out and compared whole.
    if ((st->st_mode & S_IFMT) == k.type) return k.what;
  }
  return "not a regular file";
}

}  // namespace

bool ListEntries(const std::string& dir, EntryKind kind,
                 const std::string& pattern, std::vector<std::string>* names,
                 std::string* error, std::vector<std::string>* passedOver) {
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
    // FNM_PERIOD is not given, so a leading dot is nothing special and "*.txt" also matches
    // ".a.txt".
    if (fnmatch(pattern.c_str(), name, FNM_CASEFOLD) != 0) continue;
    // Links are followed. Only regular files count as documents: a fifo or
    // a device matching "*.txt" would block or never end.
    struct stat st;
    const bool found = stat((base + name).c_str(), &st) == 0;
    // Saved at once, because the string building and the lstat that follow may overwrite errno.
    const int statErrno = found ? 0 : errno;
    const bool wanted = found && (kind == EntryKind::Directory
                                      ? S_ISDIR(st.st_mode)
                                      : S_ISREG(st.st_mode));
    if (wanted) {
      names->emplace_back(name);
    } else if (passedOver != nullptr) {
      passedOver->push_back(base + name + ": " +
                            DescribeEntry(base + name, statErrno,
                                          found ? &st : nullptr));
    }
  }
  closedir(d);
  // std::string compares bytes as unsigned values.
  std::sort(names->begin(), names->end());
  // The list is not cleared at the start, so lines the caller already had there are sorted in with
  // the new ones.
  if (passedOver != nullptr) {
    std::sort(passedOver->begin(), passedOver->end());
  }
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
  // Only the last dot counts: "a.b.txt" gives "a.b", and ".txt" gives an empty title.
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace veldra
