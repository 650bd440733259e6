/*
 * Learns how the words of a rough segmentation relate to annotated names, separately for persons,
 * places and transliterations. AddSentence lines up the rough words with the corpus tokens by byte
 * offset, collects the names of each kind and has AssignRoles cut and label the pieces, whose
 * counts and role sequences gather in one model per kind. DictionaryRecords filters those counts,
 * and Statistics builds role transitions from the sequences and the filtered records. Write scales
 * and saves both, so all sentences and place words must have been added before it.
 */
#include "tools/trainer/role_counts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "engine/tagging/span.h"
#include "engine/text/class_words.h"
#include "engine/text/gbk.h"
#include "engine/text/tag_handle.h"
#include "tools/trainer/word_view.h"

namespace veldra {

namespace {

// Prefixes before a surname ("老张", "小许") and stand-ins for a given name
// after it ("张某", "侯老").
const char* const kPrefixChars[] = {"老", "小", "阿", "大"};
// Checked against the second half of a two-character token and against a whole piece after a
// surname; the two-character entry can match only the latter.
const char* const kStandInWords[] = {"某", "老", "×", "××"};

bool IsIn(const std::string& w, const char* const* list, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (w == list[i]) return true;
  }
  return false;
}

// `at` must be the first byte of a character, as a trail byte cannot be told apart here.
int CharLength(const std::string& text, int at) {
  return static_cast<unsigned char>(text[at]) >= 0x80 ? 2 : 1;
}

int CharCount(const std::string& w) {
  int n = 0;
  for (size_t i = 0; i < w.size(); ++n) {
    i += static_cast<unsigned char>(w[i]) >= 0x80 ? 2 : 1;
  }
  return n;
}

// A name written in characters that one transliteration set covers.
bool IsTransliterated(const std::string& w) {
  return IsAllHanzi(w.c_str()) && CharCount(w) >= 2 &&
         MaxTransliterationCount(w.c_str()) == CharCount(w);
}

// One part of a person name with the role of its characters.
struct Unit {
  // Byte offsets into the sentence text, with `end` exclusive.
  int start;
  int end;
  int role;
};

// A name in a sentence: byte range over the sentence text, and for person
// names the parts.
struct NameSpan {
  int start;
  int end;
  // Stays empty for places and transliterations.
  std::vector<Unit> units;
};

// The person-name parts of a kPerson view word, or false when the name
// does not have the shape of a Chinese name (a foreign name).
bool PersonUnits(const std::vector<CorpusToken>& tokens, const ViewWord& v,
                 int start, std::vector<Unit>* units) {
  // On false, `units` may hold parts already added: a three-character given name after two surname
  // tokens leaves both surnames in it. The caller must then drop them.
  units->clear();
  std::vector<std::string> parts;
  for (int k = 0; k < v.tokenCount; ++k) parts.push_back(tokens[v.firstToken + k].word);
  int at = start;
  // Each call moves `at` forward, so parts have to be added from left to right.
  auto add = [&](int bytes, int r) {
    units->push_back({at, at + bytes, r});
    at += bytes;
  };
  auto addGiven = [&](const std::string& g) {
    // Sizes are in bytes, two per character: a given name has one or two characters, and other
    // lengths reject the name.
    if (g.size() == 2) {
      add(2, role::kGivenSingle);
    } else if (g.size() == 4) {
      add(2, role::kGivenFirst);
      add(2, role::kGivenSecond);
    } else {
      return false;
    }
    return true;
  };
  for (const std::string& p : parts) {
    if (!IsAllHanzi(p.c_str()) || p.empty()) return false;
  }
  // Three tokens are read as two one-character surnames followed by the given name.
  if (parts.size() == 3) {
    if (parts[0].size() != 2 || parts[1].size() != 2) return false;
    add(2, role::kSurname);
    add(2, role::kSurname);
    return addGiven(parts[2]);
  }
  if (parts.size() == 2) {
    // A surname of two characters stays one unit of 4 bytes; PersonInsideRole still accepts its
    // single characters.
    if (parts[0].size() > 4) return false;
    add(static_cast<int>(parts[0].size()), role::kSurname);
    return addGiven(parts[1]);
  }
  const std::string& w = parts[0];
  if (w.size() == 2) {
    add(2, role::kSurname);
    return true;
  }
  if (w.size() != 4) return false;
  std::string c1 = w.substr(0, 2), c2 = w.substr(2, 2);
  if (IsIn(c1, kPrefixChars, std::size(kPrefixChars))) {
    add(2, role::kPrefix);
    add(2, role::kSurname);
    return true;
  }
  if (IsIn(c2, kStandInWords, std::size(kStandInWords))) {
    add(2, role::kSurname);
    add(2, role::kGivenStandIn);
    return true;
  }
  // Leaves the name to the transliteration check in AddSentence. A doubled character is exempt and
  // counts as a given name.
  if (c1 != c2 && IsTransliterated(w)) return false;
  add(2, role::kGivenFirst);
  add(2, role::kGivenSecond);
  return true;
}

// The role of a piece [a, b) that lies inside a person name.
int PersonInsideRole(const NameSpan& name, int a, int b) {
  const auto& u = name.units;
  for (size_t i = 0; i < u.size(); ++i) {
    if (u[i].start == a && u[i].end == b) return u[i].role;
    // Part of a two-character surname: each character is a surname.
    if (u[i].role == role::kSurname && a >= u[i].start && b <= u[i].end) {
      return role::kSurname;
    }
    // The piece joins two neighbouring parts. With a surname at [0,2) and given characters at
    // [2,4) and [4,6), the piece [0,4) is surname plus first character and [2,6) is the whole
    // given name.
    if (i + 1 < u.size() && u[i].start == a && u[i + 1].end == b) {
      int r1 = u[i].role, r2 = u[i + 1].role;
      if (r1 == role::kSurname && r2 == role::kGivenFirst) {
        return role::kSurnameGivenFirst;
      }
      if (r1 == role::kSurname && r2 == role::kGivenSingle) {
        return role::kSurnameGivenSingle;
      }
      if (r1 == role::kGivenFirst && r2 == role::kGivenSecond) {
        return role::kGivenWhole;
      }
    }
  }
  // Also the result for a piece over three parts, or over a prefix and its surname.
  return role::kOther;
}

struct Piece {
  int start;
  int end;
  int role;
};

struct RoughWord {
  int start;
  int end;
  std::string text;
};

// Cuts the rough words into role-tagging positions for one model and gives
// each its role. Straddling words whose first character alone lies on the
// other side of a name edge become two pieces; they are reported in
// `splitWords`.
std::vector<Piece> AssignRoles(RoleModelKind kind, const std::string& text,
                               const std::vector<RoughWord>& rough,
                               const std::vector<NameSpan>& names,
                               std::vector<std::string>* splitWords) {
  std::vector<Piece> pieces;
  std::vector<int> pieceName;  // index of the name a piece lies in, or -1
  std::vector<bool> nameSplit(names.size(), false);
  std::vector<bool> nameBroken(names.size(), false);
  // Moves only forward, so the names must be sorted and must not overlap; AddSentence collects
  // them in sentence order.
  size_t n = 0;  // first name that may still overlap
  for (const RoughWord& w : rough) {
    while (n < names.size() && names[n].end <= w.start) ++n;
    int a = w.start, b = w.end;
    if (n >= names.size() || names[n].start >= b) {
      pieces.push_back({a, b, role::kOther});
      pieceName.push_back(-1);
      continue;
    }
    const NameSpan& name = names[n];
    if (a >= name.start && b <= name.end) {
      pieces.push_back({a, b, role::kOther});
      pieceName.push_back(static_cast<int>(n));
      continue;
    }
    int first = CharLength(text, a);
    // The word's first character is outside and the rest inside: for a name at [4,8), the word
    // [2,6) becomes [2,4) and [4,6).
    if (a < name.start && a + first == name.start && b <= name.end) {
      pieces.push_back({a, name.start, role::kOther});
      pieceName.push_back(-1);
      pieces.push_back({name.start, b, role::kOther});
      pieceName.push_back(static_cast<int>(n));
      splitWords->push_back(w.text);
      nameSplit[n] = true;
      continue;
    }
    // The word's first character is the last one of the name: for a name at [0,4), the word [2,6)
    // becomes [2,4) and [4,6). The rest must not reach the next name, or it would lie in two spans
    // at once.
    if (a >= name.start && a + first == name.end && b > name.end &&
        (n + 1 >= names.size() || names[n + 1].start >= b)) {
      pieces.push_back({a, name.end, role::kOther});
      pieceName.push_back(static_cast<int>(n));
      pieces.push_back({name.end, b, role::kOther});
      pieceName.push_back(-1);
      splitWords->push_back(w.text);
      nameSplit[n] = true;
      continue;
    }
    // Straddles in a way no split repairs: the name cannot be recognized.
    for (size_t k = n; k < names.size() && names[k].start < b; ++k) {
      nameBroken[k] = true;
    }
    pieces.push_back({a, b, role::kOther});
    // Neither a name index nor -1, so both loops below pass over the piece and it keeps kOther.
    pieceName.push_back(-2);
  }

  // Roles inside names.
  std::vector<int> insideCount(names.size(), 0);
  // The totals are needed beforehand, because the last piece of a name is known only by its count.
  for (int idx : pieceName) {
    if (idx >= 0) ++insideCount[idx];
  }
  std::vector<int> seen(names.size(), 0);
  for (size_t i = 0; i < pieces.size(); ++i) {
    int idx = pieceName[i];
    if (idx < 0 || nameBroken[idx]) continue;
    const NameSpan& name = names[idx];
    int order = seen[idx]++;
    int count = insideCount[idx];
    // Person roles depend on which name part a piece covers, the other two models only on its
    // position in the name.
    if (kind == RoleModelKind::kPerson) {
      pieces[i].role = PersonInsideRole(name, pieces[i].start, pieces[i].end);
      continue;
    }
    // A name that is exactly one rough word needs no recognition and stays kOther. If cutting a
    // word exposed it, it is marked as a name start.
    if (count == 1) {
      pieces[i].role = nameSplit[idx] ? role::kNameFirst : role::kOther;
    } else if (order == 0) {
      pieces[i].role = role::kNameFirst;
    } else if (order == count - 1) {
      pieces[i].role = role::kNameLast;
    } else {
      pieces[i].role = role::kNameMiddle;
    }
  }

  // Context roles.
  for (size_t i = 0; i < pieces.size(); ++i) {
    // Only pieces outside names get a context role, decided by whether their edges touch a name.
    if (pieceName[i] != -1) continue;
    bool before = false, after = false;
    const NameSpan* afterName = nullptr;
    for (const NameSpan& name : names) {
      if (name.start == pieces[i].end) before = true;
      if (name.end == pieces[i].start) {
        after = true;
        afterName = &name;
      }
    }
    if (before && after) {
      pieces[i].role = role::kBetween;
    } else if (before) {
      pieces[i].role = role::kBefore;
    } else if (after) {
      pieces[i].role = role::kAfter;
      // "张某": a stand-in for the given name after a lone surname.
      if (kind == RoleModelKind::kPerson && !afterName->units.empty() &&
          afterName->units.back().role == role::kSurname) {
        std::string w = text.substr(pieces[i].start, pieces[i].end - pieces[i].start);
        if (IsIn(w, kStandInWords, std::size(kStandInWords))) {
          pieces[i].role = role::kGivenStandIn;
        }
      }
    }
  }
  return pieces;
}

// Number of candidates the role tagger gives a word without dictionary
// entries (its default candidates).
int DefaultCandidateCount(RoleModelKind kind, const std::string& w) {
  // Indexed by the numeric value of the kind, so the order must follow RoleModelKind.
  static constexpr TaggerKind kTaggers[] = {Person, Place, Transliteration};
  DefaultRole roles[kMaxDefaultRoles];
  return DefaultRoles(kTaggers[static_cast<int>(kind)], w.c_str(), roles);
}

}  // namespace

