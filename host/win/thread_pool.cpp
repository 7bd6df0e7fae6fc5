#include "host/win/thread_pool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <system_error>

namespace host::win {

ThreadPool& ThreadPool::shared() {
  // Never destroyed: tasks may still be submitted while the process exits.
  static auto* pool = new ThreadPool(std::max(2u, std::thread::hardware_concurrency()));
  return *pool;
}

ThreadPool::ThreadPool(size_t workers) {
  for (size_t i = 0; i < workers; ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // fewer workers; submit fails only when there is none
    }
  }
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    delayed_.clear();
  }
  work_cv_.notify_all();
  timer_cv_.notify_all();
  for (auto& worker : workers_) worker.join();
  if (timer_.joinable()) timer_.join();
}

base::Result<void> ThreadPool::submit(TaskPriority priority, base::UniqueFunction<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return base::Error("the thread pool is stopping");
    if (workers_.empty()) return base::Error("the thread pool has no worker thread");
    queues_[static_cast<size_t>(priority)].push_back(std::move(task));
  }
  work_cv_.notify_one();
  return {};
}

base::Result<void> ThreadPool::submit_after(std::chrono::nanoseconds delay, base::UniqueFunction<void()> task) {
  if (delay <= std::chrono::nanoseconds::zero()) return submit(TaskPriority::normal, std::move(task));
  auto now = std::chrono::steady_clock::now();
  // A delay beyond the clock's range waits as long as the clock can.
  auto room = std::chrono::steady_clock::time_point::max() - now;
  auto due = delay >= room ? std::chrono::steady_clock::time_point::max()
                           : now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(delay);
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return base::Error("the thread pool is stopping");
    TRY_CONTEXT(start_timer_locked(), "arm a delayed task");
    delayed_.push_back(Delayed{due, delayed_order_++, std::move(task)});
  }
  timer_cv_.notify_one();
  return {};
}

base::Result<void> ThreadPool::start_timer_locked() {
  if (timer_.joinable()) return {};
  try {
    timer_ = std::thread([this] { time(); });
  } catch (const std::system_error& e) {
    return base::Error(std::string("start the timer thread: ") + e.what());
  }
  return {};
}

void ThreadPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    auto queue = std::find_if(std::begin(queues_), std::end(queues_), [](auto& q) { return !q.empty(); });
    if (queue == std::end(queues_)) {
      if (stopping_) return;
      work_cv_.wait(lock);
      continue;
    }
    auto task = std::move(queue->front());
    queue->pop_front();
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
  }
}

void ThreadPool::time() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (delayed_.empty()) {
      timer_cv_.wait(lock);
      continue;
    }
    auto first = std::min_element(delayed_.begin(), delayed_.end(), [](const Delayed& a, const Delayed& b) {
      return a.due < b.due || (a.due == b.due && a.order < b.order);
    });
    if (std::chrono::steady_clock::now() < first->due) {
      // A copy: the wait reads the deadline again after the lock is released and taken back,
      // by which time a new delayed task may have moved the list.
      const std::chrono::steady_clock::time_point due = first->due;
      timer_cv_.wait_until(lock, due);
      continue;
    }
    queues_[static_cast<size_t>(TaskPriority::normal)].push_back(std::move(first->task));
    delayed_.erase(first);
    work_cv_.notify_one();
  }
}

base::Result<void> spawn_detached_thread(base::UniqueFunction<void()> function) {
  try {
    std::thread(std::move(function)).detach();
  } catch (const std::system_error& e) {
    return base::Error(std::string("start a thread: ") + e.what());
  }
  return {};
}

base::Result<void> raise_current_thread_priority() {
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_FIFO);
  if (int err = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param); err != 0)
    return base::Error::from_errno(err).context("raise the thread's priority");
  return {};
}

}  // namespace host::win
