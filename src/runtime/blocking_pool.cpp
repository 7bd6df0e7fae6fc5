#include "src/runtime/blocking_pool.h"

#include <system_error>
#include <thread>

namespace kivora::rt::detail {

BlockingPool::BlockingPool(std::size_t max_threads, std::chrono::milliseconds keep_alive)
    : max_threads_(max_threads == 0 ? 1 : max_threads),
      keep_alive_(keep_alive),
      shared_(std::make_shared<Shared>()) {}

BlockingPool::~BlockingPool() { abandon(); }

bool BlockingPool::post(base::UniqueFunction<void()> job) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->stopping) return false;
  shared_->queue.push_back(std::move(job));
  // A free thread takes it; so does a busy one when the limit is reached.
  if (shared_->idle >= shared_->queue.size() || shared_->threads >= max_threads_) {
    shared_->work.notify_one();
    return true;
  }
  try {
    std::thread(&BlockingPool::work, shared_, keep_alive_).detach();
    ++shared_->threads;
  } catch (const std::system_error&) {
    if (shared_->threads == 0) {
      shared_->queue.pop_back();
      return false;
    }
  }
  return true;
}

void BlockingPool::work(std::shared_ptr<Shared> shared, std::chrono::milliseconds keep_alive) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    if (!shared->queue.empty()) {
      base::UniqueFunction<void()> job = std::move(shared->queue.front());
      shared->queue.pop_front();
      lock.unlock();
      job();
      // The job's captures go before the thread counts as free again.
      job = nullptr;
      lock.lock();
      continue;
    }
    if (shared->stopping) break;
    ++shared->idle;
    const bool woken = shared->work.wait_for(lock, keep_alive,
                                             [&] { return !shared->queue.empty() || shared->stopping; });
    --shared->idle;
    if (!woken) break;
  }
  --shared->threads;
  shared->ended.notify_all();
}

void BlockingPool::join() {
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  shared_->work.notify_all();
  shared_->ended.wait(lock, [&] { return shared_->threads == 0; });
}

void BlockingPool::abandon() {
  std::deque<base::UniqueFunction<void()>> dropped;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    dropped.swap(shared_->queue);
    shared_->work.notify_all();
  }
}

}  // namespace kivora::rt::detail