// A positive count never drops to 0, so something seen in training does not look unseen: 3 at
// scale 0.1 gives 1, and 27 gives 3. Zero stays zero.
int ScaleCount(int count, double scale) {
  if (count <= 0 || scale == 1.0) return count;
  long long scaled = std::llround(count * scale);
  return scaled < 1 ? 1 : static_cast<int>(scaled);
}

void ScaleRecord(double scale, ContextRecord* record) {
  // Scaled on its own, so it can differ from the sum of the scaled tags: three counts of 1 at
  // scale 0.1 stay 1 each, while their total becomes 1.
  record->totalFrequency = ScaleCount(record->totalFrequency, scale);
  for (int& f : record->tagFrequencies) f = ScaleCount(f, scale);
  for (int& t : record->transitions) t = ScaleCount(t, scale);
}

RoleCounts::RoleCounts(const RoleOptions& options, const CDictionary& core)
    : options_(options), core_(core) {}

// Gives each distinct text one id, its index in texts_, so that sequences can store integers
// instead of strings.
int RoleCounts::Intern(const std::string& word) {
  auto [it, added] = ids_.emplace(word, static_cast<int>(texts_.size()));
  if (added) texts_.push_back(word);
  return it->second;
}

// These counts serve only the suffix rule in DictionaryRecords.
void RoleCounts::AddPlaceWord(const std::string& word) { ++placeWords_[word]; }

