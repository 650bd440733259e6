/*
 * Finds, reports and removes output files that are not in the set of paths a run has written.
 * FindStaleOutputs searches the output folder and one level of subfolders, and its sorted list
 * serves both the warning and the removal. Paths are compared as plain strings, so outputRoot must
 * end in a slash and the written set must spell its paths the same way.
 */
#include "app/stale_outputs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace veldra {

namespace {

constexpr std::string_view kOutputSuffix = "_cla.txt";
constexpr std::string_view kSummarySuffix = ".txt";
constexpr size_t kListedPaths = 20;

// The name must be longer than the suffix: "a_cla.txt" matches "_cla.txt", but "_cla.txt" alone
// does not.
bool EndsWith(std::string_view name, std::string_view suffix) {
  return name.size() > suffix.size() &&
         name.substr(name.size() - suffix.size()) == suffix;
}

// The names in `dir`, "." and ".." left out.
std::vector<std::string> EntryNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  // A folder that cannot be opened counts as empty, so nothing in it is reported or removed.
  if (d == nullptr) return names;
  while (const dirent* entry = readdir(d)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(d);
  return names;
}

// The type of `path` itself (links are not followed: a run writes no links).
mode_t EntryType(const std::string& path) {
  struct stat st;
  // The 0 for a failed lstat equals neither S_IFREG nor S_IFDIR, so callers skip the entry.
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Whether the file begins as a class summary does: its count line.
bool BeginsWithCountLine(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char head[24];
  const size_t n = std::fread(head, 1, sizeof(head), file);
  std::fclose(file);
  size_t digits = 0;
  while (digits < n && std::isdigit(static_cast<unsigned char>(head[digits]))) {
    ++digits;
  }
  // For "12\r\n" digits is 2 and the line end sits at indexes 2 and 3. With 24 bytes read, a count
  // of up to 22 digits can match.
  return digits > 0 && digits + 1 < n && head[digits] == '\r' &&
         head[digits + 1] == '\n';
}

}  // namespace

std::vector<std::string> FindStaleOutputs(
    const std::string& outputRoot, const std::set<std::string>& written) {
  std::vector<std::string> stale;
  for (const std::string& name : EntryNames(outputRoot)) {
    const std::string path = outputRoot + name;
    const mode_t type = EntryType(path);
    // The suffix ".txt" is common, so the content decides as well; that test comes last because it
    // opens the file.
    if (type == S_IFREG && EndsWith(name, kSummarySuffix) &&
        written.count(path) == 0 && BeginsWithCountLine(path)) {
      stale.push_back(path);
    } else if (type == S_IFDIR) {
      for (const std::string& inner : EntryNames(path)) {
        const std::string output = path + "/" + inner;
        if (EndsWith(inner, kOutputSuffix) && written.count(output) == 0 &&
            EntryType(output) == S_IFREG) {
          stale.push_back(output);
        }
      }
    }
  }
  // readdir promises no order; sorting makes the list the same for the same files.
  std::sort(stale.begin(), stale.end());
  return stale;
}

std::string StaleOutputsWarning(const std::vector<std::string>& stale) {
  std::string text =
      std::to_string(stale.size()) +
      (stale.size() == 1 ? " output is" : " outputs are") +
      " left from an earlier run, for documents or classes that are gone "
      "(veldra batch --clean removes them):";
  for (size_t i = 0; i < stale.size() && i < kListedPaths; ++i) {
    text += "\n  " + stale[i];
  }
  // With 25 stale paths, 20 are listed and "and 5 more" follows; with exactly 20 this line is left
  // out.
  if (stale.size() > kListedPaths) {
    text += "\n  and " + std::to_string(stale.size() - kListedPaths) +
            " more";
  }
  return text;
}

unsigned RemoveStaleOutputs(const std::vector<std::string>& stale,
                            const std::set<std::string>& keptFolders,
                            std::vector<std::string>* errors) {
  unsigned removed = 0;
  std::set<std::string> emptied;
  for (const std::string& path : stale) {
    if (unlink(path.c_str()) != 0) {
      errors->push_back("cannot remove " + path + ": " +
                        std::strerror(errno));
      // One failure does not end the run: the remaining files are still tried.
      continue;
    }
    ++removed;
    const size_t slash = path.rfind('/');
    // "out/sports/a_cla.txt" yields "out/sports", and a summary "out/sports.txt" yields "out", so
    // keptFolders must name folders without a trailing slash.
    emptied.insert(path.substr(0, slash));
  }
  // A folder that still holds anything stays: rmdir removes empty ones only.
  for (const std::string& folder : emptied) {
    // The result is ignored on purpose: a folder that is not empty is no error, and the returned
    // count covers files only.
    if (keptFolders.count(folder) == 0) rmdir(folder.c_str());
  }
  return removed;
}

}  // namespace veldra
