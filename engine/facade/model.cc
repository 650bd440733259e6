#include "engine/facade/model.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/facade/model_tables.h"
#include "engine/lexicon/file_bytes.h"
#include "engine/segment/segment.h"
#include "engine/tagging/roles.h"
#include "engine/text/class_words.h"

namespace veldra {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A table file's mark of whether a section follows: 0 or 1.
bool ReadMark(CTableReader* in, const char* what, bool* mark) {
  std::uint64_t value = 0;
  if (!in->GetUint64(&value, what)) return false;
  if (value > 1) return in->Fail(std::string(what) + " is neither 0 nor 1");
  *mark = value == 1;
  return true;
}

// Whether a recognizer's role dictionary was read from its file (not
// missing).
bool HasDictionaryFile(const CUnknowWord& recognizer) {
  for (const std::string& path : recognizer.missingFiles) {
    if (path.ends_with(".dct")) return false;
  }
  return true;
}

}  // namespace

CModel::CModel() {
  // The word net reads the core dictionary one atom at a time.
  coreDict_.IndexPrefixes();
  // The bigram graph reads the pair table; the dictionary answers only the
  // pairs the table leaves to it.
  bigramDict_.SkipIndex();
}

CModel::~CModel() = default;

ModelOrError CModel::Load(const std::string& dataDir) {
  ModelOrError result;
  auto model = std::make_shared<CModel>();
  if (model->LoadFrom(dataDir, &result.error)) result.model = std::move(model);
  return result;
}

bool CModel::LoadFrom(const std::string& dataDir, std::string* error) {
  const std::string base = dataDir + "/";
  // The compiled tables, when they stand for the files as they are; else
  // the tables are built below.
  const std::string tablesPath = base + kModelTablesFile;
  // The tables' arrays are views of the mapped file, which they keep.
  auto tableFile = std::make_shared<CFileBytes>();
  bool noTables = true;
  if (CTableWriter::Supported() &&
      !tableFile->ReadOptional(tablesPath, &noTables, error)) {
    return false;
  }
  CTableReader tables(tableFile->bytes(), tableFile);
  if (!noTables) {
    std::string problem;
    switch (ReadTablesHeader(dataDir, &tables, &problem)) {
      case TablesMatch::kCurrent:
        break;
      case TablesMatch::kStale:
        noTables = true;
        break;
      case TablesMatch::kBroken:
        *error = tablesPath + ": " + problem;
        return false;
    }
  }
  // The tables stand alone: a broken one is refused before the
  // dictionaries are read.
  TablesRead read;
  if (!noTables && !ReadTables(&tables, &read)) {
    *error = tablesPath + ": " + tables.error();
    return false;
  }
  // Without current tables the dictionaries come from their files; with
  // them they are read in place above.
  bool ok = !noTables || coreDict_.Load(base + "coreDict.dct", error);
  if (ok && !coreDict_.HasWords()) {
    // Every character would come out as a word of its own.
    *error = base + "coreDict.dct: holds no words";
    ok = false;
  }
  ok = ok && posContext_.LoadFile(base + "lexical.ctx", error);
  ok = ok && person_.Load(base + "nr", Person, error, read.roles[0]);
  ok = ok && place_.Load(base + "ns", Place, error, read.roles[1]);
  ok = ok && translit_.Load(base + "tr", Transliteration, error,
                            read.roles[2]);
  ok = ok && (!noTables || bigramDict_.Load(base + "BigramDict.dct", error));
  if (ok && noTables) {
    auto table = std::make_shared<CBigramTable>();
    table->Build(bigramDict_, kBigramTag);
    bigramTable_ = std::move(table);
  }
  ok = ok &&
       (read.formation || wordFormation_.Load(base + "wordform.mdl", error));
  ok = ok && (read.tagger || posTagger_.Load(base + "postag.mdl", error));
  ok = ok && (read.scorer || pathScorer_.Load(base + "scorer.mdl", error));
  // Without splitwords.txt the joint decision goes without its two rules.
  ok = ok && splitWords_.Load(base + "splitwords.txt", error);
  if (ok) {
    // The stop words belong to a complete load: a model without them would
    // go ahead silently with an empty set.
    const std::string path = base + "stopwords.txt";
    File stream(std::fopen(path.c_str(), "r"));
    if (stream == nullptr) {
      *error = path + ": cannot open: " + std::strerror(errno);
      ok = false;
    } else if (!stopWords_.ReadStopWords(stream.get())) {
      *error = path + ": cannot read";
      ok = false;
    }
  }
  if (ok && noTables) BuildWordRecords();
  return ok;
}

