// CContextStat: the tag statistics of a hidden-Markov tagger (.ctx files):
// per tag its frequency and how often each tag directly followed each other
// tag. Only the first context record answers queries. The scores and
// their logarithms are computed for every pair of tags when the statistics
// are loaded or assigned, so a query is a table lookup.
//
// Thread-safety: loading and Clear need exclusive access; the queries are
// const and may run concurrently.
#ifndef VELDRA_ENGINE_LEXICON_CONTEXT_STAT_H_
#define VELDRA_ENGINE_LEXICON_CONTEXT_STAT_H_

#include <cstddef>
#include <string>
#include <vector>

namespace veldra {

struct ContextRecord {
  int key = 0;
  int totalFrequency = 0;
  std::vector<int> tagFrequencies;  // N entries, tag-table order
  std::vector<int> transitions;     // N x N, row = previous tag's index
};

class CContextStat {
 public:
  CContextStat();
  virtual ~CContextStat();
  CContextStat(const CContextStat&) = delete;
  CContextStat& operator=(const CContextStat&) = delete;

  // False when the file cannot be read (ReadFileBytes: statistics
  // unchanged) or is malformed (statistics left empty); *error names the
  // file and the fault with its byte offset. Malformed: shorter than the
  // tag count, a negative count, a tag table or a context record (even a
  // partial key) that the file ends inside. Sizes are checked against the
  // file before anything is allocated.
  bool LoadFile(const std::string& path, std::string* error = nullptr);
  void Clear();

  int TagFrequency(int tag) const;
  // 0.1 * F(prev) / T + 0.9 * M(prev, cur) / F(prev), or 0.000001 when the
  // statistics are empty, a tag is unknown, F or M is 0. A record whose
  // total T is 0 contributes only its second term.
  double TransitionScore(int previous, int current) const;
  // std::log(TransitionScore(previous, current)), and the same of the score
  // plus 1: the very values those expressions give, from the tables.
  double LogTransitionScore(int previous, int current) const;
  double LogTransitionScorePlusOne(int previous, int current) const;
  // LogTransitionScore by columns, for a tagger that finds each tag's
  // column once: LogTransitionRow(TransitionColumn(previous))
  // [TransitionColumn(current)] is LogTransitionScore(previous, current).
  // The columns are 0 .. N, with N the tag count: N stands for an unknown
  // tag, and for every tag while the statistics are empty; its row and its
  // column hold the floor, so a lookup needs no test.
  int TransitionColumn(int tag) const {
    const int index = records_.empty() ? -1 : IndexOf(tag);
    return index < 0 ? static_cast<int>(tableTags_) : index;
  }
  const double* LogTransitionRow(int column) const {
    return logScores_.data() +
           static_cast<std::size_t>(column) * (tableTags_ + 1);
  }

  const std::vector<int>& tagTable() const { return tagTable_; }
  const std::vector<ContextRecord>& records() const { return records_; }
  // Copies the statistics of `other` (a few kilobytes).
  void CopyFrom(const CContextStat& other);
  // Replaces the contents; used by the trainer and the tools. Each record's
  // arrays are resized (zero-filled) to N and N x N for the tag table.
  void Assign(std::vector<int> tagTable, std::vector<ContextRecord> records);
  // Writes the .ctx file.
  bool Save(const std::string& path, std::string* error = nullptr) const;

 private:
  // Index of `tag` in the tag table (binary search), or -1.
  int SearchTag(int tag) const;
  int IndexOf(int tag) const;
  // The score from the first record by tag indices (-1 for an unknown tag).
  double ScoreAt(int p, int c) const;
  // Fills the index and score tables from the tag table and the records.
  void Prepare();

  std::vector<int> tagTable_;
  std::vector<ContextRecord> records_;
  // SearchTag of every tag from 0 to the largest in the table.
  std::vector<int> indexOfTag_;
  // Per pair of tag indices (row = previous), the logarithms of the score
  // (N + 1 columns and rows, the last ones the floor's: LogTransitionRow)
  // and of the score plus 1 (N x N); the logarithms for an unknown tag
  // apart. N is tableTags_, 0 while the statistics are empty.
  std::size_t tableTags_ = 0;
  std::vector<double> logScores_;
  std::vector<double> logScoresPlusOne_;
  double floorLog_ = 0;
  double floorLogPlusOne_ = 0;
};

// The queries of every tagging step, inline.
inline int CContextStat::IndexOf(int tag) const {
  if (tag >= 0 && static_cast<std::size_t>(tag) < indexOfTag_.size()) {
    return indexOfTag_[tag];
  }
  return SearchTag(tag);
}

inline int CContextStat::TagFrequency(int tag) const {
  if (records_.empty()) return 0;
  const int index = IndexOf(tag);
  if (index < 0) return 0;
  return records_.front().tagFrequencies[index];
}

inline double CContextStat::LogTransitionScore(int previous,
                                               int current) const {
  if (records_.empty()) return floorLog_;
  const int p = IndexOf(previous);
  const int c = IndexOf(current);
  if (p < 0 || c < 0) return floorLog_;
  return LogTransitionRow(p)[c];
}

}  // namespace veldra

#endif  // VELDRA_ENGINE_LEXICON_CONTEXT_STAT_H_