// `items` must end with an item of empty text. On false only skipped_ has changed, because every
// check comes before the first count.
bool RoleCounts::AddSentence(const std::vector<CorpusToken>& tokens,
                             const WordItem* items) {
  std::string text;
  for (const CorpusToken& t : tokens) text += t.word;
  // Rough words between the markers, with their byte ranges.
  std::vector<RoughWord> rough;
  int at = 0;
  int count = 0;
  while (items[count].text[0] != 0) ++count;
  if (count < 2 || std::strcmp(items[0].text, kBeginMarker) != 0 ||
      std::strcmp(items[count - 1].text, kEndMarker) != 0) {
    ++skipped_;
    return false;
  }
  for (int i = 1; i + 1 < count; ++i) {
    int len = static_cast<int>(std::strlen(items[i].text));
    rough.push_back({at, at + len, items[i].text});
    at += len;
  }
  // Names are located by token offsets and pieces by rough-word offsets, so both must spell the
  // same text. Checking the length first also keeps the ranges compared below within the text.
  if (at != static_cast<int>(text.size())) {
    ++skipped_;
    return false;
  }
  for (const RoughWord& w : rough) {
    if (text.compare(w.start, w.end - w.start, w.text) != 0) {
      ++skipped_;
      return false;
    }
  }
  ++sentences_;

  // Names of each model.
  std::vector<ViewWord> view = BuildView(tokens);
  // Running byte offsets with one extra entry for the end: tokens of 2, 4 and 2 bytes give 0, 2,
  // 6, 8.
  std::vector<int> tokenStart(tokens.size() + 1, 0);
  for (size_t i = 0; i < tokens.size(); ++i) {
    tokenStart[i + 1] = tokenStart[i] + static_cast<int>(tokens[i].word.size());
  }
  std::vector<NameSpan> persons, places, translits;
  for (const ViewWord& v : view) {
    int start = tokenStart[v.firstToken];
    int end = tokenStart[v.firstToken + v.tokenCount];
    if (v.wordClass == WordClass::kPerson) {
      NameSpan span{start, end, {}};
      // A person name that has neither a Chinese shape nor a full transliteration enters no model,
      // and its words count as ordinary text.
      if (PersonUnits(tokens, v, start, &span.units)) {
        persons.push_back(span);
      } else if (IsTransliterated(v.text)) {
        translits.push_back({start, end, {}});
      }
    } else if (v.wordClass == WordClass::kPlace ||
               (options_.unknownWords && options_.unknownWords->count(v.text))) {
      // Words listed in unknownWords are learned as places too, whatever their class, unless they
      // are person names.
      places.push_back({start, end, {}});
    }
  }

  const std::vector<NameSpan>* byKind[3] = {&persons, &places, &translits};
  // Each model sees the whole sentence but only its own names, so a place name is plain context
  // for the person model.
  for (int k = 0; k < 3; ++k) {
    RoleModel& model = models_[k];
    std::vector<std::string> splitWords;
    std::vector<Piece> pieces = AssignRoles(static_cast<RoleModelKind>(k), text,
                                            rough, *byKind[k], &splitWords);
    model.names += static_cast<long>(byKind[k]->size());
    // Counted in addition to the two pieces, under the uncut word.
    for (const std::string& w : splitWords) ++model.words[w][role::kSplit];
    std::vector<std::pair<int, int>> seq;
    seq.reserve(pieces.size());
    for (const Piece& p : pieces) {
      std::string w = text.substr(p.start, p.end - p.start);
      ++model.words[w][p.role];
      seq.emplace_back(Intern(w), p.role);
    }
    // Counts the words before cutting; DictionaryRecords measures the share of splits against
    // this.
    for (const RoughWord& w : rough) ++model.roughCounts[w.text];
    model.sequences.push_back(std::move(seq));
  }
  return true;
}

