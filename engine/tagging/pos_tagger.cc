/*
 * Scores part-of-speech tags with a linear model and tags the words of a result from left to
 * right, each choice feeding the tag features of the next two words. Load parses a model file and
 * LoadTables takes tables that SaveTables wrote; both fill a new Model and put it in data_ only
 * after the last check, so a failed load leaves no model. A feature key leads through a hash table
 * to a packed 32-bit location, which names a list of weights or a dense row. TagResult has
 * DescribeWords queue the keys of words it has no lookups for, resolves them with FindQueued, then
 * sums weights and chooses tags word by word. PosTagScratch carries the arrays between these steps
 * and keeps looked-up words from one call to the next, as long as the model stays the same.
 */
#include "engine/tagging/pos_tagger.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
// Where Find says a feature's weights are a dense row, the count is this.
constexpr uint32_t kDenseRow = 0xFF;
// A dense row adds this many tags at once.
constexpr int kDenseBlock = 8;
// How far ahead of the lookup being made its slot is fetched (FindQueued),
// and how far ahead of the word being tagged its weights are.
constexpr int kSlotsAhead = 16;
constexpr int kWeightsAhead = 2;
// The entries of PosTagScratch::seen, a power of two.
constexpr size_t kSeenWords = 2048;

// A block of a dense row, and of the scores it is added to.
using WeightBlock = int16_t __attribute__((vector_size(2 * kDenseBlock)));
using ScoreBlock = int32_t __attribute__((vector_size(4 * kDenseBlock)));

// Where the processor has AVX2, the dense rows are added by a copy
// compiled for it, chosen once when the program starts (GNU indirect
// functions): a block is then one widening load and one add. Integer sums,
// so every copy gives the same scores. GCC only: clang's versioning by
// target attributes takes other rules (it reports the AVX2 copy unused),
// so a clang build keeps the baseline copy.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && \
    !defined(__clang__)
#define VELDRA_AVX2_COPY 1
// The compiler builds both copies of such a function from one body. AddDenseRows is written out
// twice instead, because its AVX2 copy uses intrinsics.
#define VELDRA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VELDRA_AVX2_COPY 0
#define VELDRA_VECTOR_CLONES
#endif

// Adds the rows of kBlocks blocks to scores[0 .. kBlocks * kDenseBlock -
// 1]: each block's sum stays in a register while every row is added.
template <int kBlocks>
[[gnu::always_inline]] inline void SumRows(const int16_t* const* rows,
                                           int rowCount, int32_t* scores) {
  // Weights are widened from 16 to 32 bits before they are added, since a sum of rows can leave
  // the 16-bit range: the 21 rows of one position can reach 21 * 32768 = 688128 in size. The
  // memcpy calls load and store blocks without asking for any alignment of scores or rows.
  ScoreBlock sum[kBlocks];
  std::memcpy(sum, scores, sizeof sum);
  for (int r = 0; r < rowCount; ++r) {
#pragma GCC unroll 8
    for (int b = 0; b < kBlocks; ++b) {
      WeightBlock add;
      std::memcpy(&add, rows[r] + b * kDenseBlock, sizeof add);
      sum[b] += __builtin_convertvector(add, ScoreBlock);
    }
  }
  std::memcpy(scores, sum, sizeof sum);
}

// The same for rows of any width, a block at a time.
[[gnu::always_inline]] inline void SumRowsOfWidth(const int16_t* const* rows,
                                                  int rowCount, int width,
                                                  int32_t* scores) {
  // Here the number of blocks is not known when compiling, so the loops are turned around: one
  // block is summed over all the rows before the next is begun, and a single register is enough.
  // The width must be a multiple of kDenseBlock, or the last block would reach past the row.
  for (int block = 0; block < width; block += kDenseBlock) {
    ScoreBlock sum;
    std::memcpy(&sum, scores + block, sizeof sum);
    for (int r = 0; r < rowCount; ++r) {
      WeightBlock add;
      std::memcpy(&add, rows[r] + block, sizeof add);
      sum += __builtin_convertvector(add, ScoreBlock);
    }
    std::memcpy(scores + block, &sum, sizeof sum);
  }
}

// Adds `rowCount` dense rows of `width` weights to scores[0 .. width - 1].
#if VELDRA_AVX2_COPY
__attribute__((target("default")))
#endif
void AddDenseRows(const int16_t* const* rows, int rowCount, int width,
                  int32_t* scores) {
  // The width is a whole number of blocks, so the division is exact: 40 weights make 5 blocks and
  // take case 5. Rows wider than 64 weights take the general loop.
  switch (width / kDenseBlock) {
    case 1: SumRows<1>(rows, rowCount, scores); break;
    case 2: SumRows<2>(rows, rowCount, scores); break;
    case 3: SumRows<3>(rows, rowCount, scores); break;
    case 4: SumRows<4>(rows, rowCount, scores); break;
    case 5: SumRows<5>(rows, rowCount, scores); break;
    case 6: SumRows<6>(rows, rowCount, scores); break;
    case 7: SumRows<7>(rows, rowCount, scores); break;
    case 8: SumRows<8>(rows, rowCount, scores); break;
    default: SumRowsOfWidth(rows, rowCount, width, scores); break;
  }
}

