#include "engine/tagging/word_formation.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/lexicon/file_bytes.h"
#include "engine/text/gbk.h"
#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

// Symbols: a double-byte atom is its bytes (at most 0xFFFF); other atoms,
// the sentence start and end are codes above that.
constexpr uint32_t kKindSymbol = 0x10000;
constexpr uint32_t kStartSymbol = 0x1FFFE;
constexpr uint32_t kEndSymbol = 0x1FFFF;

constexpr char kMagic[8] = {'V', 'L', 'D', 'W', 'F', 'M', '0', '1'};
constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

// Which tag may follow which: S and E close a word, B and M continue one.
bool Allowed(int previous, int current) {
  const bool open = previous == kAtomB || previous == kAtomM;
  return open == (current == kAtomM || current == kAtomE);
}

// Coarse class of a symbol for the shape feature.
uint32_t Shape(uint32_t symbol) {
  if (symbol >= kStartSymbol) return 0;
  if (symbol >= kKindSymbol) return 1 + (symbol - kKindSymbol);
  const char text[3] = {static_cast<char>(symbol >> 8),
                        static_cast<char>(symbol & 0xFF), 0};
  return 16 + static_cast<uint32_t>(CharKind(text));
}

// Below this difference of the smaller term from the larger, e^d is under
// 2^-53 (e^-40 is about 4e-18), so 1 + e^d rounds to exactly 1 and its
// logarithm is exactly 0: LogSumExp skips both calls.
constexpr double kNegligibleDifference = -40.0;

// ln(1 + e^d), out of line: the one part of LogSumExp that is rare.
[[gnu::noinline]] double LogOnePlusExp(double d) {
  return std::log(1.0 + std::exp(d));
}

// ln(e^a + e^b) as m + ln(e^(a - m) + e^(b - m)) with m the larger; the
// term of m is e^0, exactly 1, and is written as such. A term negligible
// next to the other adds ln 1 = +0, as the full expression would.
// FiniteLogSumExp: the same for two terms neither of which is -infinity.
inline double FiniteLogSumExp(double a, double b) {
  const double m = a < b ? b : a;
  const double d = a < b ? a - b : b - a;
  return d < kNegligibleDifference ? m + 0.0 : m + LogOnePlusExp(d);
}

inline double LogSumExp(double a, double b) {
  if (a == kMinusInfinity) return b;
  if (b == kMinusInfinity) return a;
  return FiniteLogSumExp(a, b);
}

// The four weights of a slot widened to int and added at once.
using Sums = int32_t __attribute__((vector_size(16)));
inline Sums SlotSums(const std::array<int16_t, kFormationTags>& weights) {
  using Weights16 = int16_t __attribute__((vector_size(8)));
  static_assert(sizeof(Weights16) == sizeof(weights));
  Weights16 w;
  std::memcpy(&w, weights.data(), sizeof w);
  return __builtin_convertvector(w, Sums);
}

// The two tags each tag may follow, and the two that may follow it, in
// ascending order (Allowed): S and B follow S or E, M and E follow B or M.
constexpr int kBefore[kFormationTags][2] = {
    {kAtomS, kAtomE}, {kAtomS, kAtomE}, {kAtomB, kAtomM}, {kAtomB, kAtomM}};
constexpr int kAfter[kFormationTags][2] = {
    {kAtomS, kAtomB}, {kAtomM, kAtomE}, {kAtomM, kAtomE}, {kAtomS, kAtomB}};

// Slot of a feature key in a table of 2^bits keySlots.
inline std::size_t KeySlot(uint64_t key, int shift) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
}

// The smallest table of keys.
constexpr std::size_t kMinTableSlots = 8;

