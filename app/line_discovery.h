// The first pass of a corpus-adaptive line filter (`veldra segment
// --adapt`): every line of the input files is a document, whose candidate
// words (app/word_candidates.h) are gathered on several threads
// (COrderedWork, blocks of lines) and added to a candidate table in input
// order, so the table does not depend on the number of threads.
//
// Thread-safety: GatherLineFiles runs on the calling thread and its
// workers; `progress` is called from the calling thread.
#ifndef VELDRA_APP_LINE_DISCOVERY_H_
#define VELDRA_APP_LINE_DISCOVERY_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/candidate_table.h"
#include "app/segmenter_pool.h"
#include "engine/text/encoding.h"

namespace veldra {

struct LineDiscoveryProgress {
  uint64_t lines = 0;
  uint64_t bytes = 0;
};

// Reads every file of `paths` (regular files; UTF-16 with a byte order mark
// is read too) line by line, each line in its own encoding when `detect`
// (else in `forced`), and gathers the candidates of each line with the
// segmenters of `pool` on `jobs` threads into *table. False with *error
// naming the file when one cannot be opened or read.
bool GatherLineFiles(CSegmenterPool* pool, int jobs,
                     const std::vector<std::string>& paths, bool detect,
                     TextEncoding forced, CCandidateTable* table,
                     const std::function<void(const LineDiscoveryProgress&)>&
                         progress,
                     std::string* error);

}  // namespace veldra

#endif  // VELDRA_APP_LINE_DISCOVERY_H_
