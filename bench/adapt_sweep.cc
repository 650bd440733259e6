// Measures corpus-adaptive segmentation on a file of lines (each line a
// document): gathers the candidates once, then for every variant of the
// discovery settings given on the command line writes the kept words
// (PREFIX.N.words.txt) and the second pass's segmentation
// (PREFIX.N.txt, as `veldra segment` writes it), to be scored with
// `veldra train --score`. Not a Google Benchmark; see docs/adaptive.md.
//
//   adapt_sweep DATA STAGES INPUT PREFIX JOBS VARIANT...
//
// A variant is comma-separated key=value pairs over the defaults: occ,
// docs, whole, edges, prob, affix, piece, freq, nb ("-" is the defaults).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/candidate_table.h"
#include "app/discovered_words.h"
#include "app/document_encoding.h"
#include "app/line_discovery.h"
#include "app/ordered_lines.h"
#include "app/segmenter_pool.h"
#include "engine/facade/model.h"
#include "engine/text/encoding.h"

namespace {

using veldra::DiscoverySettings;

// Overwrites only the settings that are named: "occ=3,prob=0.2" changes two fields and leaves the
// other defaults. A pair without "=" or with an unknown key ends the parse with false, and the
// pairs before it are then already stored in *s.
bool ParseVariant(const std::string& spec, DiscoverySettings* s) {
  if (spec == "-") return true;
  size_t at = 0;
  while (at < spec.size()) {
    size_t comma = spec.find(',', at);
    // The last pair has no comma after it; taking the end of the text instead puts `at` one past
    // the size, which ends the loop.
    if (comma == std::string::npos) comma = spec.size();
    const std::string pair = spec.substr(at, comma - at);
    at = comma + 1;
    const size_t eq = pair.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = pair.substr(0, eq);
    const double v = std::strtod(pair.c_str() + eq + 1, nullptr);
    if (key == "occ") s->minOccurrences = static_cast<uint32_t>(v);
    else if (key == "docs") s->minDocuments = static_cast<uint32_t>(v);
    else if (key == "whole") s->minWholeShare = v;
    else if (key == "edges") s->minEdgeShare = v;
    else if (key == "prob") s->minMeanProbability = v;
    else if (key == "affix") s->affixFrequency = static_cast<int>(v);
    else if (key == "piece") s->pieceShare = v;
    else if (key == "freq") s->frequency = static_cast<int>(v);
    else if (key == "nb") s->maxNeighborShare = v;
    else return false;
  }
  return true;
}

// Seconds on a clock that is never set back, so only the difference of two calls has a meaning.
double Now() {
  return std::chrono::duration<double>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Segments the whole of `input` into `output` with a pool of its own, so the time measured around
// a call includes building the pool. False when a file cannot be opened or the output cannot be
// closed properly.
bool SegmentFile(const veldra::ModelPtr& model, uint16_t stages, int jobs,
                 const std::string& input, const std::string& output) {
  veldra::CSegmenterPool pool(model, stages);
  std::FILE* in = std::fopen(input.c_str(), "rb");
  std::FILE* out = std::fopen(output.c_str(), "wb");
  if (in == nullptr || out == nullptr) return false;
  {
    // The inner block ends the filter's life before the files it reads and writes are closed and
    // before the pool it points to is destroyed.
    veldra::COrderedLines filter(
        &pool, jobs,
        [](veldra::CSegmenterPool::Worker& worker, std::string_view line, int,
           std::string* text) {
          worker.lines->set_encoding(veldra::TextEncoding::Gbk);
          worker.lines->SegmentLine(line, &worker.words);
          for (size_t i = 0; i < worker.words.size(); ++i) {
            // The space goes before every word but the first, so no line gains a trailing one.
            if (i > 0) text->push_back(' ');
            *text += worker.words[i].text;
          }
        },
        out, false);
    filter.Feed(in, input.c_str());
    filter.Finish();
  }
  std::fclose(in);
  // Buffered output may reach the disk only here, so a full disk can show up first as a failed
  // close.
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Seven arguments, counting the program name, mean at least one variant.
  if (argc < 7) {
    std::fprintf(stderr,
                 "usage: adapt_sweep DATA STAGES INPUT PREFIX JOBS VARIANT...\n");
    return 2;
  }
  const std::string input = argv[3];
  const std::string prefix = argv[4];
  const uint16_t stages = static_cast<uint16_t>(std::atoi(argv[2]));
  const int jobs = std::atoi(argv[5]);
  veldra::ModelOrError loaded = veldra::CModel::Load(argv[1]);
  if (!loaded) {
    std::fprintf(stderr, "%s\n", loaded.error.c_str());
    return 1;
  }
  double t0 = Now();
  // The pass without discovered words gives both the text to compare the variants with and the
  // time of a plain run; loading the model is not part of it.
  if (!SegmentFile(loaded.model, stages, jobs, input, prefix + ".base.txt")) {
    return 1;
  }
  const double onePass = Now() - t0;
  t0 = Now();
  veldra::CSegmenterPool pool(loaded.model, stages);
  veldra::CCandidateTable table;
  std::string error;
  // Gathering does not depend on the discovery settings, so one table serves every variant below.
  if (!veldra::GatherLineFiles(&pool, jobs, {input}, false,
                               veldra::TextEncoding::Gbk, &table, nullptr,
                               &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const double gather = Now() - t0;
  // Every candidate with its counts, for looking into the choice.
  if (std::FILE* dump = std::fopen((prefix + ".table.txt").c_str(), "wb")) {
    // The columns are the text, occurrences, whole, edges, places, documents, the mean probability
    // and the counts of the most frequent left and right neighbor. Two occurrences whose
    // probabilities sum to 1.5 print 0.75.
    for (const auto& [text, c] : table.candidates()) {
      std::fprintf(dump, "%s %u %u %u %u %u %.2f %u %u\n",
                   veldra::GbkToUtf8Lossy(text).c_str(), c.occurrences,
                   c.whole, c.edges, c.places, c.documents,
                   c.occurrences ? c.probability / c.occurrences : 0.0,
                   c.left.Most(), c.right.Most());
    }
    std::fclose(dump);
  }
  std::printf("one pass %.2f s, gathering %.2f s, %zu candidates\n", onePass,
              gather, table.size());
  // Output numbers count from 0: argv[6] writes PREFIX.0.txt, argv[7] PREFIX.1.txt. A malformed
  // variant stops the run only when its turn comes, after the files of those before it are
  // written.
  for (int v = 6; v < argc; ++v) {
    DiscoverySettings settings;
    if (!ParseVariant(argv[v], &settings)) {
      std::fprintf(stderr, "bad variant %s\n", argv[v]);
      return 2;
    }
    // The time reported as the second pass also covers choosing the words, writing them out and
    // building the adapted model.
    t0 = Now();
    const auto words = table.Select(*loaded.model, settings);
    const std::string name = prefix + "." + std::to_string(v - 6);
    veldra::WriteDiscoveredWords(name + ".words.txt", words,
                                 table.documents(), veldra::TextEncoding::Utf8,
                                 &error);
    // Each variant starts again from the loaded model, not from the last adapted one, so the words
    // of one variant do not leak into the next.
    const veldra::ModelPtr adapted = veldra::CModel::WithUserWords(
        loaded.model, veldra::AsUserWords(words));
    if (!SegmentFile(adapted, stages, jobs, input, name + ".txt")) return 1;
    std::printf("variant %d (%s): %zu words, second pass %.2f s\n", v - 6,
                argv[v], words.size(), Now() - t0);
    // Redirected output is normally block-buffered; flushing shows each variant's result as soon
    // as it is done.
    std::fflush(stdout);
  }
  return 0;
}
