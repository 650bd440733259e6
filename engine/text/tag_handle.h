// Tag handles: a tag of one or two ASCII letters is stored as
// first letter * 256 + second letter (0 when there is only one), so "n" is
// 0x6E00 and "nr" 0x6E72. Negative handles mark class words. Thread-safe.
#ifndef VELDRA_ENGINE_TEXT_TAG_HANDLE_H_
#define VELDRA_ENGINE_TEXT_TAG_HANDLE_H_

#include <string>

namespace veldra {

constexpr int TagHandle(char first, char second = 0) {
  return static_cast<unsigned char>(first) * 256 +
         static_cast<unsigned char>(second);
}

constexpr int kTagA = TagHandle('a');
constexpr int kTagM = TagHandle('m');
constexpr int kTagN = TagHandle('n');
constexpr int kTagNr = TagHandle('n', 'r');
constexpr int kTagNs = TagHandle('n', 's');
constexpr int kTagNt = TagHandle('n', 't');
constexpr int kTagNx = TagHandle('n', 'x');
constexpr int kTagNz = TagHandle('n', 'z');
constexpr int kTagT = TagHandle('t');
constexpr int kTagU = TagHandle('u');
constexpr int kTagV = TagHandle('v');
constexpr int kTagW = TagHandle('w');

// Class-word tags.
constexpr int kTagNumberClass = -kTagM;        // "未##数"
constexpr int kTagTimeClass = -kTagT;          // "未##时"
constexpr int kTagStringClass = -kTagNx;       // "未##串"
constexpr int kTagPersonClass = -kTagNr;       // "未##人"
constexpr int kTagPlaceClass = -kTagNs;        // "未##地"

// True when `tag` is a tag of `letter`: letter*256 .. letter*256+255.
constexpr bool HasTagLetter(int tag, char letter) {
  return tag >= TagHandle(letter) && tag <= TagHandle(letter) + 255;
}

// "n", "nr" for handles of one or two lower- or upper-case ASCII letters;
// the decimal number otherwise.
std::string TagName(int tag);

// Parses what TagName prints (letters or a decimal number, possibly
// negative). Returns false for anything else.
bool ParseTagName(const std::string& name, int* tag);

}  // namespace veldra

#endif  // VELDRA_ENGINE_TEXT_TAG_HANDLE_H_
