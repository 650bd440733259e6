#include "engine/facade/word_segment.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/facade/result_ranking.h"
#include "engine/text/class_words.h"

namespace veldra {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The message of ReadFileBytes for a file that cannot be opened.
std::string OpenError(const std::string& path) {
  return path + ": cannot open: " + std::strerror(errno);
}

}  // namespace

CWordSegment::CWordSegment() : rankedResults(kMaxResults) {
  segmenter.resultCount = 0;
  // The word net reads the core dictionary one atom at a time.
  coreDict.IndexPrefixes();
}

CWordSegment::~CWordSegment() { ReleaseResources(); }

bool CWordSegment::LoadResources(const std::string& startDir,
                                 std::string* error) {
  // Paths are built as std::string, so a start directory of any length is
  // joined whole; a path the system cannot open fails with its own cause.
  return LoadResourcesFromDir(startDir + "/data", error);
}

bool CWordSegment::LoadResourcesFromDir(const std::string& dataDir,
                                        std::string* error) {
  if (loaded != 0) return true;
  std::string message;
  std::string* why = error != nullptr ? error : &message;
  const std::string base = dataDir + "/";

  bool ok = coreDict.Load(base + "coreDict.dct", why);
  if (ok && !coreDict.HasWords()) {
    // Every character would come out as a word of its own.
    *why = base + "coreDict.dct: holds no words";
    ok = false;
  }
  if (ok) {
    ok = posTagger.context.LoadFile(base + "lexical.ctx", why);
    posTagger.kind = Pos;
  }
  ok = ok && personRecognizer.Load(base + "nr", Person, why);
  ok = ok && placeRecognizer.Load(base + "ns", Place, why);
  ok = ok && translitRecognizer.Load(base + "tr", Transliteration, why);
  ok = ok && bigramDict.Load(base + "BigramDict.dct", why);
  ok = ok && wordFormation.Load(base + "wordform.mdl", why);
  if (ok) {
    // The stop words belong to a complete load: without them the object
    // stays unloaded, so every later call fails the same way instead of
    // going ahead silently with an empty set.
    const std::string path = base + "stopwords.txt";
    File stream(std::fopen(path.c_str(), "r"));
    if (stream == nullptr) {
      *why = OpenError(path);
      ok = false;
    } else if (!stopWords.ReadStopWords(stream.get())) {
      *why = path + ": cannot read";
      ok = false;
    }
  }
  if (!ok) {
    // Nothing half-loaded stays behind.
    ClearResources();
    return false;
  }
  loaded = 1;
  return true;
}

std::vector<std::string> CWordSegment::MissingModelFiles(
    uint16_t stages) const {
  struct Stage {
    uint16_t bit;
    const CUnknowWord* recognizer;
    const char* what;
  };
  const Stage all[] = {
      {STAGE_PERSON, &personRecognizer, "person names"},
      {STAGE_PLACE, &placeRecognizer, "place names"},
      {STAGE_TRANSLIT, &translitRecognizer, "transliterated names"},
  };
  std::vector<std::string> notes;
  for (const Stage& stage : all) {
    if ((stages & stage.bit) == 0) continue;
    for (const std::string& path : stage.recognizer->missingFiles) {
      notes.push_back(path + " is missing: " + stage.what + " (stage " +
                      std::to_string(stage.bit) + ") are not recognized");
    }
  }
  if ((stages & STAGE_UNKNOWN) != 0 && !wordFormation.missingFile().empty()) {
    notes.push_back(wordFormation.missingFile() +
                    " is missing: unknown ordinary words (stage 16) are not "
                    "proposed");
  }
  return notes;
}

void CWordSegment::ReleaseResources() {
  if (loaded == 1) ClearResources();
  loaded = 0;
}

