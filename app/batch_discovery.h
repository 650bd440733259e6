// The first pass of a corpus-adaptive batch run: the candidate words
// (app/word_candidates.h) of every document of a batch plan, gathered on
// several threads (COrderedWork) and added to a candidate table in
// document order, so the words kept do not depend on --jobs. The second
// pass is the batch run itself over a model with the kept words.
//
// Thread-safety: GatherDocumentCandidates touches only the segmenter it is
// given; GatherBatchCandidates calls `progress` from its calling thread.
#ifndef VELDRA_APP_BATCH_DISCOVERY_H_
#define VELDRA_APP_BATCH_DISCOVERY_H_

#include <cstdint>
#include <functional>

#include "app/batch.h"
#include "app/batch_layout.h"
#include "app/candidate_table.h"
#include "app/segmenter_pool.h"

namespace veldra {

// Reads one document as ProcessDocument does (encoding from `options`) and
// gathers its candidates into *document; returns the bytes read. A
// document that cannot be read gives none (the second pass reports it).
uint64_t GatherDocumentCandidates(CSegmenter& segmenter, const DocumentJob& job,
                              const BatchOptions& options,
                              CandidateMap* document);

// Gathers every document of `plan` with `workers` segmenters of `pool` into
// *table. `progress` receives documentsDone / documentsTotal / bytesDone
// of this pass (its `pass` is 1).
void GatherBatchCandidates(CSegmenterPool* pool, int workers,
                           const BatchPlan& plan, const BatchOptions& options,
                           const std::function<void(const BatchProgress&)>&
                               progress,
                           CCandidateTable* table);

}  // namespace veldra

#endif  // VELDRA_APP_BATCH_DISCOVERY_H_
