#include "host/gpu/worker_pool.h"

#include "base/thread_name.h"

namespace host::gpu {
namespace {

constexpr uint64_t closed_index = 0xFFFFFFFFu;

}  // namespace

WorkerPool::WorkerPool(unsigned threads) : threads_(threads == 0 ? 1 : threads) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  start_cv_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void WorkerPool::take_tasks(uint32_t job) {
  uint64_t claim = claim_.load(std::memory_order_acquire);
  for (;;) {
    if (uint32_t(claim >> 32) != job) return;
    const uint32_t index = uint32_t(claim);
    const unsigned count = count_.load(std::memory_order_relaxed);
    if (index >= count) return;
    // A claim whose job has meanwhile been closed fails here, whatever count was read.
    if (!claim_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
      continue;
    }
    (*task_)(index);
    if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
      std::lock_guard lock(mutex_);
      done_cv_.notify_one();
    }
    claim = claim_.load(std::memory_order_acquire);
  }
}

void WorkerPool::run(unsigned count, const std::function<void(unsigned)>& task) {
  if (count == 0) return;
  if (threads_ == 1 || count == 1) {
    for (unsigned i = 0; i < count; ++i) task(i);
    return;
  }
  while (workers_.size() + 1 < threads_) workers_.emplace_back([this] { work(); });
  uint32_t job;
  {
    std::lock_guard lock(mutex_);
    job = ++job_;
    task_ = &task;
    count_.store(count, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    claim_.store(uint64_t{job} << 32, std::memory_order_release);
  }
  start_cv_.notify_all();
  take_tasks(job);
  std::unique_lock lock(mutex_);
  done_cv_.wait(lock, [&] { return done_.load(std::memory_order_acquire) == count; });
  // Closed, so that a thread still holding this job's last claim cannot take a task of the
  // next job's count.
  claim_.store(uint64_t{job} << 32 | closed_index, std::memory_order_release);
  task_ = nullptr;
}

void WorkerPool::work() {
  base::name_current_thread("gpu-raster");
  uint32_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      start_cv_.wait(lock, [&] { return stopping_ || job_ != seen; });
      if (stopping_) return;
      seen = job_;
    }
    take_tasks(seen);
  }
}

}  // namespace host::gpu