int TableShift(std::size_t keySlots) {
  int bits = 0;
  while ((std::size_t{1} << bits) < keySlots) ++bits;
  return 64 - bits;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The next value of the file's bytes `*rest`, which it leaves after it.
template <typename T>
bool ReadValue(std::string_view* rest, T* value) {
  if (rest->size() < sizeof(T)) return false;
  std::memcpy(value, rest->data(), sizeof(T));
  rest->remove_prefix(sizeof(T));
  return true;
}

template <typename T>
bool ReadArray(std::string_view* rest, LargeVector<T>* out, uint32_t count) {
  if (rest->size() / sizeof(T) < count) return false;
  out->resize(count);
  if (count != 0) std::memcpy(out->data(), rest->data(), count * sizeof(T));
  rest->remove_prefix(count * sizeof(T));
  return true;
}

}  // namespace

void CWordFormation::AtomSymbols(const CSegGraph& graph, int first, int last,
                                 std::vector<uint32_t>* symbols) {
  symbols->clear();
  for (int k = first; k < last; ++k) {
    const char* text = graph.atomText(k);
    if (graph.atomLength(k) == 2 && (static_cast<unsigned char>(text[0]) & 0x80)) {
      symbols->push_back((static_cast<unsigned char>(text[0]) << 8) |
                         static_cast<unsigned char>(text[1]));
    } else {
      symbols->push_back(kKindSymbol + static_cast<uint32_t>(
                                           graph.atomKind(k) & 0xFF));
    }
  }
}

bool CWordFormation::IsHanziSymbol(uint32_t symbol) {
  return symbol < kKindSymbol && (symbol >> 8) >= 0xB0 && (symbol >> 8) <= 0xF7;
}

void CWordFormation::SymbolText(const std::vector<uint32_t>& symbols,
                                int first, int count, char* out) {
  for (int k = 0; k < count; ++k) {
    out[2 * k] = static_cast<char>(symbols[first + k] >> 8);
    out[2 * k + 1] = static_cast<char>(symbols[first + k] & 0xFF);
  }
  out[2 * count] = 0;
}

namespace {

// The kFormationFeatures keys of a position from its window of symbols (two
// before it, its own, two after), the shapes of the one before and its own
// (shape(p1) << 6 | shape(c)), the shape of the one after, and its
// dictionary code.
inline void WindowFeatures(uint64_t p2, uint64_t p1, uint64_t c, uint64_t n1,
                           uint64_t n2, uint64_t shapes, uint64_t nextShape,
                           uint64_t code, uint64_t* out) {
  auto key = [](uint64_t t, uint64_t a, uint64_t b) {
    return (t << 40) | (a << 20) | b;
  };
  out[0] = key(0, c, 0);
  out[1] = key(1, p1, 0);
  out[2] = key(2, n1, 0);
  out[3] = key(3, p2, 0);
  out[4] = key(4, n2, 0);
  out[5] = key(5, p1, c);
  out[6] = key(6, c, n1);
  out[7] = key(7, p1, n1);
  out[8] = key(8, p2, p1);
  out[9] = key(9, n1, n2);
  out[10] = key(10, shapes, nextShape);
  out[11] = key(11, code, 0);
  out[12] = key(12, code, c);
}

}  // namespace

void CWordFormation::Features(const std::vector<uint32_t>& symbols,
                              const std::vector<uint32_t>& dictionary, int i,
                              uint64_t* out) {
  const int n = static_cast<int>(symbols.size());
  auto at = [&](int k) -> uint64_t {
    if (k < 0) return kStartSymbol;
    if (k >= n) return kEndSymbol;
    return symbols[k];
  };
  const uint64_t p1 = at(i - 1), c = at(i), n1 = at(i + 1);
  WindowFeatures(at(i - 2), p1, c, n1, at(i + 2),
                 (Shape(static_cast<uint32_t>(p1)) << 6) |
                     Shape(static_cast<uint32_t>(c)),
                 Shape(static_cast<uint32_t>(n1)), dictionary[i], out);
}

