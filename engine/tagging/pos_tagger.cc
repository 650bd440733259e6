#include "engine/tagging/pos_tagger.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/lexicon/file_bytes.h"
#include "engine/text/class_words.h"
#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

// The file: magic, scale (a double's bits), the tag count and handles, the
// feature count, keys and ends, the weight count and weights (tag index and
// value, 16 bits each); integers little-endian.
constexpr char kMagic[8] = {'V', 'L', 'D', 'P', 'O', 'S', '0', '1'};
// A feature's weights are counted in 8 bits and found in 24.
constexpr uint32_t kMaxTags = 255;
constexpr uint32_t kMaxWeights = (1u << 24) - 1;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void AppendUint64(std::string* bytes, uint64_t v) {
  AppendInt32(bytes, static_cast<int32_t>(static_cast<uint32_t>(v)));
  AppendInt32(bytes, static_cast<int32_t>(static_cast<uint32_t>(v >> 32)));
}

// Reads the file's fields in order; every read checks what is left.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}
  size_t left() const { return bytes_.size() - at_; }
  bool Uint32(uint32_t* v) {
    if (left() < 4) return false;
    *v = static_cast<uint32_t>(LoadInt32(bytes_, at_));
    at_ += 4;
    return true;
  }
  bool Uint64(uint64_t* v) {
    uint32_t low = 0, high = 0;
    if (!Uint32(&low) || !Uint32(&high)) return false;
    *v = static_cast<uint64_t>(high) << 32 | low;
    return true;
  }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

// Slot of a key in a table of 2^(64 - shift) slots.
inline size_t SlotOf(uint64_t key, int shift) {
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
}

bool IsNameTag(int tag) {
  return tag == kTagNr || tag == kTagNs || tag == kTagPersonClass ||
         tag == kTagPlaceClass;
}

std::string_view LookupText(const char* text) {
  return std::string_view(text, strnlen(text, kMaxWordBytes - 1));
}

}  // namespace

const CPosTagger::Weights& CPosTagger::weights() const {
  static const Weights kNone;
  return data_ == nullptr ? kNone : data_->weights;
}

void CPosTagger::Clear() {
  data_.reset();
  missingFile_.clear();
}

bool CPosTagger::Load(const std::string& path, std::string* error) {
  Clear();
  File f(std::fopen(path.c_str(), "rb"));
  if (f == nullptr) {
    const int openErrno = errno;
    if (openErrno == ENOENT || openErrno == ENOTDIR) {
      missingFile_ = path;  // no model: the stage tags nothing
      return true;
    }
    if (error != nullptr) {
      *error = path + ": cannot open: " + std::strerror(openErrno);
    }
    return false;
  }
  std::string bytes;
  std::string why;
  if (!ReadStreamBytes(f.get(), &bytes, &why)) {
    if (error != nullptr) *error = path + ": " + why;
    return false;
  }
  auto fail = [&](const char* what) {
    if (error != nullptr) *error = path + ": " + what;
    return false;
  };
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 8) != 0) {
    return fail("not a part-of-speech model");
  }
  const std::string body = bytes.substr(8);
  Reader in(body);
  auto model = std::make_shared<Model>();
  Weights& w = model->weights;
  uint64_t scaleBits = 0;
  uint32_t tagCount = 0;
  if (!in.Uint64(&scaleBits) || !in.Uint32(&tagCount)) {
    return fail("truncated header");
  }
  std::memcpy(&w.scale, &scaleBits, sizeof w.scale);
  if (!(w.scale > 0) || w.scale > 1e12) return fail("bad weight scale");
  if (tagCount > kMaxTags) return fail("bad tag count");
  w.tags.resize(tagCount);
  for (int32_t& tag : w.tags) {
    uint32_t v = 0;
    if (!in.Uint32(&v)) return fail("truncated tag table");
    tag = static_cast<int32_t>(v);
  }
  if (!std::is_sorted(w.tags.begin(), w.tags.end()) ||
      std::adjacent_find(w.tags.begin(), w.tags.end()) != w.tags.end() ||
      (tagCount > 0 && w.tags.front() <= 0)) {
    return fail("tag table out of order");
  }
  uint32_t featureCount = 0;
  if (!in.Uint32(&featureCount)) return fail("truncated header");
  // A model without tags (and so without features) tags nothing.
  if (tagCount == 0 && featureCount > 0) return fail("features without tags");
  // Each feature takes 12 bytes: a count the file cannot hold is refused
  // before anything is allocated for it.
  if (in.left() / 12 < featureCount) {
    return fail("feature count larger than the file");
  }
  w.keys.resize(featureCount);
  w.ends.resize(featureCount);
  for (uint64_t& key : w.keys) in.Uint64(&key);
  for (uint32_t& end : w.ends) in.Uint32(&end);
  if (std::adjacent_find(w.keys.begin(), w.keys.end(),
                         [](uint64_t a, uint64_t b) { return a >= b; }) !=
      w.keys.end()) {
    return fail("feature keys out of order");
  }
  uint32_t weightCount = 0;
  if (!in.Uint32(&weightCount)) return fail("truncated weights");
  if (in.left() != static_cast<size_t>(weightCount) * 4) {
    return fail(in.left() < static_cast<size_t>(weightCount) * 4
                    ? "truncated weights"
                    : "trailing bytes");
  }
  if (weightCount > kMaxWeights) return fail("too many weights");
  // Every feature has at least one weight, and the last ends the table.
  uint32_t previous = 0;
  for (uint32_t end : w.ends) {
    if (end <= previous || end > weightCount) {
      return fail("feature weight ranges out of order");
    }
    previous = end;
  }
  if (previous != weightCount) return fail("weights no feature owns");
  w.weights.resize(weightCount);
  for (PosWeight& weight : w.weights) {
    uint32_t v = 0;
    in.Uint32(&v);
    weight.tag = static_cast<uint16_t>(v & 0xFFFF);
    weight.weight = static_cast<int16_t>(static_cast<uint16_t>(v >> 16));
    if (weight.tag >= tagCount) return fail("weight of a tag not in the table");
  }
  // Within a feature the tags ascend, so no feature has more weights than
  // there are tags.
  for (uint32_t k = 0, begin = 0; k < featureCount; begin = w.ends[k++]) {
    for (uint32_t i = begin + 1; i < w.ends[k]; ++i) {
      if (w.weights[i].tag <= w.weights[i - 1].tag) {
        return fail("weights of a feature out of order");
      }
    }
  }
  size_t tableSize = 8;
  while (tableSize < 2 * static_cast<size_t>(featureCount)) tableSize *= 2;
  int bits = 0;
  while ((size_t{1} << bits) < tableSize) ++bits;
  model->shift = 64 - bits;
  model->table.assign(tableSize, Slot{});
  for (uint32_t k = 0, begin = 0; k < featureCount; begin = w.ends[k++]) {
    size_t i = SlotOf(w.keys[k], model->shift);
    while (model->table[i].weights != 0) i = (i + 1) & (tableSize - 1);
    model->table[i] = Slot{static_cast<uint32_t>(w.keys[k]),
                           begin << 8 | (w.ends[k] - begin)};
  }
  data_ = std::move(model);
  return true;
}