#if VELDRA_AVX2_COPY
// SumRows with AVX2's widening load (GCC's own conversion of a block takes
// two 128-bit halves).
template <int kBlocks>
[[gnu::always_inline]] inline __attribute__((target("avx2"))) void
SumRowsAvx2(const int16_t* const* rows, int rowCount, int32_t* scores) {
  // The same steps as SumRows. The unaligned loads and stores matter, because the arrays are
  // ordinary int16_t and int32_t storage with no promise of 32-byte alignment.
  __m256i sum[kBlocks];
  for (int b = 0; b < kBlocks; ++b) {
    sum[b] = _mm256_loadu_si256(
        reinterpret_cast<const __m256i*>(scores + b * kDenseBlock));
  }
  for (int r = 0; r < rowCount; ++r) {
#pragma GCC unroll 8
    for (int b = 0; b < kBlocks; ++b) {
      const __m128i add = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(rows[r] + b * kDenseBlock));
      // The conversion extends the sign, so a negative weight stays negative in its 32-bit lane.
      sum[b] = _mm256_add_epi32(sum[b], _mm256_cvtepi16_epi32(add));
    }
  }
  for (int b = 0; b < kBlocks; ++b) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(scores + b * kDenseBlock),
                        sum[b]);
  }
}

// Must keep the signature of the default copy, as the two are versions of one function and callers
// name neither. Its cases have to match the other's too, so that both give the same scores.
__attribute__((target("avx2"))) void AddDenseRows(const int16_t* const* rows,
                                                  int rowCount, int width,
                                                  int32_t* scores) {
  switch (width / kDenseBlock) {
    case 1: SumRowsAvx2<1>(rows, rowCount, scores); break;
    case 2: SumRowsAvx2<2>(rows, rowCount, scores); break;
    case 3: SumRowsAvx2<3>(rows, rowCount, scores); break;
    case 4: SumRowsAvx2<4>(rows, rowCount, scores); break;
    case 5: SumRowsAvx2<5>(rows, rowCount, scores); break;
    case 6: SumRowsAvx2<6>(rows, rowCount, scores); break;
    case 7: SumRowsAvx2<7>(rows, rowCount, scores); break;
    case 8: SumRowsAvx2<8>(rows, rowCount, scores); break;
    default: SumRowsOfWidth(rows, rowCount, width, scores); break;
  }
}
#endif

// Adds the weights `found` names (as Model::Find gives them) to
// scores[0 .. width - 1]: the dense rows of up to kPosFeatures features at
// once, a block of tags at a time, then the lists weight by weight.
void AddWeights(const uint32_t* found, int count, const PosWeight* weights,
                const int16_t* dense, int width, int32_t* scores) {
  // Working in groups of kPosFeatures lets the two arrays below have a fixed size whatever the
  // count; the 21 features of one word are a single group.
  for (int from = 0; from < count; from += kPosFeatures) {
    const int to = std::min(count, from + kPosFeatures);
    const int16_t* rows[kPosFeatures];
    uint32_t lists[kPosFeatures];
    int rowCount = 0, listCount = 0;
    for (int f = from; f < to; ++f) {
      // A location holds a count in its low 8 bits and a start above them. 0x0305 is the list of 5
      // weights from weight 3 on; 0x03FF is dense row 3, which at a width of 40 starts at 3 * 40 =
      // 120. 0 means the model lacks the feature, and it adds nothing.
      if ((found[f] & 0xFF) == kDenseRow) {
        rows[rowCount++] = dense + (found[f] >> 8) * static_cast<size_t>(width);
      } else if (found[f] != 0) {
        lists[listCount++] = found[f];
      }
    }
    AddDenseRows(rows, rowCount, width, scores);
    for (int l = 0; l < listCount; ++l) {
      const PosWeight* w = weights + (lists[l] >> 8);
      const PosWeight* end = w + (lists[l] & 0xFF);
      // The tag indexes a score without a check here, so both loaders refuse weights whose tag is
      // not below the tag count.
      for (; w != end; ++w) scores[w->tag] += w->weight;
    }
  }
}

// The index of the first of the largest of scores[0 .. count - 1] (0 when
// count is 0): the largest found a block at a time, then the first block
// that holds it, then its place in the block.
VELDRA_VECTOR_CLONES int FirstLargest(const int32_t* scores, int count) {
  if (count <= 0) return 0;
  int32_t largest = scores[0];
  int t = 0;
  if (count >= kDenseBlock) {
    ScoreBlock most;
    std::memcpy(&most, scores, sizeof most);
    // Leaves t at the last multiple of kDenseBlock not above count, where the scalar loop below
    // goes on. With 20 scores the blocks cover 0 to 15 and the scalar loop 16 to 19.
    for (t = kDenseBlock; t + kDenseBlock <= count; t += kDenseBlock) {
      ScoreBlock block;
      std::memcpy(&block, scores + t, sizeof block);
      // Compares and selects lane by lane, so each lane of `most` ends as the largest of its own
      // column; the loop after this one reduces the lanes to one value.
      most = block > most ? block : most;
    }
    for (int lane = 0; lane < kDenseBlock; ++lane) {
      largest = std::max(largest, most[lane]);
    }
  }
  for (; t < count; ++t) largest = std::max(largest, scores[t]);
  // Stops at the first block that holds the largest value, or at the start of the remainder when
  // no whole block does. The scan that follows needs no bound, since `largest` was taken from
  // these same scores. Going forward makes the lowest index win a tie.
  for (t = 0; t + kDenseBlock <= count; t += kDenseBlock) {
    ScoreBlock block;
    std::memcpy(&block, scores + t, sizeof block);
    // A lane that equals `largest` becomes all ones and the others 0. The lanes are then read as
    // 64-bit words and joined with OR, so one comparison tells whether any lane matched.
    const ScoreBlock equal = block == largest;
    uint64_t lanes[sizeof equal / sizeof(uint64_t)];
    std::memcpy(lanes, &equal, sizeof lanes);
    uint64_t any = 0;
    for (uint64_t pair : lanes) any |= pair;
    if (any != 0) break;
  }
  while (scores[t] != largest) ++t;
  return t;
}

