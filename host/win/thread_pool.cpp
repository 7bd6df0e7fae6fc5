#include "host/win/thread_pool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <system_error>

#include "base/log.h"
#include "base/no_destructor.h"
#include "base/processor_count.h"
#include "base/thread_name.h"

namespace host::win {

ThreadPool& ThreadPool::shared() {
  // Never destroyed: tasks may still be submitted while the process exits.
  static base::NoDestructor<ThreadPool> pool(std::max<size_t>(2, base::usable_processors()));
  return *pool;
}

ThreadPool::ThreadPool(size_t workers, std::chrono::milliseconds keep_alive)
    : workers_(workers, keep_alive, static_cast<size_t>(TaskPriority::low) + 1, "pool-worker") {}

ThreadPool::~ThreadPool() {
  // Dropped outside the lock: a task's captures may call back into the pool as they go.
  std::map<DelayedKey, Delayed> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(delayed_);
  }
  timer_cv_.notify_all();
  if (timer_.joinable()) timer_.join();
  workers_.join();
}

base::Result<void> ThreadPool::submit(TaskPriority priority, base::UniqueFunction<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return base::Error("the thread pool is stopping");
  }
  if (!workers_.post(std::move(task), static_cast<size_t>(priority))) {
    return base::Error("the thread pool has no worker thread");
  }
  return {};
}

base::Result<void> ThreadPool::submit_after(std::chrono::nanoseconds delay, base::UniqueFunction<void()> task,
                                            DelayedRunner runner) {
  if (delay <= std::chrono::nanoseconds::zero()) {
    if (runner == DelayedRunner::worker) return submit(TaskPriority::normal, std::move(task));
    delay = std::chrono::nanoseconds::zero();
  }
  auto now = std::chrono::steady_clock::now();
  // A delay beyond the clock's range waits as long as the clock can.
  auto room = std::chrono::steady_clock::time_point::max() - now;
  auto due = delay >= room ? std::chrono::steady_clock::time_point::max()
                           : now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(delay);
  bool earliest;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return base::Error("the thread pool is stopping");
    TRY_CONTEXT(start_timer_locked(), "arm a delayed task");
    auto placed = delayed_.emplace(DelayedKey{due, delayed_order_++}, Delayed{runner, std::move(task)}).first;
    earliest = placed == delayed_.begin();
  }
  // The timer thread sleeps until the earliest deadline it knows: a later one needs no
  // wake-up, since it looks at the list again whenever it wakes.
  if (earliest) timer_cv_.notify_one();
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

void ThreadPool::time() {
  base::name_current_thread("pool-timer");
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (delayed_.empty()) {
      timer_cv_.wait(lock);
      continue;
    }
    auto first = delayed_.begin();
    // A copy: the wait reads the deadline again after the lock is released and taken back,
    // by which time a new delayed task may have changed the list.
    const std::chrono::steady_clock::time_point due = first->first.first;
    if (std::chrono::steady_clock::now() < due) {
      timer_cv_.wait_until(lock, due);
      continue;
    }
    Delayed next = std::move(first->second);
    delayed_.erase(first);
    lock.unlock();
    run_due(std::move(next));
    lock.lock();
  }
}

void ThreadPool::run_due(Delayed due) {
  if (due.runner == DelayedRunner::timer_thread) {
    due.task();
    return;
  }
  if (!workers_.post(std::move(due.task), static_cast<size_t>(TaskPriority::normal))) {
    LOG_ERROR("host::win", "a delayed task was dropped: no worker thread could start");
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
