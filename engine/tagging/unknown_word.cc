#include "engine/tagging/unknown_word.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/tagging/roles.h"
#include "engine/text/class_words.h"
#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

// Whether `path` is missing (as opposed to present but perhaps unreadable).
bool IsMissing(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

CUnknowWord::CUnknowWord() = default;

CUnknowWord::~CUnknowWord() = default;

bool CUnknowWord::Load(const std::string& pathPrefix, int kind,
                       std::string* error, bool dictionaryRead) {
  // A missing role file leaves the recognizer with empty data and is no
  // error (it is listed in missingFiles); a file that is there but cannot be
  // opened or read is. All steps run either way, and the first fault is the
  // one reported. Each file is opened once.
  std::string firstError;
  missingFiles.clear();
  auto load = [&](const std::string& path, auto read) {
    if (IsMissing(path)) {
      missingFiles.push_back(path);
      return;
    }
    std::string why;
    if (!read(path, &why) && firstError.empty()) {
      firstError = why.empty() ? path + ": cannot be read" : why;
    }
  };
  if (!dictionaryRead) {
    load(pathPrefix + ".dct", [&](const std::string& path, std::string* why) {
      return roleDictionary.Load(path, why);
    });
  }
  load(pathPrefix + ".ctx", [&](const std::string& path, std::string* why) {
    return roleTagger.context.LoadFile(path, why);
  });
  roleTagger.kind = static_cast<TaggerKind>(kind);
  if (kind == Person || kind == Transliteration) {
    newWordTag = kTagPersonClass;
    newWordText = kPersonClass;
  } else if (kind == Place) {
    newWordTag = kTagPlaceClass;
    newWordText = kPlaceClass;
  } else {
    newWordTag = 0;
  }
  if (!firstError.empty()) {
    if (error != nullptr) *error = firstError;
    return false;
  }
  return true;
}

void CUnknowWord::Clear() {
  roleDictionary.Clear();
  roleTagger.context.Clear();
}

void CUnknowWord::ShareFrom(const CUnknowWord& other) {
  if (&other == this) return;
  roleDictionary.ShareFrom(other.roleDictionary);
  roleTagger.context.CopyFrom(other.roleTagger.context);
  roleTagger.kind = other.roleTagger.kind;
  newWordTag = other.newWordTag;
  newWordText = other.newWordText;
}

bool CUnknowWord::Recognize(WordItem* items, const CDictionary& coreDictionary,
                            CDynamicArray& candidateNet,
                            const CSegGraph& atomGraph) {
  // Only a role tagger may look at a rough result: kind Pos would rewrite
  // its tags.
  if (roleTagger.kind != Person && roleTagger.kind != Place &&
      roleTagger.kind != Transliteration) {
    return true;
  }
  roleTagger.TagSentence(items, coreDictionary, roleDictionary);

  // Span offsets count from the begin marker, which is also the first atom,
  // so they fall on atom boundaries. One cursor serves all spans, which come
  // in increasing order.
  const int atomCount = static_cast<int>(atomGraph.atomCount());
  int a = 0;
  long long pos = 0;
  for (int k = 0; k < roleTagger.foundCount(); ++k) {
    const FoundSpan& span = roleTagger.foundSpan(k);
    while (a < atomCount && pos < span.start) pos += atomGraph.atomLength(a++);
    if (a >= atomCount) continue;
    const int first = a;
    const long long firstPos = pos;
    while (a < atomCount && pos < span.end) pos += atomGraph.atomLength(a++);
    if (first >= a) continue;
    // A word item holds at most kWordTextBytes - 1 bytes; the refined
    // result would cut a longer name's atoms short.
    if (pos - firstPos > kWordTextBytes - 1) continue;
    double value = 0;
    int tag = 0;
    candidateNet.GetCell(first, a, &value, &tag);
    // Only a strictly cheaper span replaces a cell; an existing cell keeps
    // its text.
    if (span.weight < value) {
      candidateNet.SetCell(first, a, span.weight, newWordTag,
                           newWordText.c_str());
    }
  }
  return true;
}

bool CUnknowWord::PrefersGivenName(const char* word) const {
  if (std::strlen(word) != 4) return false;
  const char* c1 = word;
  const char* c2 = word + 2;
  const CContextStat& stat = roleTagger.context;
  auto f = [&](const char* character, int r) {
    char buffer[3] = {character[0], character[1], '\0'};
    return static_cast<double>(roleDictionary.WordFrequency(buffer, r));
  };
  auto F = [&](int r) { return static_cast<double>(stat.TagFrequency(r)); };
  // The transition score gets 1 added before its logarithm, and the third
  // term of each sum subtracts the logarithm of the first role's frequency
  // a second time.
  using role::kGivenFirst, role::kGivenSecond, role::kSurname,
      role::kGivenSingle;
  double givenName =
      (std::log(f(c1, kGivenFirst) + 1) - std::log(F(kGivenFirst) + 1)) +
      (std::log(f(c2, kGivenSecond) + 1) - std::log(F(kGivenSecond) + 1)) +
      (stat.LogTransitionScorePlusOne(kGivenFirst, kGivenSecond) -
       std::log(F(kGivenFirst) + 1));
  double surnameAndName =
      (std::log(f(c1, kSurname) + 1) - std::log(F(kSurname) + 1)) +
      (std::log(f(c2, kGivenSingle) + 1) - std::log(F(kGivenSingle) + 1)) +
      (stat.LogTransitionScorePlusOne(kSurname, kGivenSingle) -
       std::log(F(kSurname) + 1));
  return surnameAndName < givenName;
}

}  // namespace veldra
