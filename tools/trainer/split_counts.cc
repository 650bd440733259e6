/*
 * Gathers, for words made only of Chinese characters, how often the corpus writes them as one
 * token and how often as neighbouring tokens of a sentence that join to the same bytes. Count
 * fills the table in two passes, Of reads one entry and Write lists the words that reach a
 * threshold. A run gets a split count only if the same word also occurs whole somewhere.
 */
#include "tools/trainer/split_counts.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/text/gbk.h"

namespace veldra {

namespace {

// Longest run looked at, in bytes (six characters).
constexpr std::size_t kMaxRunBytes = 12;

// A Chinese character takes two bytes in GBK, so four bytes means at least two characters.
bool IsWordOfCharacters(const std::string& word) {
  return word.size() >= 4 && IsAllHanzi(word.c_str());
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void SplitCounter::Count(const std::vector<Sentence>& sentences) {
  for (const Sentence& s : sentences) {
    for (int k = 0; k < s.count; ++k) {
      const std::string& word = s.token(k).word;
      if (IsWordOfCharacters(word) && word.size() <= kMaxRunBytes) {
        ++counts_[word].whole;
      }
    }
  }
  std::string run;
  for (const Sentence& s : sentences) {
    for (int k = 0; k < s.count; ++k) {
      run = s.token(k).word;
      if (!IsAllHanzi(run.c_str())) continue;
      // Each extension is looked up: from A in the tokens A B C this tests AB, then ABC, and the
      // next k tests BC.
      for (int j = k + 1; j < s.count; ++j) {
        const std::string& next = s.token(j).word;
        if (!IsAllHanzi(next.c_str()) ||
            run.size() + next.size() > kMaxRunBytes) {
          break;
        }
        run += next;
        auto it = counts_.find(run);
        // Using find rather than operator[] keeps runs never seen whole out of the table.
        if (it != counts_.end()) ++it->second.split;
      }
    }
  }
}

SplitCounts SplitCounter::Of(const std::string& word) const {
  auto it = counts_.find(word);
  return it == counts_.end() ? SplitCounts() : it->second;
}

bool SplitCounter::Write(const std::string& path, int minSplit,
                         std::string* error) const {
  std::vector<std::string> words;
  for (const auto& [word, c] : counts_) {
    if (c.split >= minSplit) words.push_back(word);
  }
  std::sort(words.begin(), words.end());
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (f == nullptr) {
    if (error != nullptr) *error = path + ": cannot create the file";
    return false;
  }
  for (const std::string& w : words) {
    const SplitCounts& c = counts_.at(w);
    std::fprintf(f.get(), "%s %d %d\n", w.c_str(), c.split, c.whole);
  }
  // release() gives up ownership first, so FileCloser does not close the file a second time.
  if (std::fclose(f.release()) != 0) {
    if (error != nullptr) *error = path + ": write error";
    return false;
  }
  return true;
}

}  // namespace veldra
