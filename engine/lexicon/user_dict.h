// User dictionaries: text files of words a user adds to the core
// dictionary at load, without retraining. One entry a line:
//
//     word [frequency [tag]]
//
// fields separated by spaces or tabs; a field that begins with '#' starts a
// comment that runs to the end of the line; blank lines are ignored. The
// text is UTF-8 (a byte order mark at the start is skipped) or GBK.
//
// Thread-safety: stateless functions; safe on any thread.
#ifndef VELDRA_ENGINE_LEXICON_USER_DICT_H_
#define VELDRA_ENGINE_LEXICON_USER_DICT_H_

#include <string>
#include <string_view>
#include <vector>

#include "engine/lexicon/dictionary.h"
#include "engine/text/encoding.h"
#include "engine/text/tag_handle.h"

namespace veldra {

// The frequency of an entry that gives none. Measured over made-up words
// in ordinary sentences of the shipped data (bench/user_word_frequency):
// the largest frequency any of them needed to come out whole was far below
// this, and a frequency this high does not yet make a user word swallow
// the characters around it. See docs/user-dictionary.md.
constexpr int kDefaultUserWordFrequency = 5000;
// The largest frequency an entry may give: beyond it the bigram graph's
// smoothing term alone would exceed a probability of one.
constexpr int kMaxUserWordFrequency = 1000000;
// The tag of an entry that gives none.
constexpr int kDefaultUserWordTag = kTagN;

// One bad line; line 0 stands for the file as a whole.
struct UserDictProblem {
  int line = 0;
  std::string message;  // UTF-8, without the file name or line number
};

// Parses the bytes of one user dictionary. Every entry of a good line
// becomes a DictWord (GBK word, tag handle, frequency) in *words, in file
// order; every bad line adds a problem: a word longer than
// kMaxWordBytes - 1 GBK bytes, holding a zero byte or not beginning with a
// GB2312 Chinese character, or holding a punctuation mark, a space or an
// ASCII character other than a letter or digit; a frequency that is not a
// whole number from 0 to kMaxUserWordFrequency, a tag not in `knownTags`
// (when it is empty, any tag of one or two letters), a character GBK cannot
// hold, bytes that are not valid in `encoding`, more than three fields.
// Messages quote fields in UTF-8, at most 60 characters of each. A UTF-8
// file given as GBK is one problem (line 0) and gives no entries. Returns
// true when there were no problems; *words then holds every entry.
bool ParseUserDictionary(std::string_view bytes, TextEncoding encoding,
                         const std::vector<int>& knownTags,
                         std::vector<DictWord>* words,
                         std::vector<UserDictProblem>* problems);

}  // namespace veldra

#endif  // VELDRA_ENGINE_LEXICON_USER_DICT_H_