void CWordFormation::SentenceFeatures(const std::vector<uint32_t>& symbols,
                                      const std::vector<uint32_t>& dictionary,
                                      uint64_t* out) {
  const int n = static_cast<int>(symbols.size());
  auto after = [&](int k) -> uint32_t {
    return k < n ? symbols[k] : kEndSymbol;
  };
  // The window slides one symbol a step, each symbol's shape found once.
  uint32_t p2 = kStartSymbol, p1 = kStartSymbol, c = after(0), n1 = after(1),
           n2 = after(2);
  uint32_t p1Shape = Shape(p1), cShape = Shape(c), n1Shape = Shape(n1);
  for (int i = 0; i < n; ++i, out += kFormationFeatures) {
    WindowFeatures(p2, p1, c, n1, n2, (p1Shape << 6) | cShape, n1Shape,
                   dictionary[i], out);
    p2 = p1;
    p1 = c;
    c = n1;
    n1 = n2;
    n2 = after(i + 3);
    p1Shape = cShape;
    cShape = n1Shape;
    n1Shape = Shape(n1);
  }
}

bool CWordFormation::Load(const std::string& path, std::string* error) {
  Clear();
  CFileBytes file;
  bool missing = false;
  if (!file.ReadOptional(path, &missing, error)) return false;
  if (missing) {
    missingFile_ = path;  // no model: the stage proposes nothing
    return true;
  }
  std::string_view rest = file.bytes();
  auto fail = [&](const char* why) {
    if (error != nullptr) *error = path + ": " + why;
    return false;
  };
  auto loaded = std::make_shared<Model>();
  Weights* model = &loaded->weights;
  char magic[8];
  if (!ReadValue(&rest, &magic) || std::memcmp(magic, kMagic, 8) != 0) {
    return fail("not a word-formation model");
  }
  uint32_t featureCount = 0;
  if (!ReadValue(&rest, &model->scale) || !(model->scale > 0) ||
      !ReadValue(&rest, &model->transitions) ||
      !ReadValue(&rest, &featureCount)) {
    return fail("truncated header");
  }
  // Each feature takes 16 bytes; a count the file cannot hold is refused
  // before anything is allocated for it.
  if (rest.size() / 16 < featureCount) {
    return fail("feature count larger than the file");
  }
  if (!ReadArray(&rest, &model->keys, featureCount) ||
      !ReadArray(&rest, &model->weights, featureCount)) {
    return fail("truncated features");
  }
  const LargeVector<uint64_t>& keys = model->keys;
  if (!std::is_sorted(keys.begin(), keys.end()) ||
      std::adjacent_find(keys.begin(), keys.end()) != keys.end()) {
    return fail("feature keys out of order");
  }
  uint32_t suffixCount = 0;
  if (!ReadValue(&rest, &suffixCount) || suffixCount > 65536) {
    return fail("bad suffix table");
  }
  model->suffixTags.resize(suffixCount);
  for (auto& [ch, tag] : model->suffixTags) {
    if (!ReadValue(&rest, &ch) || !ReadValue(&rest, &tag)) {
      return fail("truncated suffix table");
    }
  }
  if (!std::is_sorted(model->suffixTags.begin(), model->suffixTags.end())) {
    return fail("suffix table out of order");
  }
  if (!rest.empty()) return fail("trailing bytes");
  std::size_t tableSize = kMinTableSlots;
  while (tableSize < 2 * static_cast<std::size_t>(featureCount)) tableSize *= 2;
  LargeVector<Slot> slots(tableSize, Slot{});
  const int shift = TableShift(tableSize);
  loaded->shift = shift;
  for (uint32_t k = 0; k < featureCount; ++k) {
    // A key no feature can have would read as an empty slot: left out.
    if (keys[k] == kEmptyKey) continue;
    std::size_t i = KeySlot(keys[k], shift);
    while (slots[i].key != kEmptyKey) i = (i + 1) & (tableSize - 1);
    slots[i].key = keys[k];
    slots[i].weights = model->weights[k];
  }
  loaded->table =
      CTableArray<Slot, LargeTableAllocator<Slot>>(std::move(slots));
  loaded->featureCount = featureCount;
  model->keys = LargeVector<uint64_t>();
  model->weights = LargeVector<std::array<int16_t, kFormationTags>>();
  data_ = std::move(loaded);
  return true;
}

