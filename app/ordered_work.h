// COrderedWork: the one way the application segments on several threads.
// Tasks run on worker threads, each holding a segmenter leased from one
// CSegmenterPool (so all read one model) for the whole run, and their
// results come back in the order the tasks were added, whatever the
// number of workers. At most `window` results are pending (added but not
// yet taken): Add waits for room, so a producer and a consumer on two
// threads stream with bounded memory. The batch run (documents) and the
// line filter (blocks of lines) use it; the Python module and its Dask
// driver lease from a CSegmenterPool on their callers' threads.
//
// Thread-safety: Add, Close and Stop may be called from one thread, Next
// from one (possibly other) thread; tasks run on the workers.
#ifndef VELDRA_APP_ORDERED_WORK_H_
#define VELDRA_APP_ORDERED_WORK_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "app/segmenter_pool.h"

namespace veldra {

template <typename Result>
class COrderedWork {
 public:
  using Task = std::function<Result(CSegmenterPool::Worker& worker)>;

  // Starts `workers` (at least 1) threads over `pool`, which outlives the
  // object.
  COrderedWork(CSegmenterPool* pool, int workers, std::size_t window)
      : pool_(pool), window_(window < 1 ? 1 : window) {
    const int n = workers < 1 ? 1 : workers;
    for (int w = 0; w < n; ++w) threads_.emplace_back([this] { Work(); });
  }
  ~COrderedWork() {
    Stop();
    for (std::thread& t : threads_) t.join();
  }
  COrderedWork(const COrderedWork&) = delete;
  COrderedWork& operator=(const COrderedWork&) = delete;

  // Queues `task`, waiting while `window` results are pending. False, the
  // task dropped, once the run is stopped.
  bool Add(Task task) {
    std::unique_lock<std::mutex> lock(mu_);
    room_.wait(lock, [&] { return stopped_ || added_ - taken_ < window_; });
    if (stopped_) return false;
    queue_.emplace_back(added_++, std::move(task));
    work_.notify_one();
    return true;
  }
  // No more tasks: Next returns false once every result is taken.
  void Close() {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    work_.notify_all();
    done_cv_.notify_all();
  }
  // Drops the tasks that have not started; Add and Next return false.
  void Stop() {
    std::lock_guard<std::mutex> lock(mu_);
    stopped_ = closed_ = true;
    queue_.clear();
    work_.notify_all();
    room_.notify_all();
    done_cv_.notify_all();
  }
  // Waits for the result of the next task in order.
  bool Next(Result* result) {
    std::unique_lock<std::mutex> lock(mu_);
    done_cv_.wait(lock, [&] {
      return stopped_ || done_.count(taken_) > 0 ||
             (closed_ && taken_ == added_);
    });
    auto at = done_.find(taken_);
    if (stopped_ || at == done_.end()) return false;
    *result = std::move(at->second);
    done_.erase(at);
    ++taken_;
    room_.notify_all();
    return true;
  }

 private:
  void Work() {
    CSegmenterPool::CLease lease = pool_->Acquire();
    for (;;) {
      std::pair<std::size_t, Task> next;
      {
        std::unique_lock<std::mutex> lock(mu_);
        work_.wait(lock, [&] { return !queue_.empty() || closed_; });
        if (queue_.empty()) return;
        next = std::move(queue_.front());
        queue_.pop_front();
      }
      Result result = next.second(*lease);
      std::lock_guard<std::mutex> lock(mu_);
      done_.emplace(next.first, std::move(result));
      done_cv_.notify_all();
    }
  }

  CSegmenterPool* pool_;
  const std::size_t window_;
  std::mutex mu_;
  std::condition_variable work_;     // workers wait for tasks
  std::condition_variable done_cv_;  // Next waits for results
  std::condition_variable room_;     // Add waits for room
  std::deque<std::pair<std::size_t, Task>> queue_;
  std::map<std::size_t, Result> done_;
  std::size_t added_ = 0;
  std::size_t taken_ = 0;
  bool closed_ = false;
  bool stopped_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace veldra

#endif  // VELDRA_APP_ORDERED_WORK_H_