bool CPosTagger::Write(const Weights& model, const std::string& path,
                       std::string* error) {
  std::string bytes(kMagic, sizeof kMagic);
  uint64_t scaleBits = 0;
  std::memcpy(&scaleBits, &model.scale, sizeof scaleBits);
  AppendUint64(&bytes, scaleBits);
  AppendInt32(&bytes, static_cast<int32_t>(model.tags.size()));
  for (int32_t tag : model.tags) AppendInt32(&bytes, tag);
  AppendInt32(&bytes, static_cast<int32_t>(model.keys.size()));
  for (uint64_t key : model.keys) AppendUint64(&bytes, key);
  for (uint32_t end : model.ends) AppendInt32(&bytes, static_cast<int32_t>(end));
  AppendInt32(&bytes, static_cast<int32_t>(model.weights.size()));
  for (const PosWeight& w : model.weights) {
    AppendInt32(&bytes, static_cast<int32_t>(
                            static_cast<uint32_t>(w.tag) |
                            static_cast<uint32_t>(static_cast<uint16_t>(w.weight))
                                << 16));
  }
  return WriteWholeFile(path, bytes, error);
}

uint32_t CPosTagger::Model::Find(uint64_t key) const {
  const size_t mask = table.size() - 1;
  const uint32_t check = static_cast<uint32_t>(key);
  for (size_t i = SlotOf(key, shift);; i = (i + 1) & mask) {
    const Slot& slot = table[i];
    if (slot.weights == 0 || slot.check == check) return slot.weights;
  }
}

void CPosTagger::Model::Prefetch(uint64_t key) const {
  __builtin_prefetch(&table[SlotOf(key, shift)]);
}

int CPosTagger::TagIndex(int tag) const {
  if (data_ == nullptr) return -1;
  const std::vector<int32_t>& tags = data_->weights.tags;
  auto it = std::lower_bound(tags.begin(), tags.end(), tag);
  return it != tags.end() && *it == tag ? static_cast<int>(it - tags.begin())
                                        : -1;
}

void CPosTagger::AddScores(const uint64_t* keys, int count,
                           int32_t* scores) const {
  for (int f = 0; f < count; ++f) {
    const uint32_t found = data_->Find(keys[f]);
    AddFound(&found, 1, scores);
  }
}

void CPosTagger::AddFound(const uint32_t* found, int count,
                          int32_t* scores) const {
  const PosWeight* weights = data_->weights.weights.data();
  for (int f = 0; f < count; ++f) {
    const uint32_t end = (found[f] >> 8) + (found[f] & 0xFF);
    for (uint32_t k = found[f] >> 8; k < end; ++k) {
      scores[weights[k].tag] += weights[k].weight;
    }
  }
}

