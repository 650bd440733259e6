// The application's one global segmenter. It is constructed when the program
// starts (reading no data) and destroyed when it exits; the batch run loads
// its resources at the start of a run and releases them at the end.
//
// Thread-safety: used by one thread at a time; parallel workers of a batch
// run own segmenters of their own.
#ifndef VELDRA_APP_GLOBALS_H_
#define VELDRA_APP_GLOBALS_H_

#include "engine/facade/word_segment.h"

namespace veldra {

extern CWordSegment g_wordSegment;

}  // namespace veldra

#endif  // VELDRA_APP_GLOBALS_H_
