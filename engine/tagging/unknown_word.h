// CUnknowWord: a recognizer of unknown words (person, place or
// transliterated names). It role-tags a rough result with its own role
// dictionary and statistics and writes every recognized name span into the
// candidate net under its class tag and class text.
//
// Thread-safety: none; one recognizer per segmenter.
#ifndef VELDRA_ENGINE_TAGGING_UNKNOWN_WORD_H_
#define VELDRA_ENGINE_TAGGING_UNKNOWN_WORD_H_

#include <string>
#include <vector>

#include "engine/lexicon/dictionary.h"
#include "engine/segment/dynamic_array.h"
#include "engine/segment/seg_graph.h"
#include "engine/tagging/span.h"

namespace veldra {

class CUnknowWord {
 public:
  CUnknowWord();
  virtual ~CUnknowWord();
  CUnknowWord(const CUnknowWord&) = delete;
  CUnknowWord& operator=(const CUnknowWord&) = delete;

  // Loads pathPrefix + ".dct" and pathPrefix + ".ctx". Missing files are
  // not an error (the recognizer then works with empty data; they are
  // listed in missingFiles); a file that exists but cannot be opened, read
  // or parsed is: false, with *error naming it.
  // With `dictionaryRead`, the role dictionary is already read (from
  // compiled tables) and only the statistics are loaded.
  bool Load(const std::string& pathPrefix, int kind,
            std::string* error = nullptr, bool dictionaryRead = false);
  // Clears the role dictionary and the role statistics.
  void Clear();
  // Takes the loaded data of `other`: its role dictionary is shared
  // (CDictionary::ShareFrom), its statistics, kind and class copied; the
  // tagger's per-sentence state stays this object's own.
  void ShareFrom(const CUnknowWord& other);

  // Tags the rough result `items` with roles and adds each name found to
  // the candidate net as a cell over its atoms, unless the cell is there
  // already and no dearer, or the name is longer than a word holds
  // (kWordTextBytes - 1 bytes: a run of one character read as a name part
  // again and again), which the refining pass could only cut short.
  bool Recognize(WordItem* items, const CDictionary& coreDictionary,
                 CDynamicArray& candidateNet, const CSegGraph& atomGraph);
  // Whether a two-character word reads better as given-name characters
  // (roles C, D) than as surname and one-character given name (B, E).
  bool PrefersGivenName(const char* word) const;

  CDictionary roleDictionary;
  CSpan roleTagger;
  std::vector<std::string> missingFiles;  // of the last Load
  int newWordTag = 0;
  std::string newWordText;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_TAGGING_UNKNOWN_WORD_H_
