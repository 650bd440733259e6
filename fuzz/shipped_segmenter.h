// For the fuzz targets that segment: a segmenter loaded with the shipped
// data, and its best result as they check it. For the thread that owns the
// segmenter.
#ifndef VELDRA_FUZZ_SHIPPED_SEGMENTER_H_
#define VELDRA_FUZZ_SHIPPED_SEGMENTER_H_

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/facade/word_segment.h"
#include "fuzz/fuzz_check.h"

namespace veldra::fuzz {

// A segmenter with the data in the source tree's data/ (the build names it
// as VELDRA_SOURCE_DATA_DIR); stops the process when it does not load.
inline std::unique_ptr<CWordSegment> LoadShippedSegmenter() {
  auto segmenter = std::make_unique<CWordSegment>();
  std::string error;
  if (!segmenter->LoadResourcesFromDir(VELDRA_SOURCE_DATA_DIR, &error)) {
    std::fprintf(stderr, "cannot load the data: %s\n", error.c_str());
    std::abort();
  }
  return segmenter;
}

// The words of the best result of `segmenter` (a CWordSegment or a
// CSegmenter) joined, the sentence markers left out; stops the run unless
// the result holds the markers and every word is zero-terminated.
template <typename Segmenter>
std::string BestResultText(const Segmenter& segmenter) {
  const Result& best = segmenter.rankedResult(0);
  int n = 0;
  while (n < kResultItems && best[n].text[0] != '\0') ++n;
  Check(n >= 2, "a result holds the sentence markers");
  std::string joined;
  for (int k = 1; k + 1 < n; ++k) {
    const std::size_t length = strnlen(best[k].text, kWordTextBytes);
    Check(length < kWordTextBytes, "a word is zero-terminated");
    joined.append(best[k].text, length);
  }
  return joined;
}

}  // namespace veldra::fuzz

#endif  // VELDRA_FUZZ_SHIPPED_SEGMENTER_H_