bool CWordSegment::ShareResources(const CWordSegment& model) {
  if (model.loaded != 1 || &model == this) return false;
  ReleaseResources();
  stopWords = model.stopWords;
  coreDict.ShareFrom(model.coreDict);
  bigramDict.ShareFrom(model.bigramDict);
  posTagger.context.CopyFrom(model.posTagger.context);
  posTagger.kind = model.posTagger.kind;
  personRecognizer.ShareFrom(model.personRecognizer);
  translitRecognizer.ShareFrom(model.translitRecognizer);
  placeRecognizer.ShareFrom(model.placeRecognizer);
  wordFormation.ShareFrom(model.wordFormation);
  formationSettings = model.formationSettings;
  loaded = 1;
  return true;
}

bool CWordSegment::LoadUserDictionary(std::string_view bytes,
                                      TextEncoding encoding,
                                      std::vector<UserDictProblem>* problems) {
  std::vector<DictWord> words;
  if (!ParseUserDictionary(bytes, encoding, partOfSpeechTags(), &words,
                           problems)) {
    return false;
  }
  AddUserWords(words);
  return true;
}

int CWordSegment::AddUserWords(const std::vector<DictWord>& words) {
  return coreDict.AddWords(words);
}

void CWordSegment::ClearResources() {
  stopWords.Clear();
  coreDict.Clear();
  bigramDict.Clear();
  posTagger.context.Clear();
  personRecognizer.Clear();
  translitRecognizer.Clear();
  placeRecognizer.Clear();
  wordFormation.Clear();
}

bool CWordSegment::SegmentSentence(const char* chunk) {
  const size_t chunkLen =
      chunk == nullptr ? 0 : strnlen(chunk, kMaxChunkBytes + 1);
  if (chunk == nullptr || chunkLen > kMaxChunkBytes) {
    // Refused rather than cut: the caller cuts its chunks at character
    // boundaries it knows; cutting here could split a character or a word.
    segmenter.resultCount = 0;
    rankedResults[0][0].text[0] = '\0';
    rankedResults[0][0].tag = -1;
    return false;
  }
  const size_t markerLen = std::strlen(kBeginMarker);
  char* at = sentence;
  std::memcpy(at, kBeginMarker, markerLen);
  at += markerLen;
  std::memcpy(at, chunk, chunkLen);
  at += chunkLen;
  std::memcpy(at, kEndMarker, markerLen);
  at += markerLen;
  *at = '\0';

  segmenter.RoughSegment(sentence, coreDict, bigramDict, smoothFactor);
  for (int i = 0; i < segmenter.resultCount; ++i) {
    WordItem* items = segmenter.results[i].data();
    if (stageMask & STAGE_PERSON) {
      personRecognizer.Recognize(items, coreDict, segmenter.candidateNet,
                                 segmenter.segGraph);
    }
    if (stageMask & STAGE_TRANSLIT) {
      translitRecognizer.Recognize(items, coreDict, segmenter.candidateNet,
                                   segmenter.segGraph);
    }
    if (stageMask & STAGE_PLACE) {
      placeRecognizer.Recognize(items, coreDict, segmenter.candidateNet,
                                segmenter.segGraph);
    }
  }
  if (stageMask & STAGE_UNKNOWN) {
    // The proposals depend on the sentence alone, not on the rough result,
    // so one pass serves all of them.
    wordFormation.Propose(segmenter.segGraph, coreDict, formationSettings,
                          kOtherClass, segmenter.candidateNet,
                          &formationScratch_);
  }
  segmenter.RefineSegment(bigramDict, coreDict, smoothFactor);
  if (stageMask & STAGE_POS_TAG) {
    for (int i = 0; i < segmenter.resultCount; ++i) {
      posTagger.TagSentence(segmenter.results[i].data(), coreDict, coreDict);
    }
  }
  RankResults();
  return true;
}

bool CWordSegment::RankResults() {
  const RankingModel model{posTagger.context, personRecognizer,
                           placeRecognizer.roleDictionary};
  return veldra::RankResults(segmenter.results, segmenter.resultCount, model,
                             &rankedResults, rankedScores);
}

bool CWordSegment::IsStopWord(const char* text) const {
  return text != nullptr && stopWords.Contains(text);
}

}  // namespace veldra
