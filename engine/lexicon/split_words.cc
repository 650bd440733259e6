/*
 * Loads a text table of words with two counts and answers lookups in it, most cheaply for words
 * that are absent. Loading fills the hash table together with a bitmap of leading byte pairs and
 * the range of word lengths; lookups test the range and the bitmap before hashing. These filters
 * must cover all words in the table, so an insertion has to update them too.
 */
#include "engine/lexicon/split_words.h"

#include <algorithm>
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

// The whole field must be a number: "12a" leaves a rest and fails, and "-3" parses but is refused
// as negative.
bool ParseCount(std::string_view field, int* out) {
  if (field.empty()) return false;
  const auto [end, ec] =
      std::from_chars(field.data(), field.data() + field.size(), *out);
  return ec == std::errc() && end == field.data() + field.size() && *out >= 0;
}

// The first two bytes of `word` as a number (a shorter word's bytes with
// zeros after them).
std::size_t FirstPair(std::string_view word) {
  const std::size_t first =
      word.empty() ? 0 : static_cast<unsigned char>(word[0]);
  const std::size_t second =
      word.size() < 2 ? 0 : static_cast<unsigned char>(word[1]);
  return first << 8 | second;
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
    // The calls advance the same position, so their order is the order of the fields; the last one
    // rejects a fourth field.
    const bool ok = ParseCount(NextField(line, &at), &counts.split) &&
                    ParseCount(NextField(line, &at), &counts.whole) &&
                    NextField(line, &at).empty();
    if (!ok) {
      if (error != nullptr) {
        *error = path + ":" + std::to_string(lineNumber) +
                 ": not \"WORD SPLIT WHOLE\"";
      }
      // Drops the lines already taken, so a failed load leaves an empty table.
      Clear();
      return false;
    }
    // A repeated word keeps the counts of its last line.
    words_[std::string(word)] = counts;
    const std::size_t pair = FirstPair(word);
    // For the bytes D0 C2 the pair is 53442, which is bit 2 of element 835.
    firstPairs_[pair / 64] |= uint64_t{1} << (pair % 64);
    // The first word sets the minimum outright, because the initial 0 would otherwise win every
    // comparison.
    shortest_ = words_.size() == 1 ? word.size() : std::min(shortest_, word.size());
    longest_ = std::max(longest_, word.size());
  }
  return true;
}

void CSplitWords::Clear() {
  words_.clear();
  std::fill(firstPairs_.begin(), firstPairs_.end(), 0);
  shortest_ = 0;
  longest_ = 0;
  missingFile_.clear();
}

bool CSplitWords::MayHold(std::string_view word) const {
  // In an empty table both bounds are 0, so only an empty word gets past this test, and the
  // cleared bitmap then refuses it.
  if (word.size() < shortest_ || word.size() > longest_) return false;
  const std::size_t pair = FirstPair(word);
  return (firstPairs_[pair / 64] >> (pair % 64) & 1) != 0;
}

const SplitCounts* CSplitWords::Find(std::string_view word) const {
  // A false answer is certain; a true one may come from another word with the same pair, so the
  // table decides.
  if (!MayHold(word)) return nullptr;
  auto it = words_.find(word);
  return it == words_.end() ? nullptr : &it->second;
}

}  // namespace veldra
