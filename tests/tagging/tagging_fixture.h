// Helpers for the tagging tests: small dictionaries written to a temporary
// directory, statistics assigned in memory, and results built from words.
#ifndef VELDRA_TESTS_TAGGING_TAGGING_FIXTURE_H_
#define VELDRA_TESTS_TAGGING_TAGGING_FIXTURE_H_

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/lexicon/context_stat.h"
#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/dictionary_writer.h"
#include "engine/segment/word_item.h"
#include "engine/tagging/span.h"
#include "gtest/gtest.h"

namespace veldra {

// A directory of its own for one test, removed afterwards.
class TaggingTempDir {
 public:
  TaggingTempDir() {
    const ::testing::TestInfo* info =
        ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::path(::testing::TempDir()) /
            ("veldra_tagging_" + std::string(info->test_suite_name()) + "_" +
             info->name() + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TaggingTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Writes `words` as a .dct file at `path`.
inline void WriteDct(const std::string& path,
                     const std::vector<WordRecord>& words) {
  std::string error;
  ASSERT_TRUE(WriteDictionary(words, path, &error)) << error;
}

// Writes `words` into the temporary directory and loads them into `dict`.
inline void LoadDct(CDictionary* dict, const TaggingTempDir& dir,
                    const std::string& name,
                    const std::vector<WordRecord>& words) {
  const std::string path = dir.File(name + ".dct");
  WriteDct(path, words);
  std::string error;
  ASSERT_TRUE(dict->Load(path, &error)) << error;
}

struct TransitionCount {
  int from;
  int to;
  int count;
};

// Statistics with one record: the given tag frequencies (total = their sum)
// and transition counts.
inline void AssignStats(CContextStat* stat,
                        const std::map<int, int>& frequencies,
                        const std::vector<TransitionCount>& transitions = {}) {
  std::vector<int> tags;
  ContextRecord record;
  for (const auto& [tag, frequency] : frequencies) {
    tags.push_back(tag);
    record.tagFrequencies.push_back(frequency);
    record.totalFrequency += frequency;
  }
  const int n = static_cast<int>(tags.size());
  record.transitions.assign(n * n, 0);
  auto index = [&](int tag) {
    for (int i = 0; i < n; ++i) {
      if (tags[i] == tag) return i;
    }
    ADD_FAILURE() << "tag " << tag << " has no frequency";
    return 0;
  };
  for (const TransitionCount& t : transitions) {
    record.transitions[index(t.from) * n + index(t.to)] = t.count;
  }
  stat->Assign(tags, {record});
}

// A result of the given words, each with `tag` and `weight`, ended by an
// item with empty text and tag -1.
inline std::vector<WordItem> MakeItems(const std::vector<std::string>& words,
                                       int tag = 0, double weight = 0) {
  std::vector<WordItem> items(kResultItems);
  for (std::size_t k = 0; k < words.size(); ++k) {
    std::snprintf(items[k].text, kWordTextBytes, "%s", words[k].c_str());
    items[k].tag = tag;
    items[k].weight = weight;
  }
  items[words.size()].tag = -1;
  return items;
}

// A word and the role a role tagger is meant to give it.
struct RoleWord {
  std::string word;
  int role;
};

constexpr int kChosenFrequency = 1000;
constexpr int kDecoyRole = 50;

// Role dictionary entries that make each word take its role under empty
// statistics: the role at frequency 1000 and a decoy role at frequency 0.
// Without statistics every transition scores the same, so the cheaper
// emission, that of the frequent role, wins; and with two candidates no word
// closes its segment.
inline std::vector<WordRecord> RoleEntries(const std::vector<RoleWord>& words) {
  std::map<std::pair<std::string, int>, int> unique;
  for (const RoleWord& w : words) {
    unique[{w.word, w.role}] = kChosenFrequency;
    unique[{w.word, kDecoyRole}] = 0;
  }
  std::vector<WordRecord> records;
  for (const auto& [key, frequency] : unique) {
    records.push_back({key.first, key.second, frequency});
  }
  return records;
}

// SpanCost of one such word with its chosen role under empty statistics.
inline double ChosenCost() { return -std::log(kChosenFrequency + 1.0); }

// The words of `words` between the sentence markers.
inline std::vector<std::string> Sentence(const std::vector<RoleWord>& words) {
  std::vector<std::string> texts = {"始##始"};
  for (const RoleWord& w : words) texts.push_back(w.word);
  texts.push_back("末##末");
  return texts;
}

inline std::vector<FoundSpan> Spans(const CSpan& span) {
  std::vector<FoundSpan> spans;
  for (int i = 0; i < span.foundCount(); ++i) spans.push_back(span.foundSpan(i));
  return spans;
}

}  // namespace veldra

#endif  // VELDRA_TESTS_TAGGING_TAGGING_FIXTURE_H_
