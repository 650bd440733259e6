// Per-stage benchmarks of the sentence pipeline on the shipped data: the
// word net, the bigram graph, the path search, role tagging (person names),
// part-of-speech tagging and result ranking, each timed alone over the same
// generated sentences (words, numbers and punctuation drawn from the core
// dictionary by a fixed generator), with the input of every stage prepared
// beforehand. Figures are characters per second.
//
// Usage: stages_bench [--data DIR] [benchmark options]
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "engine/facade/result_ranking.h"
#include "engine/facade/segmenter.h"
#include "engine/segment/nshort_path.h"
#include "engine/text/class_words.h"
#include "engine/text/gbk.h"

namespace veldra {
namespace {

// Only main changes this, and it must do so before the first Stages::Get, which loads the model
// from here.
std::string g_dataDir = VELDRA_SOURCE_DATA_DIR;  // --data DIR

// A sentence and what each stage takes as its input.
struct Sentence {
  std::string text;       // with the markers
  std::size_t chars = 0;  // characters between the markers
  CDynamicArray wordNet{true};
  CDynamicArray graph{false};
  Result rough{};   // best rough result, for role tagging
  Result refined{}; // best refined result before tagging
  std::vector<Result> results;  // refined and tagged, for ranking
  int resultCount = 0;
};

constexpr int kSentences = 150;

// The loaded model, the stages' own work areas and the sentences.
class Stages {
 public:
  // The static is built on the first call, which RunStage makes after main has handled --data. A
  // namespace-level object would load the default folder before main ran.
  static Stages& Get() {
    static Stages stages;
    return stages;
  }
  bool ok() const { return ok_; }
  std::vector<Sentence>& sentences() { return sentences_; }
  std::size_t chars() const { return chars_; }

  ModelPtr model;
  CSegment core;
  CSpan posTagger;
  CUnknowWord person;
  std::vector<Result> ranked = std::vector<Result>(kMaxResults);
  double scores[kMaxResults] = {};

 private:
  // Runs every sentence through the pipeline once and keeps a copy of each intermediate result.
  // When loading fails, ok_ stays false and there are no sentences, which RunStage checks before
  // timing.
  Stages() {
    ModelOrError loaded = CModel::Load(g_dataDir);
    ok_ = static_cast<bool>(loaded);
    if (!ok_) {
      std::fprintf(stderr, "stages_bench: %s\n", loaded.error.c_str());
      return;
    }
    model = loaded.model;
    const CModel& m = *model;
    posTagger.kind = Pos;
    posTagger.context.CopyFrom(m.posContext());
    person.ShareFrom(m.person());
    std::vector<std::string> words;
    for (int b = 0; b < kBucketCount; ++b) {
      if (b == kDelimiterBucket) continue;
      const std::string prefix = CDictionary::BucketPrefix(b);
      for (const DictEntry& e : m.coreDict().Bucket(b)) {
        const std::string w = prefix + std::string(e.text);
        if (w.size() <= 8 && IsAllHanzi(w.c_str())) words.push_back(w);
      }
    }
    const char* extras[] = {"，", "。", "、", "１９９８年", "三百", "５０％", "《", "》"};
    unsigned long long state = 99;
    // A linear congruential step modulo 2^64, by unsigned wraparound. The shift takes the upper 31
    // bits because the low bits of such a generator repeat with short periods. n must not be zero.
    auto next = [&](unsigned n) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<unsigned>(state >> 33) % n;
    };
    CSegmenter seg(model, STAGE_POS_TAG | STAGE_PLACE | STAGE_PERSON);
    sentences_.reserve(kSentences);
    for (int n = 0; n < kSentences; ++n) {
      std::string chunk;
      // next(40) gives 0 to 39, so a sentence has 8 to 47 pieces, about one in eight of them an
      // extra.
      const unsigned pieces = 8 + next(40);
      for (unsigned p = 0; p < pieces; ++p) {
        chunk += next(8) == 0 ? extras[next(8)] : words[next(words.size())];
      }
      sentences_.emplace_back();
      Sentence& t = sentences_.back();
      t.text = std::string(kBeginMarker) + chunk + kEndMarker;
      // A byte of 0x80 or above starts a two-byte character, so two such characters move i by 4
      // and add 2 to the count.
      for (std::size_t i = 0; i < chunk.size(); ++t.chars) {
        i += static_cast<unsigned char>(chunk[i]) >= 0x80 ? 2 : 1;
      }
      chars_ += t.chars;
      // core is reused for every sentence, so its word net is copied out before the next one
      // replaces it.
      core.segGraph.BuildWordNet(t.text.c_str(), m.coreDict());
      t.wordNet.CopyFrom(core.segGraph.wordNet());
      core.BuildBigramGraph(m.bigramDict(), m.coreDict(), t.wordNet, &t.graph,
                            kSmoothFactor);
      core.RoughSegment(t.text.c_str(), m.coreDict(), m.bigramDict(),
                        kSmoothFactor);
      // RefineSegment takes no sentence: it works on what RoughSegment left in core and puts its
      // own results there, so the rough best has to be copied first.
      t.rough = core.results[0];
      core.RefineSegment(m.bigramDict(), m.coreDict(), kSmoothFactor);
      t.refined = core.results[0];
      seg.SegmentSentence(chunk.c_str());
      t.resultCount = seg.core().resultCount;
      t.results.assign(seg.core().results.begin(),
                       seg.core().results.begin() + t.resultCount);
    }
  }

