#include "engine/lexicon/word_trie.h"

#include "engine/lexicon/table_file.h"

namespace veldra {

// Places the nodes: a depth-first walk over each bucket's sorted entries,
// where the entries of a node are the run of those whose texts begin with
// its text, and its children the groups of that run by their next byte.
class CWordTrie::Builder {
 public:
  explicit Builder(std::vector<Unit>* units) : units_(units) {
    units_->assign(kBucketCount, Unit());
    used_.assign(kBucketCount, 1);  // the roots
    Grow(kBucketCount + kLabels);
  }

  // False (the units of the bucket left as garbage, unreachable) when a
  // run does not fit a unit.
  bool AddBucket(int bucket, const DictBucket& entries) {
    stack_.clear();
    stack_.push_back(Range{Root(bucket), 0, entries.size(), 0});
    while (!stack_.empty()) {
      const Range node = stack_.back();
      stack_.pop_back();
      if (!PlaceChildren(node, entries)) return false;
    }
    return true;
  }

  // Drops the free units past the last one used, keeping kLabels after it
  // so that a walk reads no unit beyond the array.
  void Finish() {
    std::size_t end = used_.size();
    while (end > kBucketCount && used_[end - 1] == 0) --end;
    units_->resize(end + kLabels);
  }

 private:
  struct Range {
    std::uint32_t node;
    std::size_t first;
    std::size_t last;  // past the end
    std::size_t depth;
  };

  bool PlaceChildren(const Range& node, const DictBucket& entries) {
    labels_.clear();
    children_.clear();
    std::size_t i = node.first;
    std::uint32_t word = 0;
    bool hasWord = false;
    // Sorted by text: the entries holding exactly the node's text come
    // first, the longer texts after them grouped by their next byte.
    while (i < node.last && entries.TextAt(i).size() == node.depth) ++i;
    if (i > node.first) {
      const std::size_t count = i - node.first;
      if (node.first > kFirstMask || count > kMaxCount) return false;
      hasWord = true;
      word = static_cast<std::uint32_t>(node.first) |
             static_cast<std::uint32_t>(count << kFirstBits);
      labels_.push_back(0);
    }
    while (i < node.last) {
      const unsigned char byte =
          static_cast<unsigned char>(entries.TextAt(i)[node.depth]);
      std::size_t j = i + 1;
      while (j < node.last &&
             static_cast<unsigned char>(entries.TextAt(j)[node.depth]) ==
                 byte) {
        ++j;
      }
      labels_.push_back(byte + 1u);
      children_.push_back(Range{0, i, j, node.depth + 1});
      i = j;
    }
    if (labels_.empty()) return true;  // an empty bucket's root
    const std::uint32_t base = FindBase();
    if (base > kOffsetMask) return false;
    Unit& unit = (*units_)[node.node];
    unit.base = base | (hasWord ? kWordBit : 0) |
                (children_.empty() ? 0 : kExtendsBit);
    std::size_t child = 0;
    for (const std::uint32_t label : labels_) {
      const std::uint32_t at = base + label;
      Take(at);
      (*units_)[at].check = node.node;
      if (label == 0) {
        (*units_)[at].base = word;
      } else {
        children_[child++].node = at;
      }
    }
    // Pushed last first, so that the children are placed in byte order.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
      stack_.push_back(*it);
    }
    return true;
  }

  // The first base, scanning the free units in order, whose units for
  // every label are free.
  std::uint32_t FindBase() {
    const std::uint32_t lowest = labels_.front();
    for (std::uint32_t free = NextFree(0);; free = NextFree(free + 1)) {
      if (free < lowest) continue;
      const std::uint32_t base = free - lowest;
      if (base + kLabels > used_.size()) Grow(base + 2 * kLabels);
      bool fits = true;
      for (std::size_t k = 1; k < labels_.size() && fits; ++k) {
        fits = used_[base + labels_[k]] == 0;
      }
      if (fits) return base;
    }
  }

  // The first free unit at or after `from`, growing the array if none.
  std::uint32_t NextFree(std::uint32_t from) {
    std::uint32_t at = from < scanStart_ ? scanStart_ : from;
    while (at < used_.size() && used_[at] != 0) ++at;
    if (at >= used_.size()) Grow(at + kLabels);
    return at;
  }

  void Take(std::uint32_t at) {
    used_[at] = 1;
    // The units below scanStart_ are all used: the scans start there.
    while (scanStart_ < used_.size() && used_[scanStart_] != 0) ++scanStart_;
  }

  void Grow(std::size_t size) {
    if (size <= used_.size()) return;
    used_.resize(size, 0);
    units_->resize(size);
  }

  std::vector<Unit>* units_;
  std::vector<std::uint8_t> used_;
  std::uint32_t scanStart_ = 0;
  std::vector<Range> stack_;
  std::vector<std::uint32_t> labels_;
  std::vector<Range> children_;
};

