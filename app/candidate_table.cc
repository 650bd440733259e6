#include "app/candidate_table.h"

#include <map>
#include <set>
#include <string_view>

#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

// The summed frequency of every reading of `word` in `dictionary`.
int TotalFrequency(const CDictionary& dictionary, std::string_view word) {
  constexpr int kCapacity = 32;
  int tags[kCapacity];
  int frequencies[kCapacity];
  int count = 0;
  if (!dictionary.ListTagsOf(word, tags, frequencies, kCapacity, &count)) {
    return 0;
  }
  int total = 0;
  for (int i = 0; i < count; ++i) total += frequencies[i];
  return total;
}

// Whether `text` is a dictionary word of two characters or more with one
// frequent one-character word before or after it.
bool IsWordAndAffix(const CDictionary& dictionary, std::string_view text,
                    int affixFrequency) {
  if (affixFrequency <= 0 || text.size() < 6) return false;
  const std::string_view head = text.substr(0, 2);
  const std::string_view tail = text.substr(text.size() - 2);
  return (dictionary.ContainsWordOf(text.substr(2), -1) &&
          TotalFrequency(dictionary, head) >= affixFrequency) ||
         (dictionary.ContainsWordOf(text.substr(0, text.size() - 2), -1) &&
          TotalFrequency(dictionary, tail) >= affixFrequency);
}

// The tests of one candidate's own evidence, as a table.
struct Test {
  bool (*pass)(const CandidateCounts& c, const DiscoverySettings& s);
};
constexpr Test kTests[] = {
    {[](const CandidateCounts& c, const DiscoverySettings& s) {
       return c.occurrences >= s.minOccurrences;
     }},
    {[](const CandidateCounts& c, const DiscoverySettings& s) {
       return c.documents >= s.minDocuments;
     }},
    {[](const CandidateCounts& c, const DiscoverySettings& s) {
       return c.whole >= s.minWholeShare * c.occurrences;
     }},
    {[](const CandidateCounts& c, const DiscoverySettings& s) {
       return c.edges >= s.minEdgeShare * c.occurrences;
     }},
    {[](const CandidateCounts& c, const DiscoverySettings& s) {
       return c.probability >= s.minMeanProbability * c.occurrences;
     }},
    {[](const CandidateCounts& c, const DiscoverySettings& s) {
       return c.left.Most() <= s.maxNeighborShare * c.occurrences &&
              c.right.Most() <= s.maxNeighborShare * c.occurrences;
     }},
};

// Whether a user dictionary may hold the word as it is written in the list
// (a first character of GB2312, the tag one of the data's...): the list
// must read back.
bool ReadsBack(std::string_view text, int tag, int frequency,
               const CModel& model) {
  const std::string line = std::string(text) + " " +
                           std::to_string(frequency) + " " + TagName(tag);
  std::vector<DictWord> words;
  std::vector<UserDictProblem> problems;
  return ParseUserDictionary(line, TextEncoding::Gbk,
                             model.partOfSpeechTags(), &words, &problems) &&
         words.size() == 1 && words[0].word == text;
}

bool PassesTests(const CandidateCounts& c, const DiscoverySettings& s) {
  for (const Test& test : kTests) {
    if (!test.pass(c, s)) return false;
  }
  return true;
}

}  // namespace

CCandidateTable::CCandidateTable(size_t capacity)
    : capacity_(capacity < 2 ? 2 : capacity) {}

void CCandidateTable::AddDocument(const CandidateMap& document) {
  ++documents_;
  for (const auto& [text, counts] : document) {
    auto at = table_.find(text);
    if (at == table_.end()) {
      table_.emplace(text, counts);
    } else {
      at->second.Add(counts);
    }
  }
  if (table_.size() > capacity_) Prune();
}

void CCandidateTable::Prune() {
  // The floor doubles until half the capacity is free, so pruning runs
  // rarely and the table keeps what is seen often.
  while (table_.size() > capacity_ / 2) {
    floor_ *= 2;
    for (auto at = table_.begin(); at != table_.end();) {
      at = at->second.occurrences < floor_ ? table_.erase(at) : std::next(at);
    }
  }
}

std::vector<DiscoveredWord> CCandidateTable::Select(
    const CModel& model, const DiscoverySettings& settings) const {
  const CDictionary& core = model.coreDict();
  std::map<std::string_view, const CandidateCounts*> passed;
  for (const auto& [text, c] : table_) {
    if (!PassesTests(c, settings) || core.ContainsWordOf(text, -1) ||
        IsWordAndAffix(core, text, settings.affixFrequency) ||
        !ReadsBack(text, c.tag, settings.frequency, model)) {
      continue;
    }
    passed.emplace(text, &c);
  }
  // The longest consistent candidate wins: one that a longer passing
  // candidate holds, when the longer one is seen often enough, is a piece
  // of it.
  std::set<std::string_view> pieces;
  for (const auto& [text, c] : passed) {
    for (size_t b = 0; b + 4 <= text.size(); b += 2) {
      for (size_t e = b + 4; e <= text.size(); e += 2) {
        if (e - b == text.size()) continue;
        const auto inner = passed.find(text.substr(b, e - b));
        if (inner != passed.end() &&
            c->occurrences >= settings.pieceShare * inner->second->occurrences) {
          pieces.insert(inner->first);
        }
      }
    }
  }
  std::vector<DiscoveredWord> kept;
  for (const auto& [text, c] : passed) {
    if (pieces.count(text) > 0) continue;
    DiscoveredWord word;
    word.text = std::string(text);
    word.tag = c->tag;
    word.frequency = settings.frequency;
    word.occurrences = c->occurrences;
    word.documents = c->documents;
    word.whole = c->whole;
    kept.push_back(std::move(word));
  }
  return kept;  // in the table's order: by text
}

std::vector<DictWord> AsUserWords(const std::vector<DiscoveredWord>& words) {
  std::vector<DictWord> out;
  out.reserve(words.size());
  for (const DiscoveredWord& w : words) {
    DictWord d;
    d.word = w.text;
    d.tag = w.tag;
    d.frequency = w.frequency;
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace veldra
