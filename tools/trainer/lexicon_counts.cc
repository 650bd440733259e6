#include "tools/trainer/lexicon_counts.h"

#include <algorithm>
#include <set>

#include "engine/text/class_words.h"
#include "engine/text/gbk.h"
#include "engine/text/tag_handle.h"
#include "tools/trainer/formation_training.h"

namespace veldra {

namespace {

// Tags of the class words in the core dictionary, of the bigram keys and of
// the sentence markers.
constexpr int kClassWordTag = 2;
constexpr int kBigramTag = 3;
constexpr int kBeginTag = 1;
constexpr int kEndTag = 4;

// Stop words are the frequent function words of the corpus: words whose
// most frequent tag is one of these, seen at least kStopMinCount times ...
const int kFunctionTags[] = {TagHandle('u'), TagHandle('p'), TagHandle('c'),
                             TagHandle('y'), TagHandle('e')};
constexpr int kStopMinCount = 10;
// ... and the very frequent pronouns and adverbs.
const int kFrequentTags[] = {TagHandle('r'), TagHandle('d')};
constexpr int kStopFrequentCount = 300;

// The cells the rough pass sees for a number or time word: its word net
// has no entry for a number of several characters, so every Chinese
// character (一, 九, 年, 第) is a cell of its own, and every run of digits
// is one atom with the class text "未##数".
std::vector<std::string> RoughNumberUnits(const std::string& word) {
  std::vector<std::string> units;
  for (size_t i = 0; i < word.size();) {
    const unsigned char b = static_cast<unsigned char>(word[i]);
    const bool ascii = b < 0x80;
    auto isDigit = [&](size_t k) {
      if (k >= word.size()) return false;
      if (ascii) return word[k] >= '0' && word[k] <= '9';
      return k + 1 < word.size() && CharKind(word.c_str() + k) == FullwidthDigit;
    };
    if (isDigit(i)) {
      const size_t step = ascii ? 1 : 2;
      while (isDigit(i)) i += step;
      units.push_back(kNumberClass);
      continue;
    }
    const size_t n = ascii || i + 1 >= word.size() ? 1 : 2;
    units.push_back(word.substr(i, n));
    i += n;
  }
  return units;
}

}  // namespace

bool ParseNameBigrams(const std::string& name, NameBigrams* out) {
  if (name == "class") {
    *out = NameBigrams::kClass;
  } else if (name == "tokens") {
    *out = NameBigrams::kTokens;
  } else if (name == "both") {
    *out = NameBigrams::kBoth;
  } else {
    return false;
  }
  return true;
}

const char* NameBigramsName(NameBigrams n) {
  switch (n) {
    case NameBigrams::kClass: return "class";
    case NameBigrams::kTokens: return "tokens";
    case NameBigrams::kBoth: return "both";
  }
  return "";
}

LexiconCounts::LexiconCounts(const LexiconOptions& options)
    : options_(options) {}

void LexiconCounts::CountBigram(const std::string& a, const std::string& b) {
  std::string key = a;
  key += '@';
  key += b;
  ++bigrams_[key];
}

void LexiconCounts::AddPunctuation(const CorpusToken& token) {
  if (options_.punctuationInCore && IsStorable(token.word)) {
    ++words_[token.word][token.tag];
  }
}

void LexiconCounts::AddSentence(const Sentence& sentence) {
  if (sentence.count == 0) return;
  std::vector<CorpusToken> tokens = sentence.Tokens();
  std::vector<ViewWord> view = BuildView(tokens);
  ++sentences_;
  tokens_ += sentence.count;
  viewWords_ += static_cast<long>(view.size());

  // Words and class counts.
  for (const ViewWord& v : view) {
    if (v.wordClass != WordClass::kPlain) ++classCounts_[v.wordClass];
    for (int k = 0; k < v.tokenCount; ++k) {
      const CorpusToken& t = tokens[v.firstToken + k];
      bool store = true;
      switch (v.wordClass) {
        case WordClass::kNumber:
        case WordClass::kTime:
        case WordClass::kString:
          // Word generation builds these from their characters; only the
          // single characters are words of their own.
          store = t.word.size() == 2;
          break;
        case WordClass::kPerson:
          store = options_.personWordsInCore;
          break;
        case WordClass::kPlain:
          store = t.tag != kTagW || options_.punctuationInCore;
          break;
        default:
          break;
      }
      if (!store) continue;
      if (!IsStorable(t.word)) {
        ++unstorable_;
        continue;
      }
      ++words_[t.word][t.tag];
      if (v.wordClass == WordClass::kPerson && k > 0 && t.tag == kTagNr) {
        ++givenNames_[t.word];
      }
    }
  }

  // Bigrams over the texts the graph will carry.
  auto isName = [](const ViewWord& v) {
    return v.wordClass == WordClass::kPerson || v.wordClass == WordClass::kPlace;
  };
  auto modeOf = [this](const ViewWord& v) {
    return v.wordClass == WordClass::kPerson ? options_.personBigrams
                                             : options_.placeBigrams;
  };
  // Class sequence: names as class words unless only their tokens count.
  std::vector<std::string> seq;
  std::vector<bool> seqIsName;
  seq.push_back(kBeginMarker);
  seqIsName.push_back(false);
  // Token sequence: names as their words (used for bigrams touching a name).
  std::vector<std::string> tokSeq;
  std::vector<bool> tokIsName;
  tokSeq.push_back(kBeginMarker);
  tokIsName.push_back(false);
  bool anyTokenNames = false;
  for (const ViewWord& v : view) {
    if (isName(v)) {
      NameBigrams mode = modeOf(v);
      seq.push_back(mode == NameBigrams::kTokens ? "" : ClassText(v.wordClass));
      seqIsName.push_back(mode == NameBigrams::kTokens);
      if (mode != NameBigrams::kClass) anyTokenNames = true;
      for (int k = 0; k < v.tokenCount; ++k) {
        tokSeq.push_back(tokens[v.firstToken + k].word);
        tokIsName.push_back(mode != NameBigrams::kClass);
      }
    } else {
      std::string text =
          v.wordClass == WordClass::kPlain ? v.text : ClassText(v.wordClass);
      seq.push_back(text);
      seqIsName.push_back(false);
      std::vector<std::string> units;
      if ((v.wordClass == WordClass::kNumber || v.wordClass == WordClass::kTime) &&
          options_.numberBigrams == NameBigrams::kBoth) {
        units = RoughNumberUnits(v.text);
      }
      if (units.size() < 2) {
        tokSeq.push_back(text);
        tokIsName.push_back(false);
      } else {
        // Also the pairs the rough pass meets: 第@一, 一@个, 未##数@月.
        for (std::string& u : units) {
          tokSeq.push_back(std::move(u));
          tokIsName.push_back(true);
        }
        anyTokenNames = true;
      }
    }
  }
  seq.push_back(kEndMarker);
  seqIsName.push_back(false);
  tokSeq.push_back(kEndMarker);
  tokIsName.push_back(false);
  // The class sequence, skipping pairs that touch a name counted by its
  // tokens only (the token sequence counts those).
  for (size_t i = 0; i + 1 < seq.size(); ++i) {
    if (seqIsName[i] || seqIsName[i + 1]) continue;
    CountBigram(seq[i], seq[i + 1]);
  }
  if (anyTokenNames) {
    for (size_t i = 0; i + 1 < tokSeq.size(); ++i) {
      if (tokIsName[i] || tokIsName[i + 1]) CountBigram(tokSeq[i], tokSeq[i + 1]);
    }
  }
  // Unknown ordinary words once more as "未##它", with their neighbours in
  // the class sequence: the pairs the recognizer's cells meet.
  if (unknownWords_ != nullptr && !unknownWords_->empty()) {
    std::vector<bool> unknown(seq.size(), false);
    bool any = false;
    for (size_t k = 0; k < view.size(); ++k) {
      const ViewWord& v = view[k];
      if (v.wordClass == WordClass::kPlain && v.tokenCount == 1 &&
          IsOrdinaryWord(tokens[v.firstToken]) && unknownWords_->count(v.text)) {
        unknown[k + 1] = true;
        any = true;
        ++unknownCount_;
      }
    }
    for (size_t i = 0; any && i + 1 < seq.size(); ++i) {
      if (!unknown[i] && !unknown[i + 1]) continue;
      if (seqIsName[i] || seqIsName[i + 1]) continue;
      CountBigram(unknown[i] ? kOtherClass : seq[i],
                  unknown[i + 1] ? kOtherClass : seq[i + 1]);
    }
  }

  // Part-of-speech transitions, markers included.
  int previous = kBeginTag;
  ++tagCounts_[kBeginTag];
  for (const ViewWord& v : view) {
    ++tagCounts_[v.tag];
    ++transitions_[{previous, v.tag}];
    previous = v.tag;
  }
  ++tagCounts_[kEndTag];
  ++transitions_[{previous, kEndTag}];
}

std::vector<WordRecord> LexiconCounts::CoreWords() const {
  std::vector<WordRecord> out;
  out.reserve(words_.size() + 8);
  for (const auto& [word, tags] : words_) {
    // A word with another tag whose nr readings were all given names is
    // stored without them.
    bool dropGivenName = false;
    if (!options_.givenNameReadings && tags.size() > 1) {
      auto nr = tags.find(kTagNr);
      auto given = givenNames_.find(word);
      dropGivenName = nr != tags.end() && given != givenNames_.end() &&
                      given->second == nr->second;
    }
    for (const auto& [tag, count] : tags) {
      if (dropGivenName && tag == kTagNr) continue;
      out.push_back({word, tag, count});
    }
  }
  const WordClass classes[] = {WordClass::kNumber, WordClass::kTime,
                               WordClass::kString, WordClass::kPerson,
                               WordClass::kPlace};
  for (WordClass c : classes) {
    auto it = classCounts_.find(c);
    out.push_back({ClassText(c), kClassWordTag,
                   it == classCounts_.end() ? 0 : it->second});
  }
  if (unknownWords_ != nullptr) {
    out.push_back({kOtherClass, kClassWordTag, unknownCount_});
  }
  if (options_.markersInCore) {
    out.push_back({kBeginMarker, kBeginTag, static_cast<int>(sentences_)});
    out.push_back({kEndMarker, kEndTag, static_cast<int>(sentences_)});
  }
  std::sort(out.begin(), out.end(), [](const WordRecord& a, const WordRecord& b) {
    return a.word != b.word ? a.word < b.word : a.tag < b.tag;
  });
  return out;
}

std::vector<WordRecord> LexiconCounts::BigramKeys() const {
  std::vector<WordRecord> out;
  out.reserve(bigrams_.size());
  for (const auto& [key, count] : bigrams_) {
    if (count < options_.minBigramCount || !IsStorable(key)) continue;
    out.push_back({key, kBigramTag, count});
  }
  std::sort(out.begin(), out.end(), [](const WordRecord& a, const WordRecord& b) {
    return a.word < b.word;
  });
  return out;
}

void LexiconCounts::PosStatistics(std::vector<int>* tagTable,
                                  ContextRecord* record) const {
  std::set<int> tags;
  for (const auto& [tag, count] : tagCounts_) tags.insert(tag);
  for (const auto& [word, wordTags] : words_) {
    for (const auto& [tag, count] : wordTags) tags.insert(tag);
  }
  tagTable->assign(tags.begin(), tags.end());
  const size_t n = tagTable->size();
  auto index = [&](int tag) {
    return static_cast<size_t>(
        std::lower_bound(tagTable->begin(), tagTable->end(), tag) -
        tagTable->begin());
  };
  record->key = 0;
  record->tagFrequencies.assign(n, 0);
  record->transitions.assign(n * n, 0);
  long total = 0;
  for (const auto& [tag, count] : tagCounts_) {
    record->tagFrequencies[index(tag)] = count;
    total += count;
  }
  record->totalFrequency = static_cast<int>(total);
  for (const auto& [pair, count] : transitions_) {
    record->transitions[index(pair.first) * n + index(pair.second)] = count;
  }
}

std::vector<std::string> LexiconCounts::StopWords() const {
  std::vector<std::string> out;
  for (const auto& [word, tags] : words_) {
    if (!IsAllHanzi(word.c_str())) continue;
    int total = 0, bestTag = 0, bestCount = -1;
    for (const auto& [tag, count] : tags) {
      total += count;
      if (count > bestCount) {
        bestCount = count;
        bestTag = tag;
      }
    }
    bool function = std::find(std::begin(kFunctionTags), std::end(kFunctionTags),
                              bestTag) != std::end(kFunctionTags);
    bool frequent = std::find(std::begin(kFrequentTags), std::end(kFrequentTags),
                              bestTag) != std::end(kFrequentTags);
    if ((function && total >= kStopMinCount) ||
        (frequent && total >= kStopFrequentCount)) {
      out.push_back(word);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace veldra
