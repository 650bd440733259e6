// SegmentSentence on the small hand-made data set of the facade tests:
// sentences per second by sentence length (the argument is how many times
// the base sentence of 19 characters is repeated) and stage mask (7, 15 and
// 31: the cost of transliterated names and of unknown ordinary words). Rerun
// on the shipped data with --data DIR to get figures for real dictionaries.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/facade/word_segment.h"
#include "tests/facade/sample_data.h"
#include "tools/dict_text.h"

namespace {

std::string g_dataDir;  // --data DIR; the sample data when empty

void BM_SegmentSentence(benchmark::State& state) {
  veldra::sample::TempDir temp;
  std::string dataDir = g_dataDir;
  if (dataDir.empty()) {
    dataDir = temp.path() + "/data";
    std::filesystem::create_directory(dataDir);
    std::string error;
    auto build = [](const std::string& text, const std::string& out,
                    std::string* why) {
      return veldra::BuildDataFile(text, out, veldra::TextEncoding::Gbk, why);
    };
    if (!veldra::sample::WriteSampleData(dataDir, build, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  auto seg = std::make_unique<veldra::CWordSegment>();
  std::string error;
  if (!seg->LoadResourcesFromDir(dataDir, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  seg->set_stageMask(static_cast<uint16_t>(state.range(1)));
  std::string chunk;
  for (int k = 0; k < state.range(0); ++k) {
    chunk += "王小明一九九八年在北京买了三百五十本书";
  }
  for (auto _ : state) {
    seg->SegmentSentence(chunk.c_str());
    benchmark::DoNotOptimize(seg->rankedResult(0)[0].text[0]);
  }
  state.SetItemsProcessed(state.iterations());  // sentences per second
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(chunk.size()));
  state.counters["chars"] = static_cast<double>(chunk.size() / 2);
}
BENCHMARK(BM_SegmentSentence)
    ->ArgsProduct({{1, 4, 16, 48}, {7, 15, 31}})
    ->ArgNames({"repeat", "mask"});

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      g_dataDir = argv[i + 1];
      for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      break;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