void CWordTrie::Clear() {
  units_ = CTableArray<Unit>();
  covered_ = CTableArray<std::uint8_t>();
}

void CWordTrie::Build(const CDictEntries& entries, const CWordIndex& index) {
  std::vector<Unit> units;
  std::vector<std::uint8_t> covered(kBucketCount, 0);
  Builder builder(&units);
  for (int b = 0; b < kBucketCount; ++b) {
    if (!index.indexed(b)) continue;
    covered[b] = builder.AddBucket(b, entries.Bucket(b)) ? 1 : 0;
  }
  builder.Finish();
  units_ = CTableArray<Unit>(std::move(units));
  covered_ = CTableArray<std::uint8_t>(std::move(covered));
}

void CWordTrie::SaveTables(CTableWriter* out) const {
  out->PutArray(units_);
  out->PutArray(covered_);
}

bool CWordTrie::LoadTables(CTableReader* in, const CDictEntries& entries,
                           const CWordIndex& index) {
  Clear();
  CTableArray<Unit> units;
  CTableArray<std::uint8_t> covered;
  if (!in->GetArray(&units, "the prefix trie's units") ||
      !in->GetArray(&covered, "the prefix trie's covered buckets")) {
    return false;
  }
  const std::string fault = Check(units, covered, entries, index);
  if (!fault.empty()) return in->Fail("the prefix trie " + fault);
  units_ = std::move(units);
  covered_ = std::move(covered);
  return true;
}

std::string CWordTrie::Check(const CTableArray<Unit>& units,
                             const CTableArray<std::uint8_t>& covered,
                             const CDictEntries& entries,
                             const CWordIndex& index) {
  if (covered.size() != kBucketCount ||
      units.size() < static_cast<std::size_t>(kBucketCount) + kLabels) {
    return "does not cover the buckets";
  }
  for (int b = 0; b < kBucketCount; ++b) {
    if (covered[b] > 1 || (covered[b] == 1 && !index.indexed(b))) {
      return "covers bucket " + std::to_string(b) + ", which is not indexed";
    }
  }
  // The bucket of every unit, following the parents up to a root: kNone
  // for a free unit or one below an uncovered root, kUnknown until found
  // (16 bits a unit: a quarter of the units' bytes).
  constexpr std::uint16_t kNone = 0xFFFF;
  constexpr std::uint16_t kUnknown = 0xFFFE;
  static_assert(kBucketCount < kUnknown, "a bucket fits an owner");
  const std::size_t size = units.size();
  std::vector<std::uint16_t> owner(size, kUnknown);
  for (int b = 0; b < kBucketCount; ++b) {
    owner[b] = covered[b] != 0 ? static_cast<std::uint16_t>(b) : kNone;
  }
  for (std::size_t i = kBucketCount; i < size; ++i) {
    // Up to the first unit whose bucket is known (a chain longer than any
    // stored text goes round in a circle), then down again, marking.
    std::uint32_t at = static_cast<std::uint32_t>(i);
    for (std::size_t depth = 0; owner[at] == kUnknown; ++depth) {
      const std::uint32_t parent = units[at].check;
      if (parent == kNoNode) {
        owner[at] = kNone;
        break;
      }
      if (parent >= size || depth > kLabels) {
        return "has unit " + std::to_string(at) + " without a root";
      }
      at = parent;
    }
    const std::uint16_t bucket = owner[at];
    for (at = static_cast<std::uint32_t>(i); owner[at] == kUnknown;
         at = units[at].check) {
      owner[at] = bucket;
    }
  }
  // Every node's children, its word's unit included, lie within the units;
  // a word's run lies within its bucket. A word's unit holds no offset.
  for (std::size_t i = 0; i < size; ++i) {
    if (owner[i] == kNone) continue;
    const std::uint32_t parent = units[i].check;
    if (i >= static_cast<std::size_t>(kBucketCount) &&
        (units[parent].base & kWordBit) != 0 &&
        (units[parent].base & kOffsetMask) == i) {
      continue;
    }
    const std::uint32_t base = units[i].base;
    const std::size_t offset = base & kOffsetMask;
    if (offset + kLabels > size) {
      return "has node " + std::to_string(i) + " beyond its units";
    }
    if ((base & kWordBit) == 0) continue;
    const Unit& word = units[offset];
    const std::size_t first = word.base & kFirstMask;
    const std::size_t count = word.base >> kFirstBits;
    if (word.check != i || count == 0 ||
        first + count > entries.Bucket(owner[i]).size()) {
      return "has node " + std::to_string(i) + " with a word outside bucket " +
             std::to_string(owner[i]);
    }
  }
  return std::string();
}

}  // namespace veldra
