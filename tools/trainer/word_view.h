// How the segmenter sees the words of an annotated sentence: which corpus
// words it turns into class words ("未##数", "未##时", "未##串", names) and
// which tag it gives them. The trainer counts its statistics over this view,
// because these are the word texts the bigram graph and the taggers meet at
// run time. Stateless functions; thread-safe.
#ifndef VELDRA_TOOLS_TRAINER_WORD_VIEW_H_
#define VELDRA_TOOLS_TRAINER_WORD_VIEW_H_

#include <string>
#include <vector>

#include "tools/trainer/corpus_reader.h"

namespace veldra {

enum class WordClass {
  kPlain,   // an ordinary word, looked up by its text
  kNumber,  // becomes "未##数" in word generation
  kTime,    // becomes "未##时"
  kString,  // a run of letters: "未##串"
  kPerson,  // a person or transliterated name: "未##人"
  kPlace,   // a place name: "未##地"
};

// The class text of a class ("未##数", ...); empty for kPlain.
const char* ClassText(WordClass c);
// The class tag handle (-0x6D00, ...); 0 for kPlain.
int ClassTag(WordClass c);

// What word generation makes of `word` when it stands alone on a path: a
// number or a time when the engine's number and time rule
// (engine/segment/number_words.h) makes one item of it, read as one path
// word or as a numeral and the unit after it (１９９８年, 六月份, 十点,
// 第一); else a letter string, or a plain word. Names are not decided here.
WordClass ClassifyText(const std::string& word);

// True when `word` can be stored in a dictionary: its first character has a
// bucket and it is at most 99 bytes long.
bool IsStorable(const std::string& word);

// One word of a sentence as the segmenter sees it.
struct ViewWord {
  std::string text;     // the corpus text (joined for a name of two tokens)
  int tag = 0;          // part-of-speech tag of the view
  WordClass wordClass = WordClass::kPlain;
  int firstToken = 0;   // the corpus tokens it covers
  int tokenCount = 1;
};

// Groups the tokens of a sentence into view words: a Chinese person name
// written as surname and given name ("江/nr  泽民/nr", or with two surnames
// "陈/nr  方/nr  安生/nr") becomes one kPerson word; every other nr token is a kPerson word of its own, every ns token a
// kPlace word; numbers, times and letter strings get their class.
std::vector<ViewWord> BuildView(const std::vector<CorpusToken>& tokens);

}  // namespace veldra

#endif  // VELDRA_TOOLS_TRAINER_WORD_VIEW_H_