void CPosTagger::FindStatic(int words, int i, PosTagScratch* scratch) const {
  // The lookups are what the tagger waits on, so they run as a pipeline
  // ahead of the word being tagged: the slots of the word kSlotsAhead on
  // are fetched, the weights of the word kWeightsAhead on found and
  // fetched.
  constexpr int kSlotsAhead = 4;
  constexpr int kWeightsAhead = 2;
  const uint64_t* keys = scratch->keys.data();
  uint32_t* found = scratch->found.data();
  if (i + kSlotsAhead < words) {
    const uint64_t* ahead = keys + (i + kSlotsAhead) * kPosStaticFeatures;
    for (int f = 0; f < kPosStaticFeatures; ++f) data_->Prefetch(ahead[f]);
  }
  const PosWeight* weights = data_->weights.weights.data();
  // The first call finds the words up to kWeightsAhead, later ones one.
  const int from = i == 0 ? 0 : i + kWeightsAhead;
  const int to = std::min(words - 1, i + kWeightsAhead);
  for (int j = from; j <= to; ++j) {
    for (int f = 0; f < kPosStaticFeatures; ++f) {
      const int k = j * kPosStaticFeatures + f;
      found[k] = data_->Find(keys[k]);
      __builtin_prefetch(weights + (found[k] >> 8));
    }
  }
}
int CPosTagger::Choose(const int32_t* scores, int keepTag,
                       double nameMargin) const {
  const int tags = static_cast<int>(data_->weights.tags.size());
  int best = 0;
  for (int t = 1; t < tags; ++t) {
    if (scores[t] > scores[best]) best = t;
  }
  if (keepTag != 0) {
    const int kept = TagIndex(keepTag);
    if (kept >= 0 && scores[best] - scores[kept] <
                         nameMargin * data_->weights.scale) {
      return kept;
    }
  }
  return best;
}

PosTagFacts CPosTagger::LookUpTags(std::string_view text,
                                   const CDictionary& dictionary,
                                   const CWordRecords* records) {
  if (records != nullptr && CWordRecords::Answers(text)) {
    const LexicalRecord* record = records->Find(text);
    return record == nullptr ? PosTagFacts{} : records->posTags(*record);
  }
  int tags[kMaxPosDictionaryTags];
  int frequencies[kMaxPosDictionaryTags];
  int count = 0;
  dictionary.ListTagsOf(text, tags, frequencies, kMaxPosDictionaryTags, &count);
  return DescribeTags(tags, frequencies, count);
}

void CPosTagger::TagResult(WordItem* items, const CDictionary& dictionary,
                           const CWordRecords* records, double nameMargin,
                           PosTagScratch* scratch) const {
  if (empty()) return;
  int n = 0;
  while (n < kResultItems && items[n].text[0] != '\0') ++n;
  // Only the words between the sentence markers.
  const int first = n > 0 && std::strcmp(items[0].text, kBeginMarker) == 0;
  const int last =
      n > first && std::strcmp(items[n - 1].text, kEndMarker) == 0 ? n - 1 : n;
  if (last <= first) return;
  scratch->words.clear();
  scratch->keepTags.clear();
  for (int k = first; k < last; ++k) {
    const std::string_view text = LookupText(items[k].text);
    const PosTagFacts tags = LookUpTags(text, dictionary, records);
    scratch->words.push_back(DescribeWord(text, tags));
    // A name tag the dictionary lists for the word is no recognizer's.
    int keep = 0;
    if (IsNameTag(items[k].tag)) {
      keep = std::abs(items[k].tag);
      if ((keep == kTagNr && tags.listsPerson) ||
          (keep == kTagNs && tags.listsPlace)) {
        keep = 0;
      }
    }
    scratch->keepTags.push_back(keep);
  }
  const int words = last - first;
  PadSentence(scratch->words.data(), words, &scratch->padded);
  std::vector<uint64_t>& all = scratch->keys;
  all.resize(static_cast<size_t>(words) * kPosStaticFeatures);
  scratch->found.resize(all.size());
  for (int i = 0; i < words; ++i) {
    StaticFeatures(scratch->padded, i, &all[i * kPosStaticFeatures]);
  }
  for (int i = 0; i < std::min(words, 4); ++i) {
    for (int f = 0; f < kPosStaticFeatures; ++f) {
      data_->Prefetch(all[i * kPosStaticFeatures + f]);
    }
  }
  const std::vector<int32_t>& tagTable = data_->weights.tags;
  scratch->scores.resize(tagTable.size());
  uint64_t keys[kPosTagFeatures];
  int previous = kPosNoTag, beforePrevious = kPosNoTag;
  for (int i = 0; i < words; ++i) {
    FindStatic(words, i, scratch);
    TagFeatures(scratch->padded, i, previous, beforePrevious, keys);
    std::fill(scratch->scores.begin(), scratch->scores.end(), 0);
    AddFound(&scratch->found[i * kPosStaticFeatures], kPosStaticFeatures,
             scratch->scores.data());
    AddScores(keys, kPosTagFeatures, scratch->scores.data());
    const int tag =
        tagTable[Choose(scratch->scores.data(), scratch->keepTags[i],
                        nameMargin)];
    items[first + i].tag = tag;
    beforePrevious = previous;
    previous = tag;
  }
}

}  // namespace veldra
