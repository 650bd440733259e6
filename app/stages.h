// The default pipeline stages of the programs and the Python module.
// Constants only; thread-safe.
#ifndef VELDRA_APP_STAGES_H_
#define VELDRA_APP_STAGES_H_

#include "engine/facade/model.h"

namespace veldra {

// The stage mask of `veldra segment`, `veldra batch` and the Python
// module's Segmenter when no stages are given: the most accurate on the
// held-out measurements (docs/accuracy.md). Stages 7 give the seed pipeline.
constexpr int kCommandLineStages = STAGE_POS_TAG | STAGE_PLACE | STAGE_PERSON |
                                   STAGE_TRANSLIT | STAGE_UNKNOWN |
                                   STAGE_TAGGER | STAGE_JOINT | STAGE_SCORER;

}  // namespace veldra

#endif  // VELDRA_APP_STAGES_H_
