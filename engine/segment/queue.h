// CQueue: an ordered list of (vertex, rank, weight) entries used by the
// N-shortest path search as candidate list, predecessor list and
// backtracking stack. Entries stay in ascending weight; among equal weights
// the newest comes first, so with all weights 0 the queue is a stack. A
// cursor reads the entries in order without removing them.
//
// Thread-safety: none; one owner at a time.
#ifndef VELDRA_ENGINE_SEGMENT_QUEUE_H_
#define VELDRA_ENGINE_SEGMENT_QUEUE_H_

#include <cstddef>
#include <vector>

namespace veldra {

struct QueueEntry {
  unsigned vertex = 0;
  unsigned rank = 0;
  double weight = 0;
};

class CQueue {
 public:
  CQueue();
  virtual ~CQueue();

  // Inserts before the first entry whose weight is >= `weight`. Returns true.
  bool Push(unsigned vertex, unsigned rank, double weight = 0) {
    // A stack (weights 0) pushes onto the head: every stored weight is >= 0
    // and so >= the new one.
    if (nonNegative_ && weight == 0) {
      entries_.push_back(QueueEntry{vertex, rank, weight});
      return true;
    }
    return Insert(vertex, rank, weight);
  }
  // Removes the head. False (outputs untouched) when the queue is empty.
  bool Pop(unsigned* vertex, unsigned* rank, double* weight = nullptr);
  // The head, without removing it; the cursor moves to the entry after it.
  // False, with the cursor emptied, when the queue is empty.
  bool ReadFirst(unsigned* vertex, unsigned* rank);
  // The entry at the cursor; the cursor moves on. False when exhausted.
  bool ReadNext(unsigned* vertex, unsigned* rank);

  bool IsEmpty() const { return entries_.empty(); }
  bool HasOneEntry() const { return entries_.size() == 1; }
  bool IsExhausted() const { return cursor_ < 0; }
  std::size_t size() const { return entries_.size(); }
  // Entry i in list order, 0 being the head; i < size().
  const QueueEntry& At(std::size_t i) const {
    return entries_[entries_.size() - 1 - i];
  }
  // Removes every entry and empties the cursor.
  void Clear();

 private:
  // Push of any other entry.
  bool Insert(unsigned vertex, unsigned rank, double weight);

  // Stored tail first, so the head is entries_.back(): pushing onto the head
  // and popping it are constant-time.
  std::vector<QueueEntry> entries_;
  std::ptrdiff_t cursor_ = -1;  // index into entries_, -1 when none
  // True while every entry pushed since the last Clear weighs >= 0.
  bool nonNegative_ = true;
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_SEGMENT_QUEUE_H_
