#include "host/gpu/worker_pool.h"

namespace host::gpu {

WorkerPool::WorkerPool(unsigned threads) : threads_(threads == 0 ? 1 : threads) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  start_cv_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void WorkerPool::take_tasks() {
  for (;;) {
    unsigned index = next_.fetch_add(1, std::memory_order_relaxed);
    if (index >= count_) return;
    (*task_)(index);
  }
}

void WorkerPool::run(unsigned count, const std::function<void(unsigned)>& task) {
  if (count == 0) return;
  if (threads_ == 1 || count == 1) {
    for (unsigned i = 0; i < count; ++i) task(i);
    return;
  }
  while (workers_.size() + 1 < threads_) workers_.emplace_back([this] { work(); });
  {
    std::lock_guard lock(mutex_);
    task_ = &task;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    busy_ = static_cast<unsigned>(workers_.size());
    ++generation_;
  }
  start_cv_.notify_all();
  take_tasks();
  std::unique_lock lock(mutex_);
  done_cv_.wait(lock, [&] { return busy_ == 0; });
  task_ = nullptr;
}

void WorkerPool::work() {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      start_cv_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    take_tasks();
    {
      std::lock_guard lock(mutex_);
      if (--busy_ == 0) done_cv_.notify_one();
    }
  }
}

}  // namespace host::gpu
