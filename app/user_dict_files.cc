/*
 * Collects the entries and the printable problems of several dictionary files in one pass, going
 * on after an unreadable file so that one call reports them all; the tags to check against are
 * loaded separately.
 */
#include "app/user_dict_files.h"

#include "engine/lexicon/context_stat.h"
#include "engine/lexicon/file_bytes.h"
#include "engine/lexicon/user_dict.h"

namespace veldra {

bool ReadUserDictionaries(const std::vector<std::string>& paths,
                          TextEncoding encoding,
                          const std::vector<int>& knownTags,
                          std::vector<DictWord>* words,
                          std::vector<std::string>* messages) {
  // Success means that the list did not grow, so messages the caller already had in it do not
  // count.
  const std::size_t before = messages->size();
  for (const std::string& path : paths) {
    std::string bytes;
    std::string error;
    if (!ReadFileBytes(path, &bytes, &error)) {
      messages->push_back(error);
      continue;
    }
    std::vector<UserDictProblem> problems;
    ParseUserDictionary(bytes, encoding, knownTags, words, &problems);
    for (const UserDictProblem& p : problems) {
      messages->push_back(p.line > 0
                              ? path + ":" + std::to_string(p.line) + ": " +
                                    p.message
                              : path + ": " + p.message);
    }
  }
  return messages->size() == before;
}

bool ReadDataTags(const std::string& dataDir, std::vector<int>* tags,
                  std::string* error) {
  CContextStat statistics;
  // On failure *tags keeps its old value.
  if (!statistics.LoadFile(dataDir + "/lexical.ctx", error)) return false;
  *tags = statistics.tagTable();
  return true;
}

}  // namespace veldra