void CWordFormation::SaveTables(CTableWriter* out) const {
  if (data_ == nullptr) return;
  const Model& model = *data_;
  uint64_t scaleBits = 0;
  std::memcpy(&scaleBits, &model.weights.scale, sizeof scaleBits);
  out->PutUint64(scaleBits);
  out->PutUint64(model.featureCount);
  out->PutArray(std::vector<std::array<int16_t, kFormationTags>>(
      model.weights.transitions.begin(), model.weights.transitions.end()));
  // The suffix table a field at a time: its pairs have padding.
  std::vector<uint16_t> chars;
  std::vector<int32_t> tags;
  for (const auto& [ch, tag] : model.weights.suffixTags) {
    chars.push_back(ch);
    tags.push_back(tag);
  }
  out->PutArray(chars);
  out->PutArray(tags);
  out->PutArray(model.table);
}

bool CWordFormation::LoadTables(CTableReader* in) {
  Clear();
  auto loaded = std::make_shared<Model>();
  Weights* model = &loaded->weights;
  uint64_t scaleBits = 0, featureCount = 0;
  std::vector<std::array<int16_t, kFormationTags>> transitions;
  std::vector<uint16_t> chars;
  std::vector<int32_t> tags;
  if (!in->GetUint64(&scaleBits, "the formation model's scale") ||
      !in->GetUint64(&featureCount, "the formation model's feature count") ||
      !in->GetArray(&transitions, "the formation model's transitions") ||
      !in->GetArray(&chars, "the formation model's suffixes") ||
      !in->GetArray(&tags, "the formation model's suffix tags") ||
      !in->GetArray(&loaded->table, "the formation model's slots")) {
    return false;
  }
  std::memcpy(&model->scale, &scaleBits, sizeof model->scale);
  if (!(model->scale > 0) || transitions.size() != model->transitions.size()) {
    return in->Fail("the formation model's scale or transitions out of range");
  }
  std::copy(transitions.begin(), transitions.end(), model->transitions.begin());
  if (chars.size() != tags.size() ||
      !std::is_sorted(chars.begin(), chars.end())) {
    return in->Fail("the formation model's suffix table out of order");
  }
  for (std::size_t k = 0; k < chars.size(); ++k) {
    model->suffixTags.emplace_back(chars[k], tags[k]);
  }
  const auto& table = loaded->table;
  // A probe ends at an empty slot: the table needs one. At most half the
  // slots hold a key, as Load builds it.
  if (table.size() < kMinTableSlots || featureCount > table.size() / 2 ||
      !IsProbeTable(table, [](const Slot& s) { return s.key == kEmptyKey; })) {
    return in->Fail("the formation model's slots are no table of its features");
  }
  loaded->shift = 64 - std::countr_zero(table.size());
  loaded->featureCount = static_cast<std::size_t>(featureCount);
  data_ = std::move(loaded);
  return true;
}

const CWordFormation::Slot& CWordFormation::Model::Find(uint64_t key) const {
  const std::size_t mask = table.size() - 1;
  for (std::size_t i = KeySlot(key, shift);; i = (i + 1) & mask) {
    const Slot& slot = table[i];
    if (slot.key == key || slot.key == kEmptyKey) return slot;
  }
}

void CWordFormation::Clear() {
  data_.reset();
  missingFile_.clear();
}

bool CWordFormation::Write(const Weights& model, const std::string& path,
                           std::string* error) {
  File f(std::fopen(path.c_str(), "wb"));
  if (f == nullptr) {
    if (error != nullptr) *error = path + ": cannot create the file";
    return false;
  }
  const uint32_t featureCount = static_cast<uint32_t>(model.keys.size());
  const uint32_t suffixCount = static_cast<uint32_t>(model.suffixTags.size());
  bool ok = std::fwrite(kMagic, 1, 8, f.get()) == 8 &&
            std::fwrite(&model.scale, sizeof model.scale, 1, f.get()) == 1 &&
            std::fwrite(&model.transitions, sizeof model.transitions, 1,
                        f.get()) == 1 &&
            std::fwrite(&featureCount, 4, 1, f.get()) == 1;
  if (ok && featureCount > 0) {
    ok = std::fwrite(model.keys.data(), 8, featureCount, f.get()) ==
             featureCount &&
         std::fwrite(model.weights.data(), sizeof(model.weights[0]),
                     featureCount, f.get()) == featureCount;
  }
  ok = ok && std::fwrite(&suffixCount, 4, 1, f.get()) == 1;
  for (const auto& [ch, tag] : model.suffixTags) {
    ok = ok && std::fwrite(&ch, 2, 1, f.get()) == 1 &&
         std::fwrite(&tag, 4, 1, f.get()) == 1;
  }
  ok = std::fclose(f.release()) == 0 && ok;
  if (!ok && error != nullptr) *error = path + ": write error";
  return ok;
}

