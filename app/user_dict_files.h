// The user dictionaries named on the command line (--user-dict FILE, any
// number of times): read, parsed against the data's part-of-speech tags and
// reported as "FILE:LINE: problem" lines, before anything is segmented.
//
// Thread-safety: stateless functions; safe on any thread.
#ifndef VELDRA_APP_USER_DICT_FILES_H_
#define VELDRA_APP_USER_DICT_FILES_H_

#include <string>
#include <vector>

#include "engine/lexicon/dictionary.h"
#include "engine/text/encoding.h"

namespace veldra {

// Reads and parses every file of `paths` in `encoding`. True when all were
// read and no line was bad: *words holds every entry, files in the given
// order (a later entry of the same word and tag overrides an earlier one).
// Otherwise false and *messages holds one UTF-8 message per bad line or
// unreadable file, each beginning with the file name (and the line number).
bool ReadUserDictionaries(const std::vector<std::string>& paths,
                          TextEncoding encoding,
                          const std::vector<int>& knownTags,
                          std::vector<DictWord>* words,
                          std::vector<std::string>* messages);

// The part-of-speech tags of the data in `dataDir` (its lexical.ctx), for
// checking user dictionaries before a segmenter is loaded. False with
// *error naming the file when it cannot be read.
bool ReadDataTags(const std::string& dataDir, std::vector<int>* tags,
                  std::string* error);

}  // namespace veldra

#endif  // VELDRA_APP_USER_DICT_FILES_H_
