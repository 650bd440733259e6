/*
 * Loads, saves and scores the tag statistics of a context file. LoadFile and Assign fill tagTable_
 * and records_ and then call Prepare, which computes the index of small tags and the logarithm
 * tables that the queries read. These derived tables are right only while they match the two
 * members, so a change to either must end in Prepare, as it does in Clear. ScoreAt holds the
 * formula, and both Prepare and TransitionScore go through it, so stored and direct scores agree.
 */
#include "engine/lexicon/context_stat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/lexicon/file_bytes.h"

namespace veldra {

namespace {

// Above zero, so that its logarithm is finite (about -13.8) and a transition never counted does
// not give minus infinity.
constexpr double kScoreFloor = 0.000001;

std::string Offset(std::uint64_t offset) {
  return "byte offset " + std::to_string(offset);
}

}  // namespace

CContextStat::CContextStat() { Prepare(); }

CContextStat::~CContextStat() { Clear(); }

void CContextStat::Clear() {
  // Swapping with a temporary gives the memory back, which clear() need not do. Prepare then
  // brings the derived tables to the empty state, where logScores_ is a single floor entry.
  std::vector<int>().swap(tagTable_);
  std::vector<ContextRecord>().swap(records_);
  Prepare();
}

void CContextStat::Prepare() {
  // Tags up to this value are looked up in a table; others by search.
  constexpr int kMaxTabledTag = 0xFFFF;
  int largest = -1;
  for (int tag : tagTable_) {
    if (tag >= 0 && tag <= kMaxTabledTag) largest = std::max(largest, tag);
  }
  // Tags 1, 5 and 70000 give the six entries -1, 0, -1, -1, -1, 1; 70000 is above the limit and is
  // left to SearchTag, as negative tags are. With no tag in range, largest stays -1 and the table
  // is empty.
  indexOfTag_.assign(static_cast<std::size_t>(largest + 1), -1);
  for (int tag : tagTable_) {
    // Stores the answer of SearchTag instead of a loop position, so IndexOf gives the same result
    // by table as by search even when a tag is repeated.
    if (tag >= 0 && tag <= kMaxTabledTag) indexOfTag_[tag] = SearchTag(tag);
  }
  floorLog_ = std::log(kScoreFloor);
  floorLogPlusOne_ = std::log(kScoreFloor + 1);
  // Without a record there is nothing to score, so n is 0 even if tags are present.
  const std::size_t n = records_.empty() ? 0 : tagTable_.size();
  tableTags_ = n;
  // The last row and column keep the floor, as the loops below stop at n - 1. With two tags the
  // pair (1, 0) lies at 1 * 3 + 0 = 3 here, but at 1 * 2 + 0 = 2 in logScoresPlusOne_, which has
  // no such border.
  logScores_.assign((n + 1) * (n + 1), floorLog_);
  logScoresPlusOne_.resize(n * n);
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t c = 0; c < n; ++c) {
      const double score = ScoreAt(static_cast<int>(p), static_cast<int>(c));
      logScores_[p * (n + 1) + c] = std::log(score);
      logScoresPlusOne_[p * n + c] = std::log(score + 1);
    }
  }
}

bool CContextStat::LoadFile(const std::string& path, std::string* error) {
  CFileBytes file;
  // A file that cannot be read leaves the statistics as they were.
  if (!file.Read(path, error)) return false;
  const std::string_view bytes = file.bytes();
  Clear();
  // Drops what has been read so far, so that a malformed file does not leave tags or some of its
  // records behind.
  auto fail = [&](const std::string& what) {
    Clear();
    if (error != nullptr) *error = path + ": " + what;
    return false;
  };
  const std::uint64_t size = bytes.size();
  if (size < 4) {
    return fail("file ends at " + Offset(size) + " before the tag count");
  }
  const int n = LoadInt32(bytes, 0);
  if (n < 0) return fail("negative tag count " + std::to_string(n));
  const std::uint64_t tags = static_cast<std::uint64_t>(n);
  // Sizes are checked against the file before anything is allocated, in
  // 64 bits so that a huge count cannot wrap around.
  if (4 * tags > size - 4) {
    return fail("tag table of " + std::to_string(n) + " tags needs " +
                std::to_string(4 * tags) + " bytes from byte offset 4, but " +
                "the file ends at " + Offset(size));
  }
  tagTable_.resize(n);
  for (int i = 0; i < n; ++i) tagTable_[i] = LoadInt32(bytes, 4 + 4 * i);
  std::uint64_t pos = 4 + 4 * tags;
  // With 3 tags a record takes 8 + 12 + 36 = 56 bytes and the first starts at byte 16, so a file
  // of one record has 72 bytes. A file that ends right after its tag table is accepted with no
  // records, and the scores are then the floor.
  const std::uint64_t recordSize = 8 + 4 * tags + 4 * tags * tags;
  // An incomplete record (even a partial key) makes the file malformed; it
  // is refused rather than read in part.
  while (pos < size) {
    if (size - pos < recordSize) {
      return fail("context record " + std::to_string(records_.size()) +
                  " at " + Offset(pos) + " needs " +
                  std::to_string(recordSize) + " bytes, but the file ends at " +
                  Offset(size));
    }
    ContextRecord record;
    record.key = LoadInt32(bytes, pos);
    record.totalFrequency = LoadInt32(bytes, pos + 4);
    pos += 8;
    record.tagFrequencies.resize(n);
    for (int i = 0; i < n; ++i) {
      record.tagFrequencies[i] = LoadInt32(bytes, pos);
      pos += 4;
    }
    record.transitions.resize(tags * tags);
    for (std::uint64_t i = 0; i < tags * tags; ++i) {
      record.transitions[i] = LoadInt32(bytes, pos);
      pos += 4;
    }
    records_.push_back(std::move(record));
  }
  Prepare();
  return true;
}

