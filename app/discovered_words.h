// The list of words a corpus-adaptive run discovered, written as a user
// dictionary (docs/user-dictionary.md) so that it can be reviewed, edited
// and given back with --user-dict: comment lines saying what the file is,
// then one word a line, "word frequency tag", followed by its evidence as
// a comment ("# 12 occurrences, 5 documents, 9 whole"), sorted by the
// written bytes.
//
// Thread-safety: stateless functions; safe on any thread.
#ifndef VELDRA_APP_DISCOVERED_WORDS_H_
#define VELDRA_APP_DISCOVERED_WORDS_H_

#include <string>
#include <vector>

#include "app/batch.h"
#include "app/candidate_table.h"
#include "engine/text/encoding.h"

namespace veldra {

// The file name every adaptive batch run writes in its output root.
inline constexpr char kDiscoveredWordsFile[] = "discovered-words.txt";

// Where an adaptive run over `scan` writes its list: the output root's
// kDiscoveredWordsFile. False with *error when a class folder of that name
// would write its summary there (checked before the first pass).
bool DiscoveredWordsPath(const ScanResult& scan, std::string* path,
                         std::string* error);

// The text of the list in `encoding` (UTF-8 or GBK), after a header that
// names the documents the words were learned from.
std::string FormatDiscoveredWords(const std::vector<DiscoveredWord>& words,
                                  uint64_t documents, TextEncoding encoding);

// Writes the list to `path` (through a temporary file). False with *error
// naming the file when it cannot be written.
bool WriteDiscoveredWords(const std::string& path,
                          const std::vector<DiscoveredWord>& words,
                          uint64_t documents, TextEncoding encoding,
                          std::string* error);

}  // namespace veldra

#endif  // VELDRA_APP_DISCOVERED_WORDS_H_