void CWordFormation::Score(const uint64_t* features,
                           std::array<double, kFormationTags>* out) const {
  Sums sum{};
  for (int f = 0; f < kFormationFeatures; ++f) {
    // An absent key finds an empty slot, whose weights are zero.
    sum += SlotSums(data_->Find(features[f]).weights);
  }
  for (int t = 0; t < kFormationTags; ++t) {
    (*out)[t] = sum[t] / data_->weights.scale;
  }
}

int CWordFormation::SuffixTag(const char* lastChar) const {
  const uint16_t ch = static_cast<uint16_t>(
      (static_cast<unsigned char>(lastChar[0]) << 8) |
      static_cast<unsigned char>(lastChar[1]));
  if (data_ == nullptr) return kTagN;
  const auto& table = data_->weights.suffixTags;
  auto it = std::lower_bound(
      table.begin(), table.end(), ch,
      [](const std::pair<uint16_t, int32_t>& e, uint16_t c) {
        return e.first < c;
      });
  return it != table.end() && it->first == ch ? it->second : kTagN;
}

namespace {

// The symbols of 年 and 月, where the word net's rules part from a plain
// dictionary lookup.
constexpr uint32_t SymbolOf(const char* text) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 8) |
         static_cast<unsigned char>(text[1]);
}
constexpr uint32_t kYearSymbol = SymbolOf("年");
constexpr uint32_t kMonthSymbol = SymbolOf("月");

}  // namespace

void CWordFormation::ProbeWordLengths(const std::vector<uint32_t>& symbols,
                                      const CDictionary& coreDictionary,
                                      int s, int end,
                                      std::vector<uint32_t>* lengths) {
  // Found by extending the text one character at a time (one probe
  // following only the bytes appended, through the prefix trie) until no
  // stored word begins with it. A position the index cannot answer (a
  // character whose second byte is a space, which a lookup would trim; an
  // unindexed bucket) is asked word by word.
  const int n = static_cast<int>(symbols.size());
  char text[kMaxWordBytes];
  for (; s < end; ++s) {
    if (!IsHanziSymbol(symbols[s])) continue;
    uint32_t bits = 0;
    bool probed = true;
    CDictionary::WordProbe probe;
    for (int len = 1; len <= kDictionaryAtoms && s + len <= n; ++len) {
      const uint32_t symbol = symbols[s + len - 1];
      if (!IsHanziSymbol(symbol) || (symbol & 0xFF) == ' ') {
        probed = !IsHanziSymbol(symbol);  // the words end before it
        break;
      }
      SymbolText(symbols, s, len, text);
      int bucket = -1;
      WordRun run;
      if (!coreDictionary.ProbeWord(text, 2 * len, &probe, &bucket, &run)) {
        probed = false;
        break;
      }
      if (len >= 2 && run.count > 0) bits |= 1u << len;
      if (!run.extends) break;
    }
    if (!probed) {
      bits = 0;
      for (int len = 2; len <= kDictionaryAtoms && s + len <= n; ++len) {
        if (!IsHanziSymbol(symbols[s + len - 1])) break;
        SymbolText(symbols, s, len, text);
        if (coreDictionary.ContainsWord(text, -1)) bits |= 1u << len;
      }
    }
    (*lengths)[s] = bits;
  }
}