// The binary search needs tagTable_ in ascending order, which is up to the file or the caller of
// Assign. For an empty table hi is -1 and the loop is skipped.
int CContextStat::SearchTag(int tag) const {
  int lo = 0;
  int hi = static_cast<int>(tagTable_.size()) - 1;
  int mid = hi / 2;
  while (lo <= hi) {
    if (tagTable_[mid] == tag) return mid;
    if (tagTable_[mid] < tag) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
    mid = (lo + hi) / 2;
  }
  return -1;
}

double CContextStat::TransitionScore(int previous, int current) const {
  if (records_.empty()) return kScoreFloor;
  return ScoreAt(IndexOf(previous), IndexOf(current));
}

double CContextStat::LogTransitionScorePlusOne(int previous,
                                               int current) const {
  if (records_.empty()) return floorLogPlusOne_;
  const int p = IndexOf(previous);
  const int c = IndexOf(current);
  // This table has no border for unknown tags, so an index of -1 must be caught before it is used.
  if (p < 0 || c < 0) return floorLogPlusOne_;
  return logScoresPlusOne_[p * tagTable_.size() + c];
}

double CContextStat::ScoreAt(int p, int c) const {
  if (p < 0 || c < 0) return kScoreFloor;
  const ContextRecord& record = records_.front();
  const std::size_t n = tagTable_.size();
  int f = record.tagFrequencies[p];
  int m = record.transitions[p * n + c];
  if (f == 0 || m == 0) return kScoreFloor;
  // A record whose total is 0 gives no relative frequency; its term is left
  // out rather than divided by zero.
  double relative = record.totalFrequency != 0
                        ? static_cast<double>(f) / record.totalFrequency
                        : 0.0;
  // With F = 50, T = 1000 and M = 10 this is 0.1 * 0.05 + 0.9 * 10 / 50 = 0.005 + 0.18 = 0.185.
  // The test above has ruled out f == 0, the divisor.
  return 0.1 * relative + 0.9 * static_cast<double>(m) / f;
}

void CContextStat::CopyFrom(const CContextStat& other) {
  if (&other == this) return;
  // Assign takes its arguments by value, so it works on copies and `other` keeps its own arrays.
  Assign(other.tagTable_, other.records_);
}

void CContextStat::Assign(std::vector<int> tagTable,
                          std::vector<ContextRecord> records) {
  tagTable_ = std::move(tagTable);
  records_ = std::move(records);
  // Every record is made to match the tag table, so queries never index
  // outside its arrays.
  const std::size_t n = tagTable_.size();
  for (ContextRecord& record : records_) {
    record.tagFrequencies.resize(n, 0);
    record.transitions.resize(n * n, 0);
  }
  Prepare();
}

bool CContextStat::Save(const std::string& path, std::string* error) const {
  // The layout is the one LoadFile reads: tag count, tags, then per record the key, the total, N
  // frequencies and N x N transitions row by row.
  const std::size_t n = tagTable_.size();
  std::string bytes;
  bytes.reserve(4 + 4 * n + records_.size() * (8 + 4 * n + 4 * n * n));
  AppendInt32(&bytes, static_cast<int>(n));
  for (int tag : tagTable_) AppendInt32(&bytes, tag);
  for (const ContextRecord& record : records_) {
    AppendInt32(&bytes, record.key);
    AppendInt32(&bytes, record.totalFrequency);
    for (std::size_t i = 0; i < n; ++i) {
      AppendInt32(&bytes, i < record.tagFrequencies.size()
                              ? record.tagFrequencies[i]
                              : 0);
    }
    for (std::size_t i = 0; i < n * n; ++i) {
      AppendInt32(&bytes,
                  i < record.transitions.size() ? record.transitions[i] : 0);
    }
  }
  return WriteWholeFile(path, bytes, error);
}

}  // namespace veldra
