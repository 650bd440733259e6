// CModel: everything the segmenter reads and never changes once loaded:
// the core and bigram dictionaries, the part-of-speech statistics, the
// person, place and transliteration role models, the word-formation model
// of unknown ordinary words, the trained part-of-speech tagger and the stop
// words. It is built once (from a
// data folder, or from another model and user words) and then shared,
// immutable, by every segmenter that reads it (std::shared_ptr<const
// CModel>); engine/facade/segmenter.h is the per-thread side.
//
// Thread-safety: a built model is only read, so any number of threads may
// use one at once. Building it is one thread's work.
#ifndef VELDRA_ENGINE_FACADE_MODEL_H_
#define VELDRA_ENGINE_FACADE_MODEL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/facade/stop_words.h"
#include "engine/lexicon/bigram_table.h"
#include "engine/lexicon/context_stat.h"
#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/split_words.h"
#include "engine/lexicon/table_file.h"
#include "engine/tagging/path_scorer.h"
#include "engine/tagging/pos_tagger.h"
#include "engine/tagging/unknown_word.h"
#include "engine/tagging/word_formation.h"
#include "engine/tagging/word_records.h"

namespace veldra {

// The stages of the sentence pipeline, as bits of a stage mask.
constexpr uint16_t STAGE_POS_TAG = 1;
constexpr uint16_t STAGE_PLACE = 2;
constexpr uint16_t STAGE_PERSON = 4;
constexpr uint16_t STAGE_TRANSLIT = 8;
constexpr uint16_t STAGE_UNKNOWN = 16;
// The trained part-of-speech tagger retags the best-ranked result
// (engine/tagging/pos_tagger.h).
constexpr uint16_t STAGE_TAGGER = 32;
// The joint decision: the refining pass weighs every candidate word with
// the word-formation model too (engine/tagging/joint_costs.h).
constexpr uint16_t STAGE_JOINT = 64;
// The trained path scorer: the refining pass weighs every candidate word
// with the weights the trainer learned over the bigram and word-formation
// models' views of it (engine/tagging/path_scorer.h), in place of the joint
// decision's one weight; the word net joins the candidate net as with 64.
constexpr uint16_t STAGE_SCORER = 128;
// Every stage: the highest mask a caller may ask for.
constexpr int kAllStages = STAGE_POS_TAG | STAGE_PLACE | STAGE_PERSON |
                           STAGE_TRANSLIT | STAGE_UNKNOWN | STAGE_TAGGER |
                           STAGE_JOINT | STAGE_SCORER;

class CModel;
using ModelPtr = std::shared_ptr<const CModel>;

// A model, or why there is none.
struct ModelOrError {
  ModelPtr model;     // null when the load failed
  std::string error;  // names the file and the cause when it failed
  explicit operator bool() const { return model != nullptr; }
};

class CModel {
 public:
  // An empty model: no words, no statistics. Segmenting over it runs, with
  // every character a word of its own.
  CModel();
  ~CModel();
  CModel(const CModel&) = delete;
  CModel& operator=(const CModel&) = delete;

  // Reads the data folder: coreDict.dct, lexical.ctx, nr/ns/tr .dct and
  // .ctx, BigramDict.dct, wordform.mdl, postag.mdl, scorer.mdl,
  // splitwords.txt, stopwords.txt. Missing role files, a missing
  // wordform.mdl, postag.mdl or scorer.mdl (MissingModelFiles lists them)
  // and a missing splitwords.txt are not an
  // error; every other missing, unreadable or malformed file is, and so is
  // a core dictionary without words.
  static ModelOrError Load(const std::string& dataDir);
  // `base` with `words` (engine/lexicon/user_dict.h) in its core
  // dictionary, and with it in the word net and the bigram graph's word
  // costs. The new model shares everything else with `base`, and the core
  // dictionary's contents until the words change them; `base` is left as it
  // is. *added (when given) receives the number of words applied.
  static ModelPtr WithUserWords(const ModelPtr& base,
                                const std::vector<DictWord>& words,
                                int* added = nullptr);

  // Writes `dataDir`/tables.bin (engine/facade/model_tables.h) with the
  // tables of this model, which was loaded from `dataDir` as its files are
  // now. False, with *error naming the file, when it cannot be written.
  // Nothing is written on a host whose byte order the tables do not have.
  bool WriteTables(const std::string& dataDir, std::string* error) const;

  // What the load found missing among the files a stage may go without,
  // as messages naming each missing file and what goes without it, for the
  // stages in `stages` (STAGE_* bits).
  std::vector<std::string> MissingModelFiles(uint16_t stages) const;

  const CDictionary& coreDict() const { return coreDict_; }
  const CDictionary& bigramDict() const { return bigramDict_; }
  // The bigram dictionary's pair counts by word ids (engine/lexicon/
  // bigram_table.h), built at load; null for a model that loaded nothing.
  const CBigramTable* bigramTable() const { return bigramTable_.get(); }
  const CContextStat& posContext() const { return posContext_; }
  // The role models; their taggers are not used here: every segmenter
  // runs recognizers of its own over the same data (CUnknowWord::ShareFrom).
  const CUnknowWord& person() const { return person_; }
  const CUnknowWord& place() const { return place_; }
  const CUnknowWord& translit() const { return translit_; }
  // What the role taggers read about each word of the core and role
  // dictionaries (engine/tagging/word_records.h), built at load and
  // brought up to date for user words; null when the dictionaries cannot
  // have records.
  const CWordRecords* wordRecords() const { return wordRecords_.get(); }
  const CWordFormation& wordFormation() const { return wordFormation_; }
  const FormationSettings& formationSettings() const {
    return formationSettings_;
  }
  // The trained part-of-speech tagger (postag.mdl; stage 32).
  const CPosTagger& posTagger() const { return posTagger_; }
  // The trained path scorer (scorer.mdl; stage 128).
  const CPathScorer& pathScorer() const { return pathScorer_; }
  // How often the corpus writes words split and whole (splitwords.txt).
  const CSplitWords& splitWords() const { return splitWords_; }
  const CStopWords& stopWords() const { return stopWords_; }
  bool IsStopWord(std::string_view word) const {
    return stopWords_.Contains(word);
  }
  // The part-of-speech tags of the data: the tags a user word may carry.
  const std::vector<int>& partOfSpeechTags() const {
    return posContext_.tagTable();
  }

 private:
  bool LoadFrom(const std::string& dataDir, std::string* error);
  // Which models a table file held (the others are read from their files).
  struct TablesRead {
    bool tagger = false;
    bool scorer = false;
    bool formation = false;
    bool roles[3] = {false, false, false};  // person, place, transliteration
  };
  // The tables after the header of a current table file.
  bool ReadTables(CTableReader* in, TablesRead* read);
  // wordRecords_ from the dictionaries and role statistics.
  void BuildWordRecords();
  void ShareFrom(const CModel& other);

  CDictionary coreDict_;
  CDictionary bigramDict_;
  std::shared_ptr<const CBigramTable> bigramTable_;
  CContextStat posContext_;
  CUnknowWord person_;
  CUnknowWord translit_;
  CUnknowWord place_;
  std::shared_ptr<const CWordRecords> wordRecords_;
  CWordFormation wordFormation_;
  FormationSettings formationSettings_;
  CPosTagger posTagger_;
  CPathScorer pathScorer_;
  CStopWords stopWords_;
  CSplitWords splitWords_;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_FACADE_MODEL_H_
