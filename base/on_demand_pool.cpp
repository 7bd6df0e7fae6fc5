#include "base/on_demand_pool.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

#include "base/thread_name.h"

namespace base {

OnDemandPool::OnDemandPool(std::size_t max_threads, std::chrono::milliseconds keep_alive, std::size_t priorities,
                           std::string thread_name)
    : max_threads_(std::max<std::size_t>(max_threads, 1)),
      keep_alive_(keep_alive),
      thread_name_(std::move(thread_name)),
      shared_(std::make_shared<Shared>(std::max<std::size_t>(priorities, 1))) {}

OnDemandPool::~OnDemandPool() { abandon(); }

bool OnDemandPool::post(UniqueFunction<void()> job, std::size_t priority) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->stopping) return false;
  auto& queue = shared_->queues[std::min(priority, shared_->queues.size() - 1)];
  queue.push_back(std::move(job));
  ++shared_->queued;
  // A free thread takes it; so does a busy one when the limit is reached.
  if (shared_->idle >= shared_->queued || shared_->threads >= max_threads_) {
    shared_->work.notify_one();
    return true;
  }
  try {
    std::thread(&OnDemandPool::work, shared_, keep_alive_, thread_name_).detach();
    ++shared_->threads;
  } catch (const std::system_error&) {
    if (shared_->threads == 0) {
      queue.pop_back();
      --shared_->queued;
      return false;
    }
  }
  return true;
}

void OnDemandPool::work(std::shared_ptr<Shared> shared, std::chrono::milliseconds keep_alive, const std::string& name) {
  if (!name.empty()) name_current_thread(name);
  std::unique_lock lock(shared->mutex);
  for (;;) {
    if (shared->queued > 0) {
      auto& queue =
          *std::find_if(shared->queues.begin(), shared->queues.end(), [](const auto& queue) { return !queue.empty(); });
      UniqueFunction<void()> job = std::move(queue.front());
      queue.pop_front();
      --shared->queued;
      lock.unlock();
      job();
      // The job's captures go before the thread counts as free again.
      job = nullptr;
      lock.lock();
      continue;
    }
    if (shared->stopping) break;
    ++shared->idle;
    const bool woken = shared->work.wait_for(lock, keep_alive, [&] { return shared->queued > 0 || shared->stopping; });
    --shared->idle;
    if (!woken) break;
  }
  --shared->threads;
  shared->ended.notify_all();
}

void OnDemandPool::join() {
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  shared_->work.notify_all();
  shared_->ended.wait(lock, [&] { return shared_->threads == 0; });
}

void OnDemandPool::abandon() {
  std::vector<std::deque<UniqueFunction<void()>>> dropped;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    dropped.resize(shared_->queues.size());
    dropped.swap(shared_->queues);
    shared_->queued = 0;
    shared_->work.notify_all();
  }
}

std::size_t OnDemandPool::threads() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->threads;
}

}  // namespace base
