#include "engine/text/class_words.h"

namespace veldra {

// Written in UTF-8 here and compiled to GBK bytes.
const char kBeginMarker[] = "始##始";
const char kEndMarker[] = "末##末";
const char kNumberClass[] = "未##数";
const char kStringClass[] = "未##串";
const char kTimeClass[] = "未##时";
const char kPersonClass[] = "未##人";
const char kPlaceClass[] = "未##地";
const char kOtherClass[] = "未##它";

}  // namespace veldra