// Low half first, the order in which Reader::Uint64 puts the halves together again.
void AppendUint64(std::string* bytes, uint64_t v) {
  AppendInt32(bytes, static_cast<int32_t>(static_cast<uint32_t>(v)));
  AppendInt32(bytes, static_cast<int32_t>(static_cast<uint32_t>(v >> 32)));
}

// Reads the file's fields in order; every read checks what is left.
class Reader {
 public:
  // `from` must not lie past the end: left() subtracts unsigned sizes and would wrap to a huge
  // count. Load makes sure of the magic's 8 bytes before it starts here.
  Reader(std::string_view bytes, size_t from) : bytes_(bytes), at_(from) {}
  size_t left() const { return bytes_.size() - at_; }
  bool Uint32(uint32_t* v) {
    // A failed read changes neither *v nor the position.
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
  std::string_view bytes_;
  size_t at_;
};

// Slot of a key in a table of 2^(64 - shift) slots.
inline size_t SlotOf(uint64_t key, int shift) {
  // Multiplying spreads the key over the upper bits, and the shift keeps just those: 16384 slots
  // go with a shift of 50. The shift must stay below 64, so a table needs at least two slots.
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
}

// The entry of PosTagScratch::seen of a word's text.
int SeenSlot(std::string_view text) {
  // Mixes the text in byte by byte, then takes 11 bits of the product, which gives 0 to 2047.
  // Different texts can share an entry; DescribeWords compares the text itself before it uses one.
  uint64_t h = 0xcbf29ce484222325ull;
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  return static_cast<int>((h * 0x9E3779B97F4A7C15ull) >> 40 &
                          (kSeenWords - 1));
}

bool IsNameTag(int tag) {
  return tag == kTagNr || tag == kTagNs || tag == kTagPersonClass ||
         tag == kTagPlaceClass;
}

// Bounds the scan to the item's text field less its last byte, even if no terminator is found. The
// view points into the item and is good only as long as that text stays unchanged.
std::string_view LookupText(const char* text) {
  return std::string_view(text, strnlen(text, kMaxWordBytes - 1));
}

}  // namespace

// Stores one feature's weights as a dense row or as a list, as Dense decides by their count, and
// returns the packed location. The result is never 0 for a non-empty range: a list has a count of
// at least 1 and a row has 0xFF in its low byte. That leaves 0 free to mark an empty slot. `width`
// must be set before the first call.
uint32_t CPosTagger::Model::Keep(const PosWeight* begin,
                                 const PosWeight* end) {
  const auto count = static_cast<uint32_t>(end - begin);
  if (Dense(count)) {
    std::vector<int16_t>& rows = dense.Own();
    const size_t row = rows.size() / static_cast<size_t>(width);
    // New rows start as zeros, so tags the feature has no weight for get nothing when the whole
    // row is added.
    rows.resize(rows.size() + static_cast<size_t>(width), 0);
    for (const PosWeight* w = begin; w != end; ++w) {
      rows[row * static_cast<size_t>(width) + w->tag] = w->weight;
    }
    return static_cast<uint32_t>(row) << 8 | kDenseRow;
  }
  std::vector<PosWeight>& listed = weights.Own();
  const auto first = static_cast<uint32_t>(listed.size());
  listed.insert(listed.end(), begin, end);
  // `first` has to fit in 24 bits, which Load ensures by refusing more than kMaxWeights weights.
  return first << 8 | count;
}

// Tells whether a location lies within the arrays. With a width of 40 and 120 dense weights, row 2
// passes, as (2 + 1) * 40 = 120, and row 3 does not. 0 passes because it names nothing to read.
bool CPosTagger::Model::Holds(uint32_t where) const {
  if (where == 0) return true;
  const size_t first = where >> 8;
  if ((where & 0xFF) == kDenseRow) {
    return (first + 1) * static_cast<size_t>(width) <= dense.size();
  }
  return first + (where & 0xFF) <= weights.size();
}

// Looks up the word-independent tag features for each pair of tags ahead of time, so that
// TagResult copies two locations instead of probing twice per word. Index 0 stands for no tag and
// index t for tags[t - 1]; 40 tags give 41 * 41 * 2 = 3362 entries. It calls Find, so
// FindConstants must have run.
void CPosTagger::Model::FindTagPairs() {
  const int count = static_cast<int>(tags.size()) + 1;
  std::vector<uint32_t>& pairs = tagPairs.Own();
  pairs.assign(static_cast<size_t>(count) * count * kPosTagPairFeatures, 0);
  // The pair features read no word: any one will do.
  std::vector<PosWordFacts> padded;
  const PosWordFacts word;
  PadSentence(&word, 1, &padded);
  auto handle = [&](int index) {
    return index == 0 ? kPosNoTag : tags[index - 1];
  };
  uint64_t keys[kPosTagFeatures];
  for (int t2 = 0; t2 < count; ++t2) {
    for (int t1 = 0; t1 < count; ++t1) {
      // t1 is the tag just before the word and t2 the one before that, the order in which
      // TagResult asks PairAt. The call writes all kPosTagFeatures keys; the one past the pair
      // features reads the word and is ignored here.
      TagFeatures(padded, 0, handle(t1), handle(t2), keys);
      for (int f = 0; f < kPosTagPairFeatures; ++f) {
        pairs[PairAt(t2, t1) + f] = Find(keys[f]);
      }
    }
  }
}