void CWordFormation::WordNetLengths(const CSegGraph& graph,
                                    const std::vector<uint32_t>& symbols,
                                    const CDictionary& coreDictionary,
                                    std::vector<uint32_t>* lengths) {
  const int n = static_cast<int>(symbols.size());
  std::vector<uint32_t>& bits = *lengths;
  bits.assign(n, 0);
  // Atom k of the graph is symbol k - 1.
  for (const Cell& cell : graph.wordNet().cells()) {
    const int len = static_cast<int>(cell.col) - static_cast<int>(cell.row);
    const int s = static_cast<int>(cell.row) - 1;
    if (len >= 2 && len <= kDictionaryAtoms && s >= 0 && s + len <= n) {
      bits[s] |= 1u << len;
    }
  }
  // Keep the words of Chinese characters alone. From 年 or 月, and over a
  // character whose second byte is a space, the net's words are not the
  // dictionary's (月份 reads as 月, a period after a number is no word, a
  // lookup trims spaces): those positions ask the dictionary.
  int hanziRun = 0;  // Chinese characters from s on, at most kDictionaryAtoms
  int spaceAt = n;    // the first of them with a space, or n
  for (int s = n - 1; s >= 0; --s) {
    const uint32_t symbol = symbols[s];
    if (!IsHanziSymbol(symbol)) {
      hanziRun = 0;
      spaceAt = n;
      bits[s] = 0;
      continue;
    }
    hanziRun = std::min(hanziRun + 1, kDictionaryAtoms);
    if ((symbol & 0xFF) == ' ') spaceAt = s;
    if (spaceAt < s + kDictionaryAtoms || symbol == kYearSymbol ||
        symbol == kMonthSymbol) {
      ProbeWordLengths(symbols, coreDictionary, s, s + 1, lengths);
    } else {
      bits[s] &= (2u << hanziRun) - 1;
    }
  }
}

