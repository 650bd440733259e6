// Writing .dct files: the other half of CDictionary's file format, used by
// the dictionary tools, the trainer and tests that need a small dictionary.
// Stateless; thread-safe.
#ifndef VELDRA_ENGINE_LEXICON_DICTIONARY_WRITER_H_
#define VELDRA_ENGINE_LEXICON_DICTIONARY_WRITER_H_

#include <string>
#include <vector>

namespace veldra {

struct WordRecord {
  std::string word;  // the full GBK word, first character included
  int tag = 0;
  int frequency = 0;
};

// Sorts `words` into bucket and lookup order and writes them to `path`.
// Fails (with *error) on a word without a bucket, a word longer than 99
// bytes or a duplicate (word, tag) pair; *error then names the word and, when
// `lineNumbers` is given, the line it came from (lineNumbers[i] for words[i]).
bool WriteDictionary(const std::vector<WordRecord>& words,
                     const std::string& path, std::string* error,
                     const std::vector<int>* lineNumbers = nullptr);

}  // namespace veldra

#endif  // VELDRA_ENGINE_LEXICON_DICTIONARY_WRITER_H_
