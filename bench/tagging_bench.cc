// Benchmarks of the HMM tagger: part-of-speech tagging and person-role
// tagging (with its pattern step) of generated results of 20, 130 and 600
// words, against a generated core dictionary of 3000 words with one to
// five tags each and a person role dictionary of 1500 characters with two to
// four roles each. The figure to watch is time per word across the lengths:
// segments are short, so it should stay flat.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "engine/lexicon/context_stat.h"
#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/dictionary_writer.h"
#include "engine/segment/word_item.h"
#include "engine/tagging/span.h"

namespace veldra {
namespace {

// GB2312 character number n (row 0xB0.., cell 0xA1..0xFE).
std::string Hanzi(int n) {
  // Character 100 has 100 / 94 = 1 and 100 % 94 = 6, which gives the bytes 0xB1 0xA7.
  std::string s(2, 0);
  s[0] = static_cast<char>(0xB0 + n / 94);
  s[1] = static_cast<char>(0xA1 + n % 94);
  return s;
}

// Statistics over `tags` with random frequencies and transition counts.
void RandomStats(CContextStat* stat, std::vector<int> tags, std::mt19937& random) {
  // The tag table is handed over in ascending order, and frequency i belongs to tags[i]. tags is
  // taken by value, so the caller's list keeps its order.
  std::sort(tags.begin(), tags.end());
  ContextRecord record;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    record.tagFrequencies.push_back(1 + static_cast<int>(random() % 10000));
    record.totalFrequency += record.tagFrequencies.back();
  }
  // One count for each ordered pair of tags, 14 * 14 = 196 for parts of speech. About a third are
  // zero, so transitions that never occurred are covered too.
  for (std::size_t i = 0; i < tags.size() * tags.size(); ++i) {
    record.transitions.push_back(random() % 3 == 0 ? 0 : static_cast<int>(random() % 500));
  }
  stat->Assign(tags, {record});
}

struct Data {
  CDictionary core;
  CDictionary roles;
  CContextStat posStat;
  CContextStat roleStat;
  std::vector<std::string> words;
  // The fixed seed makes the dictionaries repeatable. Result draws from the same generator, so its
  // words depend on the calls made before it.
  std::mt19937 random{4321};

  Data() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("veldra_tagging_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<int> posTags;
    // The letter goes into the high byte: 'n' gives 110 * 256 = 0x6E00. Looping over a std::string
    // instead of the bare literal keeps the closing null from becoming a tag 0.
    for (char first : std::string("acdfmnpqrtuvw")) posTags.push_back(first * 256);
    std::vector<WordRecord> coreWords;
    for (int c = 0; c < 3000; ++c) {
      // Odd numbers give one-character words and even ones two: 3 is character 3 alone, 2 is
      // characters 2 and 14. The first character differs each time, so no word repeats.
      std::string word = c % 2 ? Hanzi(c) : Hanzi(c) + Hanzi((c * 7) % 3000);
      std::vector<int> tags = posTags;
      // Taking the first n after a shuffle gives distinct tags. Those n are then sorted, so that a
      // word's records come in ascending tag order.
      std::shuffle(tags.begin(), tags.end(), random);
      int n = 1 + static_cast<int>(random() % 5);
      std::sort(tags.begin(), tags.begin() + n);
      for (int k = 0; k < n; ++k) {
        coreWords.push_back({word, tags[k], 1 + static_cast<int>(random() % 1000)});
      }
      words.push_back(word);
    }
    std::vector<int> roleTags = {0, 1, 2, 3, 4, 5, 6, 11, 12, 13, 23, 24, 25};
    std::vector<WordRecord> roleWords;
    for (int c = 1; c < 3000; c += 2) {  // the one-character words
      std::vector<int> tags = roleTags;
      std::shuffle(tags.begin(), tags.end(), random);
      int n = 2 + static_cast<int>(random() % 3);
      std::sort(tags.begin(), tags.begin() + n);
      for (int k = 0; k < n; ++k) {
        roleWords.push_back({Hanzi(c), tags[k], 1 + static_cast<int>(random() % 1000)});
      }
    }
    std::string error;
    // The chain writes each file before loading it and stops at the first failure. Without the
    // dictionaries nothing can be measured, so the run aborts.
    if (!WriteDictionary(coreWords, (dir / "core.dct").string(), &error) ||
        !core.Load((dir / "core.dct").string(), &error) ||
        !WriteDictionary(roleWords, (dir / "nr.dct").string(), &error) ||
        !roles.Load((dir / "nr.dct").string(), &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    std::filesystem::remove_all(dir);
    // Added after the dictionaries were written, so the statistics have this tag although no word
    // is listed with it. The same goes for 100 and 101 below.
    posTags.push_back(1);
    RandomStats(&posStat, posTags, random);
    roleTags.push_back(100);
    roleTags.push_back(101);
    RandomStats(&roleStat, roleTags, random);
  }

  // n must stay below kResultItems, since the item after the last word takes the closing tag -1.
  std::vector<WordItem> Result(int n) {
    std::vector<WordItem> items(kResultItems);
    for (int k = 0; k < n; ++k) {
      const std::string& w = words[random() % words.size()];
      std::snprintf(items[k].text, kWordTextBytes, "%s", w.c_str());
      items[k].weight = 1 + random() % 100;
    }
    items[n].tag = -1;
    return items;
  }
};

Data& SharedData() {
  static Data* data = new Data;  // lives for the whole benchmark run
  return *data;
}

void BM_PosTagSentence(benchmark::State& state) {
  Data& data = SharedData();
  const int n = static_cast<int>(state.range(0));
  std::vector<WordItem> source = data.Result(n);
  CSpan tagger;
  tagger.kind = Pos;
  tagger.context.Assign(data.posStat.tagTable(), data.posStat.records());
  std::vector<WordItem> items;
  for (auto _ : state) {
    // Each round starts again from untagged items. The copy takes all kResultItems entries
    // whatever n is, so it is kept out of the measured time.
    state.PauseTiming();
    items = source;
    state.ResumeTiming();
    tagger.TagSentence(items.data(), data.core, data.core);
    benchmark::DoNotOptimize(items.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PosTagSentence)->Arg(20)->Arg(130)->Arg(600);

void BM_PersonRoleTagging(benchmark::State& state) {
  Data& data = SharedData();
  const int n = static_cast<int>(state.range(0));
  // These items are not restored between rounds, so the timed loop holds only the tagging.
  std::vector<WordItem> items = data.Result(n);
  CSpan tagger;
  tagger.kind = Person;
  tagger.context.Assign(data.roleStat.tagTable(), data.roleStat.records());
  for (auto _ : state) {
    tagger.TagSentence(items.data(), data.core, data.roles);
    benchmark::DoNotOptimize(tagger.foundCount());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PersonRoleTagging)->Arg(20)->Arg(130)->Arg(600);

}  // namespace
}  // namespace veldra

BENCHMARK_MAIN();
