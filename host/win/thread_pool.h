#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "base/on_demand_pool.h"
#include "base/result.h"
#include "base/unique_function.h"

// Worker threads for background tasks by priority, delayed tasks, and dedicated threads.
namespace host::win {

enum class TaskPriority : uint8_t { high, normal, low };

class ThreadPool {
 public:
  // The process's pool, with up to one worker per core (at least two).
  static ThreadPool& shared();

  // Workers start with work, up to `workers` at once, and end after waiting `keep_alive` for
  // more, so that an idle program keeps none.
  explicit ThreadPool(size_t workers, std::chrono::milliseconds keep_alive = std::chrono::seconds(10));
  // Runs the tasks already queued, then joins the workers. Delayed tasks not yet due are
  // dropped.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues the task; a higher priority is always taken first. Fails when the pool is
  // stopping or has no worker.
  base::Result<void> submit(TaskPriority priority, base::UniqueFunction<void()> task);
  // Queues the task once the delay has passed (at normal priority). Fails, and the task is
  // not kept, when the pool's timer thread cannot run: a delayed task is never lost silently.
  base::Result<void> submit_after(std::chrono::nanoseconds delay, base::UniqueFunction<void()> task);

 private:
  struct Delayed {
    std::chrono::steady_clock::time_point due;
    uint64_t order;
    base::UniqueFunction<void()> task;
  };
  void time();
  base::Result<void> start_timer_locked();

  base::OnDemandPool workers_;
  std::mutex mutex_;
  std::condition_variable timer_cv_;
  bool stopping_ = false;
  std::vector<Delayed> delayed_;
  uint64_t delayed_order_ = 0;
  std::thread timer_;
};

// Starts a thread that is never joined and runs the function once. Fails when the thread
// cannot be created.
base::Result<void> spawn_detached_thread(base::UniqueFunction<void()> function);

// Gives the calling thread the highest scheduling priority the process may set; fails
// (and changes nothing) when the system refuses.
base::Result<void> raise_current_thread_priority();

}  // namespace host::win