void CPosTagger::Clear() {
  data_.reset();
  missingFile_.clear();
}

// A missing file counts as success and leaves the tagger without a model, its path noted in
// missingFile_; an unreadable or malformed one returns false. The old model is dropped first, so
// it does not survive a failed load.
bool CPosTagger::Load(const std::string& path, std::string* error) {
  Clear();
  CFileBytes file;
  bool missing = false;
  if (!file.ReadOptional(path, &missing, error)) return false;
  if (missing) {
    missingFile_ = path;  // no model: the stage tags nothing
    return true;
  }
  const std::string_view bytes = file.bytes();
  auto fail = [&](const char* what) {
    if (error != nullptr) *error = path + ": " + what;
    return false;
  };
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 8) != 0) {
    return fail("not a part-of-speech model");
  }
  Reader in(bytes, sizeof kMagic);
  auto model = std::make_shared<Model>();
  uint64_t scaleBits = 0;
  uint32_t tagCount = 0;
  if (!in.Uint64(&scaleBits) || !in.Uint32(&tagCount)) {
    return fail("truncated header");
  }
  std::memcpy(&model->scale, &scaleBits, sizeof model->scale);
  // Written as a negated comparison so that a NaN is refused too; the upper limit also shuts out
  // infinity.
  if (!(model->scale > 0) || model->scale > 1e12) {
    return fail("bad weight scale");
  }
  if (tagCount > kMaxTags) return fail("bad tag count");
  std::vector<int32_t>& tags = model->tags.Own();
  tags.resize(tagCount);
  for (int32_t& tag : tags) {
    uint32_t v = 0;
    if (!in.Uint32(&v)) return fail("truncated tag table");
    tag = static_cast<int32_t>(v);
  }
  // Tags must ascend strictly: TagIndex finds them by binary search, and a duplicate would give
  // one tag two indexes. Requiring the first to be positive keeps 0 for kPosNoTag and refuses
  // stored values that turn negative when read as signed.
  if (!std::is_sorted(tags.begin(), tags.end()) ||
      std::adjacent_find(tags.begin(), tags.end()) != tags.end() ||
      (tagCount > 0 && tags.front() <= 0)) {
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
  // The keys and weight ranges are read into the table, not kept.
  std::vector<uint64_t> keys(featureCount);
  std::vector<uint32_t> ends(featureCount);
  // The results of these reads can be ignored: the check above made sure of 8 bytes of key and 4
  // bytes of end for each feature.
  for (uint64_t& key : keys) in.Uint64(&key);
  for (uint32_t& end : ends) in.Uint32(&end);
  // Strict order rules out duplicate keys. Of two equal keys, Find would stop at the first and the
  // second's weights would never be used.
  if (std::adjacent_find(keys.begin(), keys.end(),
                         [](uint64_t a, uint64_t b) { return a >= b; }) !=
      keys.end()) {
    return fail("feature keys out of order");
  }
  uint32_t weightCount = 0;
  if (!in.Uint32(&weightCount)) return fail("truncated weights");
  // Demands the exact size, which refuses trailing bytes and lets the weights be read below
  // without checking each read.
  if (in.left() != static_cast<size_t>(weightCount) * 4) {
    return fail(in.left() < static_cast<size_t>(weightCount) * 4
                    ? "truncated weights"
                    : "trailing bytes");
  }
  if (weightCount > kMaxWeights) return fail("too many weights");
  // Every feature has at least one weight, and the last ends the table.
  uint32_t previous = 0;
  // Each end is exclusive and is the next feature's beginning: ends of 3, 5 and 9 give the ranges
  // 0 to 2, 3 to 4 and 5 to 8. An empty range is refused because its location could come out as 0,
  // which means an empty slot.
  for (uint32_t end : ends) {
    if (end <= previous || end > weightCount) {
      return fail("feature weight ranges out of order");
    }
    previous = end;
  }
  // Without features `previous` is still 0, so the file must then hold no weights either.
  if (previous != weightCount) return fail("weights no feature owns");
  std::vector<PosWeight> weights(weightCount);
  for (PosWeight& weight : weights) {
    uint32_t v = 0;
    in.Uint32(&v);
    // The tag is in the low half and the signed weight in the high half: 0xFFFE0003 is tag 3 with
    // weight -2.
    weight.tag = static_cast<uint16_t>(v & 0xFFFF);
    weight.weight = static_cast<int16_t>(static_cast<uint16_t>(v >> 16));
    if (weight.tag >= tagCount) return fail("weight of a tag not in the table");
  }
  // Within a feature the tags ascend, so no feature has more weights than
  // there are tags.
  for (uint32_t k = 0, begin = 0; k < featureCount; begin = ends[k++]) {
    for (uint32_t i = begin + 1; i < ends[k]; ++i) {
      if (weights[i].tag <= weights[i - 1].tag) {
        return fail("weights of a feature out of order");
      }
    }
  }
  file = CFileBytes();  // the file is read: let it go before the table
  // At least twice as many slots as features keeps half the table empty, so probes stay short and
  // Find reaches an empty slot for an absent key. 5000 features get 16384 slots, which is 14 bits
  // and a shift of 50.
  size_t tableSize = 8;
  while (tableSize < 2 * static_cast<size_t>(featureCount)) tableSize *= 2;
  int bits = 0;
  while ((size_t{1} << bits) < tableSize) ++bits;
  model->shift = 64 - bits;
  LargeVector<Slot>& table = model->table.Own();
  table.assign(tableSize, Slot{});
  // Rounds the tag count up to whole blocks, so 43 tags give a width of 48. Even a model without
  // tags gets one block. The lanes past the tags stay 0 in dense rows, and Choose does not look at
  // them.
  model->width = std::max<int>(
      kDenseBlock, (static_cast<int>(tagCount) + kDenseBlock - 1) /
                       kDenseBlock * kDenseBlock);
  // Counts first what will go into lists and what into rows, so that each array is allocated once
  // at its final size.
  size_t listed = 0, rows = 0;
  for (uint32_t k = 0, begin = 0; k < featureCount; begin = ends[k++]) {
    const uint32_t count = ends[k] - begin;
    if (model->Dense(count)) {
      ++rows;
    } else {
      listed += count;
    }
  }
  model->weights.Own().reserve(listed);
  model->dense.Own().reserve(rows * static_cast<size_t>(model->width));
  for (uint32_t k = 0, begin = 0; k < featureCount; begin = ends[k++]) {
    const uint32_t where =
        model->Keep(weights.data() + begin, weights.data() + ends[k]);
    // Linear probing from the key's own slot, wrapping at the end of the table; Find must walk the
    // same way. The slot keeps the key's low 32 bits, the part Find compares.
    size_t i = SlotOf(keys[k], model->shift);
    while (table[i].weights != 0) i = (i + 1) & (tableSize - 1);
    table[i] = Slot{static_cast<uint32_t>(keys[k]), where};
  }
  // This order is needed: FindConstants sets slotData and mask, through which FindTagPairs looks
  // up its keys.
  model->FindConstants();
  model->FindTagPairs();
  data_ = std::move(model);
  return true;
}