// The sections of the file, in order: the core dictionary with its index,
// the bigram dictionary, whether there are word records and the records,
// the bigram table, whether there is a trained tagger and its tables,
// whether there is a path scorer and its weights, whether there is a
// word-formation model and its tables, and for each role model whether
// there is a role dictionary and its entries and index.
bool CModel::ReadTables(CTableReader* in, TablesRead* read) {
  if (!coreDict_.LoadTables(in, "the core dictionary") ||
      !bigramDict_.LoadTables(in, "the bigram dictionary")) {
    return false;
  }
  bool hasRecords = false;
  if (!ReadMark(in, "the word records' mark", &hasRecords)) return false;
  if (hasRecords) {
    auto records = std::make_shared<CWordRecords>();
    if (!records->LoadTables(in, kMaxListedTags)) return false;
    wordRecords_ = std::move(records);
  }
  auto table = std::make_shared<CBigramTable>();
  if (!table->LoadTables(in)) return false;
  bigramTable_ = std::move(table);
  if (!ReadMark(in, "the tagger's mark", &read->tagger) ||
      (read->tagger && !posTagger_.LoadTables(in))) {
    return false;
  }
  if (!ReadMark(in, "the path scorer's mark", &read->scorer) ||
      (read->scorer && !pathScorer_.LoadTables(in))) {
    return false;
  }
  if (!ReadMark(in, "the formation model's mark", &read->formation) ||
      (read->formation && !wordFormation_.LoadTables(in))) {
    return false;
  }
  const struct {
    CUnknowWord* recognizer;
    bool* read;
    const char* mark;
    const char* name;
  } roles[] = {
      {&person_, &read->roles[0], "the person roles' mark",
       "the person role dictionary"},
      {&place_, &read->roles[1], "the place roles' mark",
       "the place role dictionary"},
      {&translit_, &read->roles[2], "the transliteration roles' mark",
       "the transliteration role dictionary"},
  };
  for (const auto& role : roles) {
    if (!ReadMark(in, role.mark, role.read) ||
        (*role.read &&
         !role.recognizer->roleDictionary.LoadTables(in, role.name))) {
      return false;
    }
  }
  if (!in->AtEnd()) return in->Fail("bytes after the last table");
  return true;
}

bool CModel::WriteTables(const std::string& dataDir,
                         std::string* error) const {
  if (!CTableWriter::Supported()) return true;
  CTableWriter out;
  if (!WriteTablesHeader(dataDir, &out, error)) return false;
  coreDict_.SaveTables(&out);
  bigramDict_.SaveTables(&out);
  out.PutUint64(wordRecords_ != nullptr ? 1 : 0);
  if (wordRecords_ != nullptr) wordRecords_->SaveTables(&out);
  if (bigramTable_ != nullptr) {
    bigramTable_->SaveTables(&out);
  } else {
    CBigramTable().SaveTables(&out);
  }
  // A tagger without a file, or without tags, is loaded from its file
  // again: missing, or read as it is.
  const bool tagger = posTagger_.missingFile().empty() && !posTagger_.empty();
  out.PutUint64(tagger ? 1 : 0);
  if (tagger) posTagger_.SaveTables(&out);
  // A scorer without a file keeps the joint decision's weights: loaded
  // from its (missing) file again.
  const bool scorer = pathScorer_.missingFile().empty();
  out.PutUint64(scorer ? 1 : 0);
  if (scorer) pathScorer_.SaveTables(&out);
  // A formation model without a file, or without features, is loaded from
  // its file again, as the tagger is.
  const bool formation =
      wordFormation_.missingFile().empty() && !wordFormation_.empty();
  out.PutUint64(formation ? 1 : 0);
  if (formation) wordFormation_.SaveTables(&out);
  // A role dictionary without a file is loaded from its (missing) file
  // again, and listed as missing.
  for (const CUnknowWord* recognizer : {&person_, &place_, &translit_}) {
    const bool dictionary = HasDictionaryFile(*recognizer);
    out.PutUint64(dictionary ? 1 : 0);
    if (dictionary) recognizer->roleDictionary.SaveTables(&out);
  }
  return WriteWholeFile(dataDir + "/" + kModelTablesFile, out.bytes(), error);
}

