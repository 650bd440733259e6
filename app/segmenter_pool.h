// CSegmenterPool: one loaded model lent to any number of threads. The pool
// loads the data folder (and user words) once; every thread that asks for a
// segmenter gets one of its own for as long as it holds the lease, made on
// first need by sharing the model's data (CWordSegment::ShareResources) and
// kept for the next borrower, with its line segmenter and chunk buffer.
//
// Thread-safety: Acquire and the leases' release may run on any threads at
// once; what a lease holds belongs to its holder alone. Load runs before
// any Acquire, on one thread.
#ifndef VELDRA_APP_SEGMENTER_POOL_H_
#define VELDRA_APP_SEGMENTER_POOL_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/line_segmenter.h"
#include "engine/facade/word_segment.h"
#include "engine/lexicon/dictionary.h"

namespace veldra {

class CSegmenterPool {
 public:
  // One borrower's segmenter: the segmenter itself, a line segmenter over
  // UTF-8 lines and a chunk buffer for the per-document path.
  struct Worker {
    std::unique_ptr<CWordSegment> segmenter;
    std::unique_ptr<CLineSegmenter> lines;
    std::vector<char> chunk;
  };

  class CLease {
   public:
    CLease(CSegmenterPool* pool, std::unique_ptr<Worker> worker)
        : pool_(pool), worker_(std::move(worker)) {}
    ~CLease() {
      if (worker_) pool_->Return(std::move(worker_));
    }
    CLease(CLease&&) = default;
    CLease(const CLease&) = delete;
    CLease& operator=(const CLease&) = delete;
    Worker* operator->() { return worker_.get(); }

   private:
    CSegmenterPool* pool_;
    std::unique_ptr<Worker> worker_;
  };

  CSegmenterPool();
  ~CSegmenterPool();
  CSegmenterPool(const CSegmenterPool&) = delete;
  CSegmenterPool& operator=(const CSegmenterPool&) = delete;

  // Loads the data folder, adds `userWords` and sets the stages. False with
  // *error naming the file and cause when the data cannot be loaded.
  bool Load(const std::string& dataDir, uint16_t stageMask,
            const std::vector<DictWord>& userWords, std::string* error);

  // The loaded model: for reading its stop words, tags and stage mask.
  const CWordSegment& model() const { return *model_; }

  CLease Acquire();

 private:
  void Return(std::unique_ptr<Worker> worker);

  std::unique_ptr<CWordSegment> model_;
  std::mutex mu_;
  std::vector<std::unique_ptr<Worker>> idle_;
};

}  // namespace veldra

#endif  // VELDRA_APP_SEGMENTER_POOL_H_
