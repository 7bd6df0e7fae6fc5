#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "base/on_demand_pool.h"
#include "base/result.h"
#include "base/unique_function.h"

// Worker threads for background tasks by priority, delayed tasks, and dedicated threads.
namespace host::win {

enum class TaskPriority : uint8_t { high, normal, low };

// Where a delayed task runs once it is due. A task that only hands work on (sets a signal,
// posts to another thread's queue) runs on the timer thread itself and spares a worker's
// wake-up; anything longer goes to a worker, since the timer thread fires no later timer while
// it runs one.
enum class DelayedRunner : uint8_t { worker, timer_thread };

class ThreadPool {
 public:
  // The process's pool, with up to one worker per processor the process may use (at least two).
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
  // Runs the task once the delay has passed: on a worker (at normal priority) or on the timer
  // thread. Tasks due at the same time run in the order they were armed. Fails, and the task
  // is not kept, when the pool's timer thread cannot run: a delayed task is never lost
  // silently.
  base::Result<void> submit_after(std::chrono::nanoseconds delay, base::UniqueFunction<void()> task,
                                  DelayedRunner runner = DelayedRunner::worker);

 private:
  struct Delayed {
    DelayedRunner runner;
    base::UniqueFunction<void()> task;
  };
  // Earliest first; the arming order breaks ties.
  using DelayedKey = std::pair<std::chrono::steady_clock::time_point, uint64_t>;

  void time();
  void run_due(Delayed due);
  base::Result<void> start_timer_locked();

  base::OnDemandPool workers_;
  std::mutex mutex_;
  std::condition_variable timer_cv_;
  bool stopping_ = false;
  std::map<DelayedKey, Delayed> delayed_;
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