void CModel::BuildWordRecords() {
  // In TaggerKind order: person, place, transliteration.
  const CWordRecords::RoleModel roles[kRecordKinds] = {
      {&person_.roleDictionary, &person_.roleTagger.context},
      {&place_.roleDictionary, &place_.roleTagger.context},
      {&translit_.roleDictionary, &translit_.roleTagger.context},
  };
  auto records = std::make_shared<CWordRecords>();
  if (records->Build(coreDict_, posContext_, roles, kMaxListedTags,
                     role::kSplit)) {
    wordRecords_ = std::move(records);
  } else {
    wordRecords_.reset();
  }
}

void CModel::ShareFrom(const CModel& other) {
  coreDict_.ShareFrom(other.coreDict_);
  bigramDict_.ShareFrom(other.bigramDict_);
  bigramTable_ = other.bigramTable_;
  wordRecords_ = other.wordRecords_;
  posContext_.CopyFrom(other.posContext_);
  person_.ShareFrom(other.person_);
  translit_.ShareFrom(other.translit_);
  place_.ShareFrom(other.place_);
  wordFormation_.ShareFrom(other.wordFormation_);
  formationSettings_ = other.formationSettings_;
  posTagger_.ShareFrom(other.posTagger_);
  pathScorer_.ShareFrom(other.pathScorer_);
  stopWords_ = other.stopWords_;
  splitWords_ = other.splitWords_;
}

ModelPtr CModel::WithUserWords(const ModelPtr& base,
                               const std::vector<DictWord>& words,
                               int* added) {
  auto model = std::make_shared<CModel>();
  model->ShareFrom(*base);
  const int n = model->coreDict_.AddWords(words);
  if (added != nullptr) *added = n;
  // The core dictionary changed: the records take its answers for the
  // added words (or are gathered anew when the base has none).
  if (base->wordRecords_ != nullptr) {
    auto records = std::make_shared<CWordRecords>(*base->wordRecords_);
    records->UpdateCore(model->coreDict_, model->posContext_, words,
                        kMaxListedTags);
    model->wordRecords_ = std::move(records);
  } else {
    model->BuildWordRecords();
  }
  return model;
}

std::vector<std::string> CModel::MissingModelFiles(uint16_t stages) const {
  struct Stage {
    uint16_t bit;
    const CUnknowWord* recognizer;
    const char* what;
  };
  const Stage all[] = {
      {STAGE_PERSON, &person_, "person names"},
      {STAGE_PLACE, &place_, "place names"},
      {STAGE_TRANSLIT, &translit_, "transliterated names"},
  };
  std::vector<std::string> notes;
  for (const Stage& stage : all) {
    if ((stages & stage.bit) == 0) continue;
    for (const std::string& path : stage.recognizer->missingFiles) {
      notes.push_back(path + " is missing: " + stage.what + " (stage " +
                      std::to_string(stage.bit) + ") are not recognized");
    }
  }
  if ((stages & STAGE_UNKNOWN) != 0 && !wordFormation_.missingFile().empty()) {
    notes.push_back(wordFormation_.missingFile() +
                    " is missing: unknown ordinary words (stage 16) are not "
                    "proposed");
  }
  if ((stages & STAGE_TAGGER) != 0 && !posTagger_.missingFile().empty()) {
    notes.push_back(posTagger_.missingFile() +
                    " is missing: the trained tagger (stage 32) leaves the "
                    "tags as they are");
  }
  if ((stages & STAGE_SCORER) != 0 && !pathScorer_.missingFile().empty()) {
    notes.push_back(pathScorer_.missingFile() +
                    " is missing: the path scorer (stage 128) weighs the "
                    "words as the joint decision (stage 64) does");
  }
  return notes;
}

}  // namespace veldra