bool CWordFormation::Analyze(const CSegGraph& graph,
                             const CDictionary& coreDictionary,
                             WordFormationScratch* scratch) const {
  scratch->n = 0;
  if (empty()) return false;
  const int atomCount = static_cast<int>(graph.atomCount());
  // Atoms 0 and atomCount - 1 are the sentence markers.
  if (atomCount < 4) return false;
  const int first = 1;
  const int n = atomCount - 2;
  std::vector<uint32_t>& symbols = scratch->symbols;
  AtomSymbols(graph, first, first + n, &symbols);
  std::vector<uint32_t>& lengths = scratch->wordLengths;
  if (graph.wordNet().empty()) {
    lengths.assign(n, 0);
    ProbeWordLengths(symbols, coreDictionary, 0, n, &lengths);
  } else {
    WordNetLengths(graph, symbols, coreDictionary, &lengths);
  }
  auto isWord = [&](int s, int count) {
    return (lengths[s] >> count) & 1u;
  };
  DictionaryCodes(symbols, isWord, &scratch->dictionary);

  auto& emission = scratch->emission;
  auto& alpha = scratch->alpha;
  auto& beta = scratch->beta;
  // The buffers only grow: every entry up to n is written below, and one
  // cut shorter would be filled with zeros again as it grows back.
  const std::size_t keyCount = static_cast<std::size_t>(n) * kFormationFeatures;
  std::vector<uint64_t>& features = scratch->features;
  if (features.size() < keyCount) features.resize(keyCount);
  if (emission.size() < static_cast<std::size_t>(n)) {
    emission.resize(n);
    alpha.resize(n);
    beta.resize(n);
  }
  // The features of every atom first, so that the slots of an atom a few
  // ahead are fetched while one is scored; each key is hashed once, for
  // its fetch and its lookup.
  SentenceFeatures(symbols, scratch->dictionary, features.data());
  constexpr int kScoreAhead = 3;
  const Model& model = *data_;
  const std::size_t mask = model.table.size() - 1;
  std::array<std::array<std::size_t, kFormationFeatures>, kScoreAhead + 1>
      starts;
  auto fetch = [&](int i) {
    const uint64_t* keys = &features[i * kFormationFeatures];
    auto& slots = starts[i % (kScoreAhead + 1)];
    for (int f = 0; f < kFormationFeatures; ++f) {
      slots[f] = KeySlot(keys[f], model.shift);
      __builtin_prefetch(&model.table[slots[f]]);
    }
  };
  for (int i = 0; i < kScoreAhead && i < n; ++i) fetch(i);
  for (int i = 0; i < n; ++i) {
    if (i + kScoreAhead < n) fetch(i + kScoreAhead);
    const uint64_t* keys = &features[i * kFormationFeatures];
    const auto& slots = starts[i % (kScoreAhead + 1)];
    Sums sum{};
    for (int f = 0; f < kFormationFeatures; ++f) {
      // An absent key finds an empty slot, whose weights are zero.
      std::size_t at = slots[f];
      while (model.table[at].key != keys[f] &&
             model.table[at].key != kEmptyKey) {
        at = (at + 1) & mask;
      }
      sum += SlotSums(model.table[at].weights);
    }
    for (int t = 0; t < kFormationTags; ++t) {
      emission[i][t] = sum[t] / model.weights.scale;
    }
  }
  // Transition scores, row 0 after the sentence start.
  auto& transitions = scratch->transitions;
  for (int p = -1; p < kFormationTags; ++p) {
    for (int c = 0; c < kFormationTags; ++c) {
      transitions[p + 1][c] =
          p >= 0 && !Allowed(p, c)
              ? kMinusInfinity
              : data_->weights.transitions[p + 1][c] / data_->weights.scale;
    }
  }
  auto trans = [&](int previous, int current) {
    return transitions[previous + 1][current];
  };
  for (int t = 0; t < kFormationTags; ++t) {
    alpha[0][t] = (t == kAtomS || t == kAtomB) ? trans(-1, t) + emission[0][t]
                                             : kMinusInfinity;
  }
  // Each tag sums over the two tags it may follow (or be followed by),
  // the lesser first, leaving out a term of -infinity (LogSumExp with
  // -infinity gives the other term as it is); the terms of allowed
  // transitions from a finite score are finite.
  for (int i = 1; i < n; ++i) {
    const auto& before = alpha[i - 1];
    for (int t = 0; t < kFormationTags; ++t) {
      const int p = kBefore[t][0], q = kBefore[t][1];
      double s = kMinusInfinity;
      if (before[p] != kMinusInfinity) s = before[p] + trans(p, t);
      if (before[q] != kMinusInfinity) {
        const double term = before[q] + trans(q, t);
        s = s == kMinusInfinity ? term : FiniteLogSumExp(s, term);
      }
      alpha[i][t] = s == kMinusInfinity ? s : s + emission[i][t];
    }
  }
  for (int t = 0; t < kFormationTags; ++t) {
    beta[n - 1][t] = (t == kAtomS || t == kAtomE) ? 0 : kMinusInfinity;
  }
  for (int i = n - 2; i >= 0; --i) {
    const auto& after = beta[i + 1];
    const auto& next = emission[i + 1];
    for (int t = 0; t < kFormationTags; ++t) {
      const int p = kAfter[t][0], q = kAfter[t][1];
      double s = kMinusInfinity;
      if (after[p] != kMinusInfinity) s = trans(t, p) + next[p] + after[p];
      if (after[q] != kMinusInfinity) {
        const double term = trans(t, q) + next[q] + after[q];
        s = s == kMinusInfinity ? term : FiniteLogSumExp(s, term);
      }
      beta[i][t] = s;
    }
  }
  double logZ = kMinusInfinity;
  for (int t = 0; t < kFormationTags; ++t) {
    logZ = LogSumExp(logZ, alpha[n - 1][t] + beta[n - 1][t]);
  }
  scratch->logZ = logZ;
  scratch->n = n;
  return true;
}

