#include "app/globals.h"

namespace veldra {

CWordSegment g_wordSegment;

}  // namespace veldra
