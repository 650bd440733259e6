#include "app/segmenter_pool.h"

#include "app/chunker.h"

namespace veldra {

CSegmenterPool::CSegmenterPool() : model_(std::make_unique<CWordSegment>()) {}

CSegmenterPool::~CSegmenterPool() {
  idle_.clear();  // the borrowers' segmenters go before the model they share
  model_->ReleaseResources();
}

bool CSegmenterPool::Load(const std::string& dataDir, uint16_t stageMask,
                          const std::vector<DictWord>& userWords,
                          std::string* error) {
  if (!model_->LoadResourcesFromDir(dataDir, error)) return false;
  model_->AddUserWords(userWords);
  model_->stageMask = stageMask;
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
  auto worker = std::make_unique<Worker>();
  worker->segmenter = std::make_unique<CWordSegment>();
  worker->segmenter->ShareResources(*model_);
  worker->segmenter->stageMask = model_->stageMask;
  worker->lines = std::make_unique<CLineSegmenter>(worker->segmenter.get(),
                                                   TextEncoding::Utf8);
  worker->chunk.resize(kChunkBytes);
  return CLease(this, std::move(worker));
}

void CSegmenterPool::Return(std::unique_ptr<Worker> worker) {
  std::lock_guard<std::mutex> lock(mu_);
  idle_.push_back(std::move(worker));
}

}  // namespace veldra