double CWordFormation::SpanLogProbability(const WordFormationScratch& scratch,
                                          int row, int col) {
  // Atom k of the graph is position k - 1 of the lattice.
  const int s = row - 1;
  const int e = col - 2;
  if (s < 0 || e < s || e >= scratch.n) return 0;
  const auto& t = scratch.transitions;
  if (s == e) {
    return scratch.alpha[s][kAtomS] + scratch.beta[s][kAtomS] - scratch.logZ;
  }
  double inner = scratch.alpha[s][kAtomB];
  for (int k = s + 1; k < e; ++k) {
    inner += t[(k == s + 1 ? kAtomB : kAtomM) + 1][kAtomM] +
             scratch.emission[k][kAtomM];
  }
  return inner + t[(e == s + 1 ? kAtomB : kAtomM) + 1][kAtomE] +
         scratch.emission[e][kAtomE] + scratch.beta[e][kAtomE] - scratch.logZ;
}

namespace {

// ln of the probability that position i of the lattice has tag a or b.
double TagPairLogProbability(const WordFormationScratch& scratch, int i,
                             int a, int b) {
  if (i < 0 || i >= scratch.n) return 0;
  return LogSumExp(scratch.alpha[i][a] + scratch.beta[i][a],
                   scratch.alpha[i][b] + scratch.beta[i][b]) -
         scratch.logZ;
}

}  // namespace

double CWordFormation::StartLogProbability(const WordFormationScratch& scratch,
                                           int atom) {
  return TagPairLogProbability(scratch, atom - 1, kAtomS, kAtomB);
}

double CWordFormation::EndLogProbability(const WordFormationScratch& scratch,
                                         int atom) {
  return TagPairLogProbability(scratch, atom - 1, kAtomS, kAtomE);
}

void CWordFormation::Propose(const CSegGraph& graph,
                             const CDictionary& coreDictionary,
                             const FormationSettings& settings,
                             const char* classText, CDynamicArray& candidateNet,
                             WordFormationScratch* scratch) const {
  if (!Analyze(graph, coreDictionary, scratch)) return;
  ProposeAnalyzed(graph, coreDictionary, settings, classText, candidateNet,
                  *scratch);
}

void CWordFormation::ProposeAnalyzed(const CSegGraph& graph,
                                     const CDictionary& coreDictionary,
                                     const FormationSettings& settings,
                                     const char* classText,
                                     CDynamicArray& candidateNet,
                                     const WordFormationScratch& scratch) const {
  const int n = scratch.n;
  if (n == 0) return;
  const int first = 1;
  const auto& emission = scratch.emission;
  const auto& alpha = scratch.alpha;
  const auto& beta = scratch.beta;
  const auto& transitions = scratch.transitions;
  auto trans = [&](int previous, int current) {
    return transitions[previous + 1][current];
  };
  const double logZ = scratch.logZ;
  const double minLog = std::log(settings.minProbability);
  char text[kMaxWordBytes];

  for (int s = 0; s < n; ++s) {
    if (graph.atomKind(first + s) != Hanzi || graph.atomLength(first + s) != 2 ||
        alpha[s][kAtomB] == kMinusInfinity) {
      continue;
    }
    double inner = alpha[s][kAtomB];
    for (int e = s + 1; e < n && e - s < settings.maxAtoms; ++e) {
      if (graph.atomKind(first + e) != Hanzi ||
          graph.atomLength(first + e) != 2) {
        break;
      }
      // The run s..e as B M ... M E.
      const double closed = inner + trans(e == s + 1 ? kAtomB : kAtomM, kAtomE) +
                            emission[e][kAtomE] + beta[e][kAtomE] - logZ;
      inner += trans(e == s + 1 ? kAtomB : kAtomM, kAtomM) + emission[e][kAtomM];
      if (closed < minLog) continue;
      const int row = first + s;
      const int col = first + e + 1;
      double value = kAbsentValue;
      int tag = 0;
      candidateNet.GetCell(row, col, &value, &tag);
      if (value < kAbsentValue) continue;
      int len = 0;
      for (int k = row; k < col; ++k) {
        std::memcpy(text + len, graph.atomText(k), 2);
        len += 2;
      }
      text[len] = 0;
      if (coreDictionary.ContainsWord(text, -1)) continue;
      const int pos = SuffixTag(graph.atomText(col - 1));
      candidateNet.SetCell(row, col,
                           settings.costScale * -closed + settings.costBase,
                           -pos, classText);
    }
  }
}

}  // namespace veldra
