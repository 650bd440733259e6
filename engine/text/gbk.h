// Character classification and GB2312 helpers.
//
// Every stage of the segmenter looks at GBK text one character at a time: a
// byte below 0x80 is a one-byte character, any other byte starts a two-byte
// character together with the byte after it. These helpers classify a
// character or a whole zero-terminated text. They keep no state and never
// modify their arguments, so they are safe to call from any thread.
#ifndef VELDRA_ENGINE_TEXT_GBK_H_
#define VELDRA_ENGINE_TEXT_GBK_H_

namespace veldra {

// Kind codes of a character. The numbers are stored with atoms and used as
// word-net tags, so they are fixed.
enum CharKindCode : int {
  SentenceBegin = 1,     // given to the "始##始" atom only
  SentenceEnd = 4,       // given to the "末##末" atom only
  SingleByte = 5,        // a byte below 0x80 outside the delimiter set
  Delimiter = 6,         // "\"!,.?()[]{}+=", row 0xA1, row 0xA3 punctuation
  Hanzi = 7,             // first byte 0xB0..0xF7
  FullwidthLetter = 8,   // Ａ..Ｚ, ａ..ｚ
  FullwidthDigit = 9,    // ０..９
  NumberingSymbol = 10,  // row 0xA2
  OtherChar = 17,        // every other two-byte character
};

// The character sets that the rules below and later stages test against.
// All are GBK strings.
extern const char kSignSet[];          // "±+—-＋"
extern const char kSeparatorSet[];     // "∶·．／"
extern const char kUnitSet[];          // "百千万亿佰仟％‰"
extern const char kNumeralSet[];       // 35 numeral characters
extern const char kLeadingNumeralSet[];  // "几数第上成"
extern const char kDigitSet[];         // "+-1234567890"
extern const char kTransliterationSet1[];
extern const char kTransliterationSet2[];
extern const char kTransliterationSet3[];

// Kind code of the character at the start of `text`.
int CharKind(const char* text);

// Byte offset of the first occurrence of `needle` in `haystack` at an even
// offset (on a character boundary of a double-byte string), or -1.
int FindAligned(const char* haystack, const char* needle);

bool IsAllHanzi(const char* text);
bool IsArabicNumber(const char* text);
bool IsAllFullwidthLetters(const char* text);
bool IsChineseNumber(const char* text);
// A quick test on the first character of a non-empty text: false when
// neither IsArabicNumber nor IsChineseNumber can hold for any text that
// starts as `text` does (its first character is no sign, digit,
// separator, unit, numeral or leading numeral, and no 分 of 分之); true
// when one of them may.
bool MayReadAsNumber(const char* text);

// Number of characters of `text` that are members of `set`: a one-byte
// character whose byte occurs in the set, or a two-byte character found in
// the set at an even offset.
int CountCharsInSet(const char* text, const char* set);

// The largest CountCharsInSet over the three transliteration sets.
int MaxTransliterationCount(const char* text);

}  // namespace veldra

#endif  // VELDRA_ENGINE_TEXT_GBK_H_
