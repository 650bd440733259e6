// Training the name recognizers: role dictionaries (word, role, count) and
// role statistics for person (nr), place (ns) and transliterated (tr) names.
// Each sentence is aligned with the rough segmentation the recognizers will
// see at run time, and every rough word gets the role the recognizer should
// give it. Not thread-safe; one instance per training.
#ifndef VELDRA_TOOLS_TRAINER_ROLE_COUNTS_H_
#define VELDRA_TOOLS_TRAINER_ROLE_COUNTS_H_

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/lexicon/context_stat.h"
#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/dictionary_writer.h"
#include "engine/segment/word_item.h"
#include "engine/tagging/roles.h"
#include "tools/trainer/corpus_reader.h"

namespace veldra {

// A count multiplied by `scale`, rounded; a count above 0 stays above 0.
int ScaleCount(int count, double scale);
// Scales every count of a statistics record.
void ScaleRecord(double scale, ContextRecord* record);

enum class RoleModelKind { kPerson, kPlace, kTranslit };

struct RoleOptions {
  // Count, besides role::kStart -> first role, the transition role::kClose
  // -> role after every word with a single candidate, as the tagger carries
  // its closing tag into the next segment.
  bool taggerView = false;
  // A straddling word is listed as role::kSplit when it straddled at least
  // this often and in at least this share of its rough occurrences.
  int minSplitCount = 2;
  double minSplitShare = 0.3;
  // A place suffix word (role::kPlaceSuffix) needs this many joins in the
  // corpus.
  int minSuffixCount = 3;
  // A surname (role::kSurname) is listed when seen at least this often.
  int minSurnameCount = 2;
  // Words that the place model also learns as unknown words (experiment):
  // rare plain words, left out of the rough segmentation like names.
  const std::set<std::string>* unknownWords = nullptr;
  // Every count written is multiplied by this; the role dictionaries'
  // counts also by dictionaryScale.
  double scale = 1;
  double dictionaryScale = 1;
};

// The role data of one recognizer.
struct RoleModel {
  std::map<std::string, std::map<int, int>> words;  // word -> role -> count
  // Role sequences of the sentences: (word id, role) per position.
  std::vector<std::vector<std::pair<int, int>>> sequences;
  std::map<std::string, int> roughCounts;  // rough occurrences of split words
  long names = 0;
};

class RoleCounts {
 public:
  RoleCounts(const RoleOptions& options, const CDictionary& core);

  // `items`: the best rough result of the sentence (begin marker first, end
  // marker last, ended by an empty text). False when the rough words do not
  // spell the sentence (the sentence is then skipped).
  bool AddSentence(const std::vector<CorpusToken>& tokens, const WordItem* items);
  // Place suffix words are judged from the corpus words: a place word made
  // of a place word and one more character makes that character a suffix.
  void AddPlaceWord(const std::string& word);

  // Writes prefix.dct and prefix.ctx for each model into `dir`.
  bool Write(const std::string& dir, std::string* error) const;

  const RoleModel& model(RoleModelKind k) const {
    return models_[static_cast<int>(k)];
  }
  long sentences() const { return sentences_; }
  long skipped() const { return skipped_; }

  // The dictionary records and statistics of one model (for tests).
  std::vector<WordRecord> DictionaryRecords(RoleModelKind k) const;
  void Statistics(RoleModelKind k, std::vector<int>* tagTable,
                  ContextRecord* record) const;

 private:
  int Intern(const std::string& word);

  RoleOptions options_;
  const CDictionary& core_;
  std::unordered_map<std::string, int> ids_;
  std::vector<std::string> texts_;
  RoleModel models_[3];
  std::map<std::string, int> placeWords_;   // place words seen
  std::map<std::string, int> suffixJoins_;  // suffix character -> joins
  long sentences_ = 0;
  long skipped_ = 0;
};

}  // namespace veldra

#endif  // VELDRA_TOOLS_TRAINER_ROLE_COUNTS_H_
