// The fixed GBK texts of the segmenter: sentence markers and class words.
// Source files are UTF-8; these are the GBK bytes. Thread-safe constants.
#ifndef VELDRA_ENGINE_TEXT_CLASS_WORDS_H_
#define VELDRA_ENGINE_TEXT_CLASS_WORDS_H_

namespace veldra {

extern const char kBeginMarker[];   // "始##始" (6 bytes)
extern const char kEndMarker[];     // "末##末" (6 bytes)
extern const char kNumberClass[];   // "未##数"
extern const char kStringClass[];   // "未##串"
extern const char kTimeClass[];     // "未##时"
extern const char kPersonClass[];   // "未##人"
extern const char kPlaceClass[];    // "未##地"
extern const char kOtherClass[];    // "未##它": an unknown ordinary word

}  // namespace veldra

#endif  // VELDRA_ENGINE_TEXT_CLASS_WORDS_H_
