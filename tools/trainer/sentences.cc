#include "tools/trainer/sentences.h"

#include <cstring>

#include "engine/facade/segmenter.h"
#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

// Punctuation that ends a sentence, and what may still follow it.
const char* const kStopWords[] = {"。", "！", "？", "；", "…", "……"};
const char* const kClosers[] = {"”", "’", "）", "』", "》", "」", "〉"};

bool IsOneOf(const std::string& w, const char* const* list, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (w == list[i]) return true;
  }
  return false;
}

bool IsStop(const CorpusToken& t) {
  return t.tag == kTagW &&
         IsOneOf(t.word, kStopWords, sizeof(kStopWords) / sizeof(*kStopWords));
}
bool IsCloser(const CorpusToken& t) {
  return t.tag == kTagW &&
         IsOneOf(t.word, kClosers, sizeof(kClosers) / sizeof(*kClosers));
}

// Room for a sentence between its markers: its text, and its atoms, since
// a result holds at most kMaxResultWords words (the markers included) and a
// rough result may give every atom a word of its own.
constexpr int kMaxSentenceBytes = kMaxChunkBytes;
constexpr int kMaxSentenceAtoms = kMaxResultWords - 9;

// An upper bound of the atoms of a word: one per character.
int AtomBound(const std::string& w) {
  int n = 0;
  for (size_t i = 0; i < w.size(); ++n) {
    i += static_cast<unsigned char>(w[i]) >= 0x80 ? 2 : 1;
  }
  return n;
}

// Appends tokens [first, end) of the paragraph as sentences no longer than
// the limits, preferring to cut after punctuation.
void EmitWithinLimits(const CorpusParagraph& p, int first, int end,
                      std::vector<Sentence>* out) {
  while (first < end) {
    int bytes = 0, atoms = 0;
    int stop = first;
    int lastPunct = -1;
    while (stop < end) {
      const std::string& w = p.tokens[stop].word;
      if (bytes + static_cast<int>(w.size()) > kMaxSentenceBytes ||
          atoms + AtomBound(w) > kMaxSentenceAtoms) {
        break;
      }
      bytes += static_cast<int>(w.size());
      atoms += AtomBound(w);
      if (p.tokens[stop].tag == kTagW) lastPunct = stop;
      ++stop;
    }
    if (stop < end && lastPunct >= first && lastPunct + 1 < stop) {
      stop = lastPunct + 1;
    }
    if (stop == first) ++stop;  // a single oversized word stands alone
    Sentence s;
    s.paragraph = &p;
    s.first = first;
    s.count = stop - first;
    out->push_back(s);
    first = stop;
  }
}

}  // namespace

bool ParseSentenceSplit(const std::string& name, SentenceSplit* split) {
  if (name == "line") {
    *split = SentenceSplit::kLine;
  } else if (name == "stops") {
    *split = SentenceSplit::kStops;
  } else if (name == "punctuation") {
    *split = SentenceSplit::kPunctuation;
  } else {
    return false;
  }
  return true;
}

const char* SentenceSplitName(SentenceSplit split) {
  switch (split) {
    case SentenceSplit::kLine: return "line";
    case SentenceSplit::kStops: return "stops";
    case SentenceSplit::kPunctuation: return "punctuation";
  }
  return "";
}

std::vector<CorpusToken> Sentence::Tokens() const {
  return std::vector<CorpusToken>(paragraph->tokens.begin() + first,
                                  paragraph->tokens.begin() + first + count);
}

std::string Sentence::Text() const {
  std::string text;
  for (int i = 0; i < count; ++i) text += token(i).word;
  return text;
}

void SplitSentences(const CorpusParagraph& paragraph, SentenceSplit split,
                    std::vector<Sentence>* out) {
  const auto& tokens = paragraph.tokens;
  const int n = static_cast<int>(tokens.size());
  int start = 0;
  switch (split) {
    case SentenceSplit::kLine:
      EmitWithinLimits(paragraph, 0, n, out);
      return;
    case SentenceSplit::kStops:
      for (int i = 0; i < n; ++i) {
        if (!IsStop(tokens[i])) continue;
        int end = i + 1;
        while (end < n && (IsStop(tokens[end]) || IsCloser(tokens[end]))) ++end;
        EmitWithinLimits(paragraph, start, end, out);
        start = end;
        i = end - 1;
      }
      EmitWithinLimits(paragraph, start, n, out);
      return;
    case SentenceSplit::kPunctuation:
      for (int i = 0; i <= n; ++i) {
        if (i < n && tokens[i].tag != kTagW) continue;
        EmitWithinLimits(paragraph, start, i, out);
        start = i + 1;
      }
      return;
  }
}

}  // namespace veldra