// Writes the fields in the order Load reads them and checks none of them. The caller must supply
// strictly ascending tags and keys, ends that ascend to the weight count, and ascending tags
// within each feature, or Load will refuse the file.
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
    // The weight passes through uint16_t before it is widened; otherwise the sign bits of a
    // negative one would be extended before the shift.
    AppendInt32(&bytes, static_cast<int32_t>(
                            static_cast<uint32_t>(w.tag) |
                            static_cast<uint32_t>(static_cast<uint16_t>(w.weight))
                                << 16));
  }
  return WriteWholeFile(path, bytes, error);
}

// Saves the finished tables rather than the file's form, so LoadTables need not build them again.
// Without a model it writes nothing, not even a mark, so whoever reads the tables back has to know
// whether there was one. The shift, the slot mask, the bias and the paddings are left out, as
// LoadTables derives them.
void CPosTagger::SaveTables(CTableWriter* out) const {
  if (data_ == nullptr) return;
  const Model& model = *data_;
  uint64_t scaleBits = 0;
  std::memcpy(&scaleBits, &model.scale, sizeof scaleBits);
  out->PutUint64(scaleBits);
  out->PutUint64(static_cast<uint64_t>(model.width));
  out->PutArray(model.tags);
  out->PutArray(model.weights);
  out->PutArray(model.dense);
  out->PutArray(model.table);
  out->PutArray(model.tagPairs);
}

