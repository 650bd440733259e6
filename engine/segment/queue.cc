#include "engine/segment/queue.h"

#include <algorithm>

namespace veldra {

CQueue::CQueue() = default;

CQueue::~CQueue() = default;

bool CQueue::Insert(unsigned vertex, unsigned rank, double weight) {
  // A negative weight onto non-negative ones goes to the head too: the
  // search below would end past them all.
  if (nonNegative_ && weight <= 0) {
    entries_.push_back(QueueEntry{vertex, rank, weight});
    nonNegative_ = weight >= 0;
    return true;
  }
  nonNegative_ = nonNegative_ && weight >= 0;
  // Stored tail first, weights descend towards the back: the new entry goes
  // after every stored entry whose weight is >= its own (those follow it in
  // list order) and before the lighter ones.
  auto at = std::partition_point(
      entries_.begin(), entries_.end(),
      [weight](const QueueEntry& e) { return e.weight >= weight; });
  const std::ptrdiff_t index = at - entries_.begin();
  entries_.insert(at, QueueEntry{vertex, rank, weight});
  if (cursor_ >= index) ++cursor_;  // the cursor keeps its entry
  return true;
}

bool CQueue::Pop(unsigned* vertex, unsigned* rank, double* weight) {
  if (entries_.empty()) return false;
  const QueueEntry& head = entries_.back();
  *vertex = head.vertex;
  *rank = head.rank;
  if (weight != nullptr) *weight = head.weight;
  // A cursor on the head moves on to the entry after it.
  if (cursor_ == static_cast<std::ptrdiff_t>(entries_.size()) - 1) --cursor_;
  entries_.pop_back();
  return true;
}

bool CQueue::ReadFirst(unsigned* vertex, unsigned* rank) {
  if (entries_.empty()) {
    cursor_ = -1;
    return false;
  }
  *vertex = entries_.back().vertex;
  *rank = entries_.back().rank;
  cursor_ = static_cast<std::ptrdiff_t>(entries_.size()) - 2;
  return true;
}

bool CQueue::ReadNext(unsigned* vertex, unsigned* rank) {
  if (cursor_ < 0) return false;
  *vertex = entries_[cursor_].vertex;
  *rank = entries_[cursor_].rank;
  --cursor_;
  return true;
}

void CQueue::Clear() {
  entries_.clear();
  nonNegative_ = true;
  cursor_ = -1;
}

}  // namespace veldra
