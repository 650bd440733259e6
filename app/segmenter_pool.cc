/*
 * Lends segmenters over one shared model and takes them back for reuse. Acquire hands out an idle
 * worker or builds one, and the lease's destructor passes it to Return. The mutex guards idle_ but
 * not model_ or stageMask_, which is why Load has to finish before the first Acquire.
 */
#include "app/segmenter_pool.h"

namespace veldra {

CSegmenterPool::CSegmenterPool() : model_(std::make_shared<CModel>()) {}

CSegmenterPool::CSegmenterPool(ModelPtr model, uint16_t stageMask)
    : model_(std::move(model)), stageMask_(stageMask) {}

CSegmenterPool::~CSegmenterPool() = default;

bool CSegmenterPool::Load(const std::string& dataDir, uint16_t stageMask,
                          const std::vector<DictWord>& userWords,
                          std::string* error) {
  ModelOrError loaded = CModel::Load(dataDir);
  // A failed load returns before model_ is touched, so the pool keeps the model it had.
  if (!loaded) {
    *error = loaded.error;
    return false;
  }
  model_ = userWords.empty()
               ? std::move(loaded.model)
               : CModel::WithUserWords(loaded.model, userWords);
  stageMask_ = stageMask;
  std::lock_guard<std::mutex> lock(mu_);
  idle_.clear();  // segmenters over an earlier model
  return true;
}

CSegmenterPool::CLease CSegmenterPool::Acquire() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!idle_.empty()) {
      std::unique_ptr<Worker> worker = std::move(idle_.back());
      idle_.pop_back();
      return CLease(this, std::move(worker));
    }
  }
  // Built outside the lock, so other threads can borrow and return meanwhile.
  auto worker = std::make_unique<Worker>();
  worker->segmenter = std::make_unique<CSegmenter>(model_, stageMask_);
  // Only the starting encoding: a reused worker keeps the one last set.
  worker->lines = std::make_unique<CLineSegmenter>(worker->segmenter.get(),
                                                   TextEncoding::Utf8);
  return CLease(this, std::move(worker));
}

void CSegmenterPool::Return(std::unique_ptr<Worker> worker) {
  std::lock_guard<std::mutex> lock(mu_);
  idle_.push_back(std::move(worker));
}

}  // namespace veldra