bool CPosTagger::LoadTables(CTableReader* in) {
  Clear();
  auto model = std::make_shared<Model>();
  uint64_t scaleBits = 0, width = 0;
  // The reads must follow the order of the writes in SaveTables. The first one to fail ends the
  // chain.
  if (!in->GetUint64(&scaleBits, "the tagger's scale") ||
      !in->GetUint64(&width, "the tagger's row width") ||
      !in->GetArray(&model->tags, "the tagger's tags") ||
      !in->GetArray(&model->weights, "the tagger's weights") ||
      !in->GetArray(&model->dense, "the tagger's dense rows") ||
      !in->GetArray(&model->table, "the tagger's slots") ||
      !in->GetArray(&model->tagPairs, "the tagger's tag pairs")) {
    return false;
  }
  std::memcpy(&model->scale, &scaleBits, sizeof model->scale);
  const CTableArray<int32_t>& tags = model->tags;
  const size_t tagCount = tags.size();
  // The summing loops need whole blocks, and scores are indexed by tag, so the width must be a
  // multiple of kDenseBlock that covers the tags. A width of 0 is caught by the comparison with
  // kDenseBlock, before the remainder is taken by it.
  if (!(model->scale > 0) || model->scale > 1e12 || tagCount > kMaxTags ||
      width % kDenseBlock != 0 || width < tagCount || width < kDenseBlock ||
      width > kMaxTags + kDenseBlock || model->dense.size() % width != 0) {
    return in->Fail("the tagger's scale, tags or rows out of range");
  }
  for (size_t t = 0; t < tagCount; ++t) {
    if (tags[t] <= (t == 0 ? 0 : tags[t - 1])) {
      return in->Fail("the tagger's tags out of order");
    }
  }
  // Set before the checks below, since Holds works out row ends from it.
  model->width = static_cast<int>(width);
  for (const PosWeight& weight : model->weights) {
    if (weight.tag >= tagCount) return in->Fail("a tagger weight of no tag");
  }
  const auto& table = model->table;
  // Find wraps with size - 1 and stops only at a match or an empty slot, so it relies on a power
  // of two and on some slot being empty. A single slot would call for a shift of 64, which is
  // undefined.
  if (table.size() < 2 ||
      !IsProbeTable(table, [](const Slot& s) { return s.weights == 0; })) {
    return in->Fail("the tagger's slots are no table");
  }
  // For a power of two the trailing zeros are its logarithm: 16384 slots have 14, which gives the
  // shift of 50 that Load would have set.
  model->shift = 64 - std::countr_zero(table.size());
  // Locations are checked once here, for slots and tag pairs alike, because AddWeights follows
  // them without any bounds check.
  for (const Slot& slot : table) {
    if (!model->Holds(slot.weights)) {
      return in->Fail("a tagger slot of weights past the tables");
    }
  }
  if (model->tagPairs.size() !=
      (tagCount + 1) * (tagCount + 1) * kPosTagPairFeatures) {
    return in->Fail("the tagger's tag pairs are no table of its tags");
  }
  for (const uint32_t where : model->tagPairs) {
    if (!model->Holds(where)) {
      return in->Fail("a tagger tag pair of weights past the tables");
    }
  }
  model->FindConstants();
  data_ = std::move(model);
  return true;
}

// Returns the location of the key's weights, or 0 if the table has no such key. There is no limit
// on the loop; it ends because the table keeps empty slots.
uint32_t CPosTagger::Model::Find(uint64_t key) const {
  const uint32_t check = static_cast<uint32_t>(key);
  for (size_t i = SlotOf(key, shift);; i = (i + 1) & mask) {
    const Slot& slot = slotData[i];
    // One test serves both outcomes: an empty slot's `weights` is 0, which is just the answer for
    // an unknown feature.
    if (slot.weights == 0 || slot.check == check) return slot.weights;
  }
}

void CPosTagger::Model::Prefetch(uint64_t key) const {
  __builtin_prefetch(&slotData[SlotOf(key, shift)]);
}

// Sets up what is derived from the table, and must run after the table and shift are final and
// before any Find. slotData points into the table's storage, so the table must not be resized or
// replaced afterwards.
void CPosTagger::Model::FindConstants() {
  slotData = table.data();
  mask = table.size() - 1;
  bias = Find(BiasFeature());
  // The paddings are the same for each sentence, so they are looked up once per model.
  // DescribeWords copies them in as neighbours of the first and last words.
  for (PosWordLookups* padding : {&before, &after}) {
    padding->facts = padding == &before ? PaddingBefore() : PaddingAfter();
    uint64_t keys[kPosWordFeatures];
    WordFeatures(padding->facts, keys);
    for (int f = 0; f < kPosWordFeatures; ++f) padding->found[f] = Find(keys[f]);
  }
}

// Gives the tag's place in the ascending table, which is also its place in the scores, or -1 for
// an unknown tag or when no model is loaded.
int CPosTagger::TagIndex(int tag) const {
  if (data_ == nullptr) return -1;
  const CTableArray<int32_t>& tags = data_->tags;
  auto it = std::lower_bound(tags.begin(), tags.end(), tag);
  return it != tags.end() && *it == tag ? static_cast<int>(it - tags.begin())
                                        : -1;
}

void CPosTagger::AddFound(const uint32_t* found, int count,
                          int32_t* scores) const {
  AddWeights(found, count, data_->weights.data(), data_->dense.data(),
             data_->width, scores);
}

// Fetches both ends of a dense row because it can span cache lines: 48 weights take 96 bytes.
// These are only hints and change no score.
void CPosTagger::PrefetchWeights(const uint32_t* found, int count) const {
  const Model& model = *data_;
  for (int f = 0; f < count; ++f) {
    if ((found[f] & 0xFF) == kDenseRow) {
      const int16_t* row =
          model.dense.data() + (found[f] >> 8) * static_cast<size_t>(model.width);
      __builtin_prefetch(row);
      __builtin_prefetch(row + model.width - 1);
    } else if (found[f] != 0) {
      __builtin_prefetch(model.weights.data() + (found[f] >> 8));
    }
  }
}

// Resolves the queued keys, writing the location of keys[k] to *into[k]. The pointers lead into
// scratch->words and scratch->context, so neither may be resized between queuing and this call.
void CPosTagger::FindQueued(PosTagScratch* scratch) const {
  const Model& model = *data_;
  const uint64_t* keys = scratch->keys.data();
  uint32_t* const* into = scratch->into.data();
  const int count = static_cast<int>(scratch->keys.size());
  // Fetches the first kSlotsAhead slots; from then on the main loop fetches one new slot for each
  // lookup it makes, staying that far ahead.
  for (int k = 0; k < std::min(count, kSlotsAhead); ++k) model.Prefetch(keys[k]);
  for (int k = 0; k < count; ++k) {
    if (k + kSlotsAhead < count) model.Prefetch(keys[k + kSlotsAhead]);
    *into[k] = model.Find(keys[k]);
  }
}