  std::vector<Sentence> sentences_;
  std::size_t chars_ = 0;
  bool ok_ = false;
};

// One iteration runs the stage over the whole set, so the reported time is for 150 sentences,
// while the item rate counts characters: with 9000 characters in all, a pass of 3 ms shows as 3
// million a second. Stages::Get stands before the loop, which keeps loading out of the time.
template <typename Stage>
void RunStage(benchmark::State& state, Stage stage) {
  Stages& stages = Stages::Get();
  if (!stages.ok()) {
    state.SkipWithError("no data");
    return;
  }
  for (auto _ : state) {
    for (Sentence& t : stages.sentences()) stage(stages, t);
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<long long>(stages.chars()));
}

void BM_WordNet(benchmark::State& state) {
  RunStage(state, [](Stages& s, Sentence& t) {
    s.core.segGraph.BuildWordNet(t.text.c_str(), s.model->coreDict());
  });
}

void BM_BigramGraph(benchmark::State& state) {
  // A separate output graph, so that the prepared t.graph, the input of the path search, is not
  // overwritten.
  CDynamicArray graph(false);
  RunStage(state, [&](Stages& s, Sentence& t) {
    s.core.BuildBigramGraph(s.model->bigramDict(), s.model->coreDict(),
                            t.wordNet, &graph, kSmoothFactor);
  });
}

void BM_PathSearch(benchmark::State& state) {
  std::vector<std::vector<int>> paths;
  RunStage(state, [&](Stages&, Sentence& t) {
    // The search object is built anew for each sentence, so its construction is part of the
    // measured time.
    CNShortPath search(t.graph);
    search.Search();
    int count = 0;
    search.CollectPaths(&paths, &count);
    benchmark::DoNotOptimize(count);
  });
}

void BM_PersonRoles(benchmark::State& state) {
  RunStage(state, [](Stages& s, Sentence& t) {
    s.person.roleTagger.TagSentence(t.rough.data(), s.model->coreDict(),
                                    s.person.roleDictionary);
  });
}

void BM_PosTagging(benchmark::State& state) {
  Result items{};
  RunStage(state, [&](Stages& s, Sentence& t) {
    // The tagger works on a copy, so that tags it writes do not reach the next pass through
    // t.refined. The count stops at the empty text, and n + 1 items are copied to take that end
    // mark along: 12 words make 13 items.
    int n = 0;
    while (t.refined[n].text[0] != '\0') ++n;
    std::copy(t.refined.begin(), t.refined.begin() + n + 1, items.begin());
    // The core dictionary also fills the place where person tagging passes its role dictionary.
    s.posTagger.TagSentence(items.data(), s.model->coreDict(),
                            s.model->coreDict());
  });
}

void BM_Ranking(benchmark::State& state) {
  RunStage(state, [](Stages& s, Sentence& t) {
    const RankingModel model{s.model->posContext(), s.model->person(),
                             s.model->place().roleDictionary};
    RankResults(t.results, t.resultCount, model, &s.ranked, s.scores);
  });
}

BENCHMARK(BM_WordNet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigramGraph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersonRoles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PosTagging)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ranking)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veldra

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0) {
      veldra::g_dataDir = argv[i + 1];
      // Closes the gap left by the option and its value, moving the null after the last argument
      // too. With argc 4 and --data at 1, argv[3] goes to 1, the null at 4 goes to 2, and argc
      // becomes 2.
      for (int j = i; j + 2 < argc + 1; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      break;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
