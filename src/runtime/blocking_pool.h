#pragma once

// The threads for blocking work: a thread starts when a job finds none free (up to a limit),
// and ends when it has waited for work for the keep-alive time. A program that sits idle holds
// none of them.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "base/unique_function.h"

namespace kivora::rt::detail {

class BlockingPool {
 public:
  BlockingPool(std::size_t max_threads, std::chrono::milliseconds keep_alive);
  // Stops the pool as `abandon` does.
  ~BlockingPool();

  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Queues the job; false (and the job dropped) when no thread could be started to run it.
  bool post(base::UniqueFunction<void()> job);
  // Ends the threads once the queue is empty and waits for them.
  void join();
  // Drops the queued jobs; the threads end after the job each runs, without being waited for.
  void abandon();

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable ended;
    std::deque<base::UniqueFunction<void()>> queue;
    std::size_t threads = 0;
    std::size_t idle = 0;
    bool stopping = false;
  };

  static void work(std::shared_ptr<Shared> shared, std::chrono::milliseconds keep_alive);

  std::size_t max_threads_;
  std::chrono::milliseconds keep_alive_;
  // The threads hold it too, so that one still running an abandoned job outlives the pool.
  std::shared_ptr<Shared> shared_;
};

}  // namespace kivora::rt::detail