// Fills scratch->words, keepTags and seenAt for the items from first to last - 1, and starts the
// queue of keys. The `found` locations of words not seen before are not filled in until FindQueued
// has run.
void CPosTagger::DescribeWords(const WordItem* items, int first, int last,
                               const CDictionary& dictionary,
                               const CWordRecords* records,
                               CRecordMemo* memo,
                               PosTagScratch* scratch) const {
  const Model& model = *data_;
  // Remembered locations point into one model's arrays and mean nothing in another's, so a change
  // of model empties the entries.
  if (scratch->seenModel != data_) {
    scratch->seen.assign(kSeenWords, PosSeenWord());
    scratch->seenModel = data_;
  }
  const int words = last - first;
  std::vector<PosWordLookups>& described = scratch->words;
  // Word i is at i + 2, between two paddings on each side: 3 words take 7 entries. The final size
  // is set here, before addresses of entries go into scratch->into.
  described.resize(static_cast<size_t>(words) + 4);
  described[0] = described[1] = model.before;
  described[words + 2] = described[words + 3] = model.after;
  scratch->keepTags.clear();
  scratch->seenAt.clear();
  scratch->keys.clear();
  scratch->into.clear();
  for (int k = first; k < last; ++k) {
    const std::string_view text = LookupText(items[k].text);
    const PosTagFacts tags = LookUpTags(text, dictionary, records, memo);
    PosWordLookups& word = described[k - first + 2];
    const int slot =
        text.size() <= kPosSeenTextBytes ? SeenSlot(text) : -1;
    const PosSeenWord* seen = slot < 0 ? nullptr : &scratch->seen[slot];
    // Equal text is not enough: the dictionary or records may differ from those of an earlier
    // call, and the features read their tags. The name flags are not compared, because the code
    // below takes them from the fresh `tags`.
    if (seen != nullptr && seen->length == text.size() &&
        std::memcmp(seen->text, text.data(), text.size()) == 0 &&
        seen->lookups.facts.tagSet == tags.tagSet &&
        seen->lookups.facts.topTag == tags.topTag) {
      word = seen->lookups;
      scratch->seenAt.push_back(-1);
    } else {
      word.facts = DescribeWord(text, tags);
      // The entry cannot be filled yet, as the locations are still to be looked up; TagResult does
      // it after FindQueued. A new word that occurs twice in a sentence is therefore looked up
      // twice.
      scratch->seenAt.push_back(slot);
      uint64_t keys[kPosWordFeatures];
      WordFeatures(word.facts, keys);
      for (int f = 0; f < kPosWordFeatures; ++f) {
        scratch->keys.push_back(keys[f]);
        scratch->into.push_back(&word.found[f]);
      }
    }
    // A name tag the dictionary lists for the word is no recognizer's.
    int keep = 0;
    // The sign is dropped because the tag table holds positive handles only. A keepTag of 0 leaves
    // Choose free to take the best score.
    if (IsNameTag(items[k].tag)) {
      keep = std::abs(items[k].tag);
      if ((keep == kTagNr && tags.listsPerson) ||
          (keep == kTagNs && tags.listsPlace)) {
        keep = 0;
      }
    }
    scratch->keepTags.push_back(keep);
  }
}

// Prefers the recognizer's name tag unless the best tag leads it by the margin or more. The margin
// is in unscaled units: with a scale of 1000 and a margin of 0.5, a lead of 499 keeps the name and
// a lead of 500 does not. A name tag the model does not have is ignored.
int CPosTagger::Choose(const int32_t* scores, int keepTag,
                       double nameMargin) const {
  const int best = FirstLargest(scores, static_cast<int>(data_->tags.size()));
  if (keepTag != 0) {
    const int kept = TagIndex(keepTag);
    if (kept >= 0 && scores[best] - scores[kept] <
                         nameMargin * data_->scale) {
      return kept;
    }
  }
  return best;
}

PosTagFacts CPosTagger::LookUpTags(std::string_view text,
                                   const CDictionary& dictionary,
                                   const CWordRecords* records,
                                   CRecordMemo* memo) {
  // The records are asked first, through the memo if there is one; the dictionary itself is listed
  // only for texts they do not answer for. If they answer but hold no record, the word counts as
  // unlisted and gets empty facts.
  if (records != nullptr && CWordRecords::Answers(text)) {
    const LexicalRecord* record =
        memo != nullptr ? memo->Find(text) : records->Find(text);
    return record == nullptr ? PosTagFacts{} : records->posTags(*record);
  }
  int tags[kMaxPosDictionaryTags];
  int frequencies[kMaxPosDictionaryTags];
  int count = 0;
  dictionary.ListTagsOf(text, tags, frequencies, kMaxPosDictionaryTags, &count);
  return DescribeTags(tags, frequencies, count);
}

