#include "engine/lexicon/split_words.h"

#include <cerrno>
#include <charconv>

#include "engine/lexicon/file_bytes.h"

namespace veldra {

namespace {

// The next field of `line` from `*at`, fields separated by spaces.
std::string_view NextField(std::string_view line, std::size_t* at) {
  while (*at < line.size() && line[*at] == ' ') ++*at;
  const std::size_t start = *at;
  while (*at < line.size() && line[*at] != ' ') ++*at;
  return line.substr(start, *at - start);
}

bool ParseCount(std::string_view field, int* out) {
  if (field.empty()) return false;
  const auto [end, ec] =
      std::from_chars(field.data(), field.data() + field.size(), *out);
  return ec == std::errc() && end == field.data() + field.size() && *out >= 0;
}

}  // namespace

bool CSplitWords::Load(const std::string& path, std::string* error) {
  Clear();
  CFileBytes file;
  bool missing = false;
  if (!file.ReadOptional(path, &missing, error)) return false;
  const std::string_view bytes = file.bytes();
  if (missing) {
    missingFile_ = path;
    return true;
  }
  std::string_view rest(bytes);
  int lineNumber = 0;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    std::size_t at = 0;
    const std::string_view word = NextField(line, &at);
    SplitCounts counts;
    const bool ok = ParseCount(NextField(line, &at), &counts.split) &&
                    ParseCount(NextField(line, &at), &counts.whole) &&
                    NextField(line, &at).empty();
    if (!ok) {
      if (error != nullptr) {
        *error = path + ":" + std::to_string(lineNumber) +
                 ": not \"WORD SPLIT WHOLE\"";
      }
      Clear();
      return false;
    }
    words_[std::string(word)] = counts;
  }
  return true;
}

void CSplitWords::Clear() {
  words_.clear();
  missingFile_.clear();
}

const SplitCounts* CSplitWords::Find(std::string_view word) const {
  auto it = words_.find(word);
  return it == words_.end() ? nullptr : &it->second;
}

}  // namespace veldra
