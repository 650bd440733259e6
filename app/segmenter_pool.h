// CSegmenterPool: one loaded model lent to any number of threads. The pool
// holds the model (engine/facade/model.h: the data folder and user words,
// loaded once, immutable); every thread that asks for a segmenter gets one
// of its own over that model for as long as it holds the lease, made on
// first need and kept for the next borrower, with its line segmenter.
// The batch run, the line filter, the Python module and its Dask driver
// all take their segmenters from a pool.
//
// Thread-safety: Acquire and the leases' release may run on any threads at
// once; what a lease holds belongs to its holder alone. Load (or the
// constructor with a model) comes before any Acquire, on one thread.
#ifndef VELDRA_APP_SEGMENTER_POOL_H_
#define VELDRA_APP_SEGMENTER_POOL_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/line_segmenter.h"
#include "engine/facade/model.h"
#include "engine/facade/segmenter.h"
#include "engine/lexicon/dictionary.h"

namespace veldra {

class CSegmenterPool {
 public:
  // One borrower's segmenter, a line segmenter over it for UTF-8 or GBK
  // lines, and room for a line's words.
  struct Worker {
    std::unique_ptr<CSegmenter> segmenter;
    std::unique_ptr<CLineSegmenter> lines;
    std::vector<LineWord> words;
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
    Worker& operator*() { return *worker_; }

   private:
    CSegmenterPool* pool_;
    std::unique_ptr<Worker> worker_;
  };

  // Empty: Load comes next.
  CSegmenterPool();
  // Over a model already loaded.
  CSegmenterPool(ModelPtr model, uint16_t stageMask);
  ~CSegmenterPool();
  CSegmenterPool(const CSegmenterPool&) = delete;
  CSegmenterPool& operator=(const CSegmenterPool&) = delete;

  // Loads the data folder, adds `userWords` and sets the stages. False with
  // *error naming the file and cause when the data cannot be loaded.
  bool Load(const std::string& dataDir, uint16_t stageMask,
            const std::vector<DictWord>& userWords, std::string* error);

  // The loaded model: its stop words, tags and missing files.
  const CModel& model() const { return *model_; }
  const ModelPtr& sharedModel() const { return model_; }
  uint16_t stageMask() const { return stageMask_; }

  CLease Acquire();

 private:
  void Return(std::unique_ptr<Worker> worker);

  ModelPtr model_;
  uint16_t stageMask_ = 0;
  std::mutex mu_;
  std::vector<std::unique_ptr<Worker>> idle_;
};

}  // namespace veldra

#endif  // VELDRA_APP_SEGMENTER_POOL_H_