std::vector<WordRecord> RoleCounts::DictionaryRecords(RoleModelKind k) const {
  const RoleModel& model = models_[static_cast<int>(k)];
  std::vector<WordRecord> out;
  for (const auto& [word, roles] : model.words) {
    if (!IsStorable(word)) continue;
    char buffer[kMaxWordBytes];
    std::snprintf(buffer, sizeof buffer, "%s", word.c_str());
    bool inCore = core_.ContainsWord(buffer, -1);
    for (const auto& [r, count] : roles) {
      // Role 0 of a core word comes from the core dictionary at run time.
      if (r == role::kOther && inCore) continue;
      // Applies to the person model alone, where rare surnames are left out.
      if (k == RoleModelKind::kPerson && r == role::kSurname &&
          count < options_.minSurnameCount) {
        continue;
      }
      if (r == role::kSplit) {
        auto it = model.roughCounts.find(word);
        int seen = it == model.roughCounts.end() ? count : it->second;
        // A split must be both frequent enough and typical of the word: 3 splits in 100
        // occurrences pass a share of 0.02 but not 0.05.
        if (count < options_.minSplitCount ||
            count < options_.minSplitShare * seen) {
          continue;
        }
      }
      out.push_back({word, r, count});
    }
  }
  if (k == RoleModelKind::kPlace) {
    // Suffix words: the last character of place words made of another place
    // word and that character (北京 + 市).
    std::map<std::string, int> joins;
    for (const auto& [word, count] : placeWords_) {
      // At least three characters, so that two or more remain once the suffix is removed.
      if (word.size() < 6 || !IsAllHanzi(word.c_str())) continue;
      std::string head = word.substr(0, word.size() - 2);
      // Adds the longer word's count: 北京市 seen 5 times adds 5 to 市, provided 北京 was added as well.
      if (placeWords_.count(head)) joins[word.substr(word.size() - 2)] += count;
    }
    for (const auto& [suffix, count] : joins) {
      if (count < options_.minSuffixCount) continue;
      bool merged = false;
      // Adds to a record already present, so that a word does not get two entries with the same
      // role.
      for (WordRecord& r : out) {
        if (r.word == suffix && r.tag == role::kPlaceSuffix) {
          r.frequency += count;
          merged = true;
        }
      }
      if (!merged) out.push_back({suffix, role::kPlaceSuffix, count});
    }
  }
  return out;
}

