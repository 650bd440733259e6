// Benchmarks of the segmentation core: RoughSegment (and the refining pass
// after it) on generated sentences of 10, 100 and 1000 characters, against
// a generated core dictionary of 30000 words and a bigram table of 60000
// pairs, and (when the shipped data folder is there) against the shipped
// dictionaries with sentences made of their words. The figure to watch is
// time per character across the lengths: typical sentences should cost
// close to linear time.
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "benchmark/benchmark.h"
#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/dictionary_writer.h"
#include "engine/segment/segment.h"

namespace veldra {
namespace {

// GB2312 character number n (row 0xB0.., cell 0xA1..0xFE).
std::string Hanzi(int n) {
  std::string s(2, 0);
  s[0] = static_cast<char>(0xB0 + n / 94);
  s[1] = static_cast<char>(0xA1 + n % 94);
  return s;
}

struct Data {
  CDictionary core;
  CDictionary bigram;
  std::vector<std::string> words;
  std::mt19937 random{1234};

  Data() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("veldra_segment_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // 3000 characters, most of them words of their own; 30000 words of two
    // to four characters.
    std::set<std::string> seen;
    std::vector<WordRecord> core;
    for (int c = 0; c < 3000; ++c) {
      if (c % 5 == 0) continue;  // some characters are unknown
      seen.insert(Hanzi(c));
      core.push_back({Hanzi(c), 0x6E00, 1 + static_cast<int>(random() % 5000)});
    }
    while (seen.size() < 30000) {
      const int length = 2 + static_cast<int>(random() % 3);
      std::string word;
      for (int i = 0; i < length; ++i) word += Hanzi(random() % 3000);
      if (!seen.insert(word).second) continue;
      core.push_back({word, 0x6E00 + static_cast<int>(random() % 3),
                      1 + static_cast<int>(random() % 800)});
    }
    for (const std::string& w : seen) words.push_back(w);
    core.push_back({"未##数", 2, 50000});
    core.push_back({"未##串", 2, 3000});
    std::vector<WordRecord> pairs;
    std::set<std::string> keys;
    while (pairs.size() < 60000) {
      std::string key = words[random() % words.size()] + "@" +
                        words[random() % words.size()];
      if (!keys.insert(key).second) continue;
      pairs.push_back({key, 3, 1 + static_cast<int>(random() % 300)});
    }
    std::string error;
    const std::string corePath = (dir / "coreDict.dct").string();
    const std::string bigramPath = (dir / "BigramDict.dct").string();
    if (!WriteDictionary(core, corePath, &error) ||
        !WriteDictionary(pairs, bigramPath, &error) ||
        !this->core.Load(corePath, &error) ||
        !bigram.Load(bigramPath, &error)) {
      std::fprintf(stderr, "segment_bench: %s\n", error.c_str());
      std::abort();
    }
    std::filesystem::remove_all(dir);
  }

  // A sentence of `chars` characters made of dictionary words, with the
  // markers around it.
  std::string Sentence(int chars) {
    std::string body;
    while (static_cast<int>(body.size()) < 2 * chars) {
      body += words[random() % words.size()];
    }
    body.resize(2 * chars);
    return "始##始" + body + "末##末";
  }
};

Data& SharedData() {
  static Data* data = new Data();
  return *data;
}

// The shipped dictionaries and the Chinese words of the core dictionary.
struct ShippedData {
  CDictionary core;
  CDictionary bigram;
  std::vector<std::string> words;
  std::mt19937 random{4321};
  bool loaded = false;

  ShippedData() {
    const std::string dir = VELDRA_SOURCE_DATA_DIR;
    std::string error;
    loaded = core.Load(dir + "/coreDict.dct", &error) &&
             bigram.Load(dir + "/BigramDict.dct", &error);
    if (!loaded) return;
    for (int b = 0; b < kBucketCount; ++b) {
      if (b == kDelimiterBucket) continue;
      for (const DictEntry& entry : core.Bucket(b)) {
        std::string word = CDictionary::BucketPrefix(b) + std::string(entry.text);
        if (word.find('#') == std::string::npos) words.push_back(word);
      }
    }
    loaded = !words.empty();
  }

  std::string Sentence(int chars) {
    std::string body;
    while (static_cast<int>(body.size()) < 2 * chars) {
      body += words[random() % words.size()];
    }
    body.resize(2 * chars);
    return "始##始" + body + "末##末";
  }
};

ShippedData& SharedShippedData() {
  static ShippedData* data = new ShippedData();
  return *data;
}

// Rough segmentation of 16 generated sentences of state.range(0)
// characters, in turn, with `data`'s dictionaries.
template <typename DataSet>
void RunRoughSegment(benchmark::State& state, DataSet& data) {
  const int chars = static_cast<int>(state.range(0));
  std::vector<std::string> sentences;
  for (int i = 0; i < 16; ++i) sentences.push_back(data.Sentence(chars));
  CSegment segment;
  std::size_t i = 0;
  for (auto _ : state) {
    segment.RoughSegment(sentences[i++ % sentences.size()].c_str(), data.core,
                         data.bigram, 0.1);
    benchmark::DoNotOptimize(segment.resultCount);
  }
  state.SetComplexityN(chars);
  state.counters["ns_per_char"] = benchmark::Counter(
      static_cast<double>(chars),
      benchmark::Counter::kIsIterationInvariantRate |
          benchmark::Counter::kInvert);
}

void BM_RoughSegment(benchmark::State& state) {
  RunRoughSegment(state, SharedData());
}
BENCHMARK(BM_RoughSegment)->Arg(10)->Arg(100)->Arg(1000)->Complexity();

void BM_RoughAndRefine(benchmark::State& state) {
  Data& data = SharedData();
  const int chars = static_cast<int>(state.range(0));
  std::vector<std::string> sentences;
  for (int i = 0; i < 16; ++i) sentences.push_back(data.Sentence(chars));
  CSegment segment;
  std::size_t i = 0;
  for (auto _ : state) {
    segment.RoughSegment(sentences[i++ % sentences.size()].c_str(), data.core,
                         data.bigram, 0.1);
    segment.RefineSegment(data.bigram, data.core, 0.1);
    benchmark::DoNotOptimize(segment.resultCount);
  }
  state.SetComplexityN(chars);
}
BENCHMARK(BM_RoughAndRefine)->Arg(10)->Arg(100)->Arg(1000)->Complexity();

void BM_RoughSegmentShippedData(benchmark::State& state) {
  ShippedData& data = SharedShippedData();
  if (!data.loaded) {
    state.SkipWithError("no shipped data folder");
    return;
  }
  RunRoughSegment(state, data);
}
BENCHMARK(BM_RoughSegmentShippedData)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Complexity();

}  // namespace
}  // namespace veldra

BENCHMARK_MAIN();
