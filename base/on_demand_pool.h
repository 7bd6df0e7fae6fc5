#pragma once

// Worker threads that exist only while there is work: a thread starts when a job finds none
// free (up to a limit) and ends when it has waited for work for the keep-alive time, so that a
// program sitting idle holds none of them.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/unique_function.h"

namespace base {

class OnDemandPool {
 public:
  // Jobs wait in `priorities` queues; a job of a lower priority number is always taken first.
  // The threads carry `thread_name` (cut to 15 bytes), or the process's name when it is empty.
  OnDemandPool(std::size_t max_threads, std::chrono::milliseconds keep_alive, std::size_t priorities = 1,
               std::string thread_name = {});
  // Stops the pool as `abandon` does.
  ~OnDemandPool();

  OnDemandPool(const OnDemandPool&) = delete;
  OnDemandPool& operator=(const OnDemandPool&) = delete;

  // Queues the job; false (and the job dropped) when the pool is stopping, or when no thread
  // could be started to run it and none runs.
  bool post(UniqueFunction<void()> job, std::size_t priority = 0);
  // Ends the threads once the queues are empty and waits for them.
  void join();
  // Drops the queued jobs; the threads end after the job each runs, without being waited for.
  void abandon();

  // The threads that exist now, busy or idle.
  std::size_t threads() const;

 private:
  struct Shared {
    explicit Shared(std::size_t priorities) : queues(priorities) {}
    mutable std::mutex mutex;
    std::condition_variable work;
    std::condition_variable ended;
    std::vector<std::deque<UniqueFunction<void()>>> queues;
    std::size_t queued = 0;
    std::size_t threads = 0;
    std::size_t idle = 0;
    bool stopping = false;
  };

  static void work(std::shared_ptr<Shared> shared, std::chrono::milliseconds keep_alive, const std::string& name);

  std::size_t max_threads_;
  std::chrono::milliseconds keep_alive_;
  std::string thread_name_;
  // The threads hold it too, so that one still running an abandoned job outlives the pool.
  std::shared_ptr<Shared> shared_;
};

}  // namespace base