void RoleCounts::Statistics(RoleModelKind k, std::vector<int>* tagTable,
                            ContextRecord* record) const {
  const RoleModel& model = models_[static_cast<int>(k)];
  // Candidate counts decide where the tagger closes its segments.
  std::map<std::string, int> entryCount;
  // The number of roles stored per word after filtering, not the number seen in the corpus.
  for (const WordRecord& r : DictionaryRecords(k)) ++entryCount[r.word];
  auto single = [&](const std::string& w) {
    auto it = entryCount.find(w);
    int n = it == entryCount.end() ? 0 : it->second;
    char buffer[kMaxWordBytes];
    std::snprintf(buffer, sizeof buffer, "%s", w.c_str());
    // DictionaryRecords leaves out role 0 of core words, so that candidate is added back here.
    if (core_.ContainsWord(buffer, -1)) ++n;
    // The default candidates count only for a word that has no entry at all.
    if (n == 0) n = DefaultCandidateCount(k, w);
    return n == 1;
  };

  std::map<int, long> freq;
  std::map<std::pair<int, int>, long> trans;
  for (const auto& seq : model.sequences) {
    int previous = role::kStart;
    ++freq[role::kStart];
    bool previousSingle = true;  // the begin marker closes its segment
    for (const auto& [id, r] : seq) {
      const std::string& word = texts_[id];
      ++freq[r];
      ++trans[{previous, r}];
      // After a word with one candidate the next role also counts as following kClose. Roles A and
      // B, with A's word single, give start-A, close-A, A-B, close-B and B-close. The frequency of
      // kClose does not include these extra pairs.
      if (options_.taggerView && previousSingle) ++trans[{role::kClose, r}];
      previous = r;
      previousSingle = options_.taggerView && single(word);
    }
    ++freq[role::kClose];
    ++trans[{previous, role::kClose}];
  }
  std::set<int> tags;
  // Every role in a transition also has a frequency, kClose included, so index finds an exact
  // match for both ends of a pair.
  for (const auto& [t, c] : freq) tags.insert(t);
  tagTable->assign(tags.begin(), tags.end());
  const size_t n = tagTable->size();
  auto index = [&](int t) {
    return static_cast<size_t>(
        std::lower_bound(tagTable->begin(), tagTable->end(), t) - tagTable->begin());
  };
  record->key = 0;
  record->tagFrequencies.assign(n, 0);
  record->transitions.assign(n * n, 0);
  long total = 0;
  for (const auto& [t, c] : freq) {
    record->tagFrequencies[index(t)] = static_cast<int>(c);
    total += c;
  }
  record->totalFrequency = static_cast<int>(total);
  for (const auto& [pair, c] : trans) {
    // The row is the earlier role and the column the later one: with 3 roles, going from index 1
    // to index 2 fills cell 5.
    record->transitions[index(pair.first) * n + index(pair.second)] =
        static_cast<int>(c);
  }
}

bool RoleCounts::Write(const std::string& dir, std::string* error) const {
  // The order must match the numeric values of RoleModelKind. A failed write returns at once and
  // leaves the files written before it in place.
  const char* const names[3] = {"nr", "ns", "tr"};
  for (int k = 0; k < 3; ++k) {
    auto kind = static_cast<RoleModelKind>(k);
    std::string prefix = dir + "/" + names[k];
    std::vector<WordRecord> records = DictionaryRecords(kind);
    for (WordRecord& r : records) {
      // Dictionary counts take both factors, the context record only the general one.
      r.frequency = ScaleCount(r.frequency, options_.scale * options_.dictionaryScale);
    }
    if (!WriteDictionary(records, prefix + ".dct", error)) return false;
    std::vector<int> table;
    ContextRecord record;
    // Fetches its own unscaled records, so the scaling above does not affect the thresholds or the
    // candidate counts.
    Statistics(kind, &table, &record);
    ScaleRecord(options_.scale, &record);
    CContextStat stat;
    std::vector<ContextRecord> statRecords;
    statRecords.push_back(std::move(record));
    stat.Assign(std::move(table), std::move(statRecords));
    if (!stat.Save(prefix + ".ctx", error)) return false;
  }
  return true;
}

}  // namespace veldra
