// Lookups per second of CDictionary on a generated dictionary of about
// 100,000 words: WordFrequency (hits with any tag, hits with one tag,
// misses) and FirstWordWithPrefix (prefixes of stored words, as the word
// net asks for them, and texts no word begins with).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/dictionary_writer.h"

namespace veldra {
namespace {

constexpr int kWords = 100000;
constexpr int kQueries = 4096;

// A GB2312 level-1 character (rows B0..D7), skipping D7FA..D7FE, which have
// no character.
std::string RandomHanzi(std::mt19937& random) {
  int row = 0xB0 + random() % 40;
  int cellCount = row == 0xD7 ? 89 : 94;
  // Row D7 stops at F9: 0xA1 + 88 = 0xF9.
  int cell = 0xA1 + random() % cellCount;
  return std::string{static_cast<char>(row), static_cast<char>(cell)};
}

// The dictionary and the query lists, built together so that hits and misses are known by
// construction. hits[i] and hitTags[i] come from the same record and must keep the same index.
struct Data {
  CDictionary dict;
  std::vector<WordRecord> words;
  std::vector<std::string> hits;
  std::vector<int> hitTags;
  std::vector<std::string> misses;
  std::vector<std::string> prefixes;
  std::vector<std::string> deadEnds;

  Data() {
    // The fixed seed makes repeated runs of one build measure the same words and queries.
    std::mt19937 random(2024);
    const int tags[] = {0x6E00, 0x7600, 0x6100, 0x6E72, 0x6E73, 0x6400, 3};
    // `seen` keeps each pair of word and tag unique, while `wordSet` holds the bare texts, against
    // which the misses are checked.
    std::set<std::pair<std::string, int>> seen;
    std::set<std::string> wordSet;
    // Counts records, not distinct words, and may overshoot by one: at 99,999 a word with two
    // readings brings it to 100,001.
    while (static_cast<int>(words.size()) < kWords) {
      int length = 1 + random() % 4;
      // Three in four of the one-character draws become two characters, giving shares of 1/16,
      // 7/16, 4/16 and 4/16 for lengths one to four.
      if (length == 1 && random() % 4 != 0) length = 2;
      std::string word;
      for (int i = 0; i < length; ++i) word += RandomHanzi(random);
      // About one word in eight has a second tag.
      int readings = random() % 8 == 0 ? 2 : 1;
      for (int r = 0; r < readings; ++r) {
        int tag = tags[random() % 7];
        // A repeated pair is dropped, not redrawn, so a word meant to have two tags may end up
        // with one.
        if (!seen.insert({word, tag}).second) continue;
        words.push_back({word, tag, static_cast<int>(random() % 10000)});
        wordSet.insert(word);
      }
    }
    // The process id keeps two benchmark runs at the same time from sharing a file.
    std::string path = "/tmp/veldra_dictionary_bench_" +
                       std::to_string(getpid()) + ".dct";
    std::string error;
    if (!WriteDictionary(words, path, &error) || !dict.Load(path, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
    }
    std::remove(path.c_str());
    for (int i = 0; i < kQueries; ++i) {
      // One record supplies a hit, its tag and a prefix. Prefixes are cut at whole characters: a
      // six-byte word yields 2, 4 or 6 bytes, so the prefix can be the entire word.
      const WordRecord& w = words[random() % words.size()];
      hits.push_back(w.word);
      hitTags.push_back(w.tag);
      std::string miss;
      do {
        miss = RandomHanzi(random) + RandomHanzi(random) + RandomHanzi(random);
      } while (wordSet.count(miss) != 0);
      misses.push_back(miss);
      // The word net asks for every run of characters from a position on.
      prefixes.push_back(w.word.substr(0, 2 * (1 + random() % (w.word.size() / 2))));
      deadEnds.push_back(miss + RandomHanzi(random));
    }
  }
};

// Built on the first call and shared from then on. The benchmarks call it before their timed
// loops, so the building is not measured.
const Data& GetData() {
  static const Data data;
  return data;
}

// Without `tags` every lookup passes -1, which asks for any tag; otherwise `tags` must be as long
// as `queries`, since one index walks both.
void RunWordFrequency(benchmark::State& state, const std::vector<std::string>& queries,
                      const std::vector<int>* tags) {
  const Data& data = GetData();
  char buffer[kMaxWordBytes];
  std::size_t i = 0;
  long long total = 0;
  for (auto _ : state) {
    // The copy is inside the timed loop and so is part of the figure.
    std::strcpy(buffer, queries[i].c_str());
    total += data.dict.WordFrequency(buffer, tags != nullptr ? (*tags)[i] : -1);
    i = (i + 1) % queries.size();
  }
  // Using the sum keeps the compiler from dropping the lookups as dead code.
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations());
}

void BM_WordFrequencyHitAnyTag(benchmark::State& state) {
  RunWordFrequency(state, GetData().hits, nullptr);
}
void BM_WordFrequencyHitGivenTag(benchmark::State& state) {
  RunWordFrequency(state, GetData().hits, &GetData().hitTags);
}
void BM_WordFrequencyMiss(benchmark::State& state) {
  RunWordFrequency(state, GetData().misses, nullptr);
}

// Only the number of successes is kept; the word and tag found are overwritten by later lookups.
void RunFirstWordWithPrefix(benchmark::State& state,
                            const std::vector<std::string>& queries) {
  const Data& data = GetData();
  char buffer[kMaxWordBytes];
  char word[kMaxWordBytes];
  std::size_t i = 0;
  int found = 0;
  for (auto _ : state) {
    std::strcpy(buffer, queries[i].c_str());
    int tag;
    found += data.dict.FirstWordWithPrefix(buffer, word, &tag);
    i = (i + 1) % queries.size();
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
}

void BM_FirstWordWithPrefixFound(benchmark::State& state) {
  RunFirstWordWithPrefix(state, GetData().prefixes);
}
void BM_FirstWordWithPrefixNone(benchmark::State& state) {
  RunFirstWordWithPrefix(state, GetData().deadEnds);
}

// The file is written once, outside the timing. Each iteration loads into a new CDictionary, so
// its construction and destruction are timed too.
void BM_Load(benchmark::State& state) {
  const Data& data = GetData();
  std::string path = "/tmp/veldra_dictionary_bench_load_" +
                     std::to_string(getpid()) + ".dct";
  std::string error;
  WriteDictionary(data.words, path, &error);
  for (auto _ : state) {
    CDictionary dict;
    benchmark::DoNotOptimize(dict.Load(path, &error));
  }
  std::remove(path.c_str());
  // Items are word records, not loads, so the rate reads as records loaded per second.
  state.SetItemsProcessed(state.iterations() * data.words.size());
}

BENCHMARK(BM_WordFrequencyHitAnyTag);
BENCHMARK(BM_WordFrequencyHitGivenTag);
BENCHMARK(BM_WordFrequencyMiss);
BENCHMARK(BM_FirstWordWithPrefixFound);
BENCHMARK(BM_FirstWordWithPrefixNone);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veldra

// Stands outside the namespaces because it defines main.
BENCHMARK_MAIN();