// Replaces the tags of the words in place and leaves the sentence markers alone. `items` ends at
// the first empty text or after kResultItems entries. The same scratch can be passed again, and
// the words it remembers then spare lookups.
void CPosTagger::TagResult(WordItem* items, const CDictionary& dictionary,
                           const CWordRecords* records, double nameMargin,
                           PosTagScratch* scratch, CRecordMemo* memo) const {
  if (empty()) return;
  int n = 0;
  while (n < kResultItems && items[n].text[0] != '\0') ++n;
  // Only the words between the sentence markers.
  const int first = n > 0 && std::strcmp(items[0].text, kBeginMarker) == 0;
  // Testing n > first keeps a lone begin marker from being looked at as an end marker as well. A
  // begin marker, 3 words and an end marker give n = 5, first = 1 and last = 4.
  const int last =
      n > first && std::strcmp(items[n - 1].text, kEndMarker) == 0 ? n - 1 : n;
  if (last <= first) return;
  const int words = last - first;
  DescribeWords(items, first, last, dictionary, records, memo, scratch);
  const std::vector<PosWordLookups>& described = scratch->words;
  std::vector<PosWordFacts>& padded = scratch->padded;
  padded.clear();
  for (const PosWordLookups& word : described) padded.push_back(word.facts);
  // The features that read two words are looked up with the words' own
  // that no entry of scratch->seen had.
  scratch->context.resize(static_cast<size_t>(words) * kPosContextFeatures);
  for (int i = 0; i < words; ++i) {
    uint64_t keys[kPosContextFeatures];
    ContextFeatures(padded, i, keys);
    for (int f = 0; f < kPosContextFeatures; ++f) {
      scratch->keys.push_back(keys[f]);
      scratch->into.push_back(&scratch->context[i * kPosContextFeatures + f]);
    }
  }
  FindQueued(scratch);
  // Only now are the locations complete, so the new words can be remembered. A slot of -1 marks a
  // word that came from an entry or is too long for one; the text copied below therefore fits.
  for (int i = 0; i < words; ++i) {
    const int slot = scratch->seenAt[i];
    if (slot < 0) continue;
    PosSeenWord& seen = scratch->seen[slot];
    const std::string_view text = LookupText(items[first + i].text);
    seen.lookups = described[i + 2];
    seen.length = static_cast<uint8_t>(text.size());
    std::memcpy(seen.text, text.data(), text.size());
  }
  const Model& model = *data_;
  const CTableArray<int32_t>& tagTable = model.tags;
  auto handle = [&](int index) {
    return index == 0 ? kPosNoTag : tagTable[index - 1];
  };
  scratch->scores.resize(static_cast<size_t>(model.width));
  int32_t* scores = scratch->scores.data();
  // Where the weights of the static features of word i are.
  auto gather = [&](int i, uint32_t* found) {
    // Puts together 1 bias, 7 own, 3 before, 3 after and 4 context locations, 18 in all. A word's
    // `found` holds its three roles in a row, so the word before gives entries 7 to 9 and the word
    // after gives entries 10 to 12.
    const PosWordLookups& word = described[i + 2];
    found[0] = model.bias;
    std::copy_n(word.found, kPosOwnFeatures, found + 1);
    std::copy_n(described[i + 1].found + kPosOwnFeatures, kPosBeforeFeatures,
                found + 1 + kPosOwnFeatures);
    std::copy_n(described[i + 3].found + kPosOwnFeatures + kPosBeforeFeatures,
                kPosAfterFeatures,
                found + 1 + kPosOwnFeatures + kPosBeforeFeatures);
    std::copy_n(&scratch->context[i * kPosContextFeatures],
                kPosContextFeatures, found + 1 + kPosWordFeatures);
  };
  uint32_t ahead[kPosStaticFeatures];
  // The main loop fetches weights kWeightsAhead words ahead, so the first words have to be fetched
  // before it starts.
  for (int i = 0; i < std::min(words, kWeightsAhead); ++i) {
    gather(i, ahead);
    PrefetchWeights(ahead, kPosStaticFeatures);
  }
  uint64_t keys[kPosTagFeatures];
  // The tags chosen before, as indexes from 1 (0: none).
  int previous = 0, beforePrevious = 0;
  for (int i = 0; i < words; ++i) {
    // The tag features that read the word are looked up last: their slots
    // are fetched first.
    TagFeatures(padded, i, handle(previous), handle(beforePrevious), keys);
    for (int f = kPosTagPairFeatures; f < kPosTagFeatures; ++f) {
      model.Prefetch(keys[f]);
    }
    if (i + kWeightsAhead < words) {
      gather(i + kWeightsAhead, ahead);
      PrefetchWeights(ahead, kPosStaticFeatures);
    }
    // AddFound adds to what is there, so the sums of the previous word must be cleared.
    std::fill(scratch->scores.begin(), scratch->scores.end(), 0);
    // Where the weights of all the word's features are, added at once.
    uint32_t found[kPosFeatures];
    gather(i, found);
    // The two pair locations follow the 18 static ones, and the looked-up tag feature comes last,
    // which fills the 21 places of `found`.
    std::copy_n(&model.tagPairs[model.PairAt(beforePrevious, previous)],
                kPosTagPairFeatures, found + kPosStaticFeatures);
    for (int f = kPosTagPairFeatures; f < kPosTagFeatures; ++f) {
      found[kPosStaticFeatures + f] = model.Find(keys[f]);
    }
    AddFound(found, kPosFeatures, scores);
    const int chosen = Choose(scores, scratch->keepTags[i], nameMargin);
    // Overwriting the recognizer's tag loses nothing that is still needed, as DescribeWords has
    // already copied the name tags into keepTags.
    items[first + i].tag = tagTable[chosen];
    // beforePrevious must take the old value before `previous` changes. The index is stored plus
    // 1, so that 0 goes on meaning no tag.
    beforePrevious = previous;
    previous = chosen + 1;
  }
}

}  // namespace veldra
