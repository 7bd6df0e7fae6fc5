#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few threads that share out the tasks of one job; the calling thread works too, and the
// job ends when every task has run. The threads start with the first job that has more than
// one task, so a device that only draws small things never starts them.
namespace host::gpu {

class WorkerPool {
 public:
  // `threads` counts the caller: 1 starts no thread.
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned threads() const { return threads_; }

  // Runs task(0) ... task(count - 1), in any order and on any of the threads, and returns
  // when all have finished. Not reentrant.
  void run(unsigned count, const std::function<void(unsigned)>& task);

 private:
  void work();
  void take_tasks();

  std::mutex mutex_;
  std::condition_variable start_cv_;
  std::condition_variable done_cv_;
  bool stopping_ = false;
  uint64_t generation_ = 0;
  const std::function<void(unsigned)>* task_ = nullptr;
  unsigned count_ = 0;
  std::atomic<unsigned> next_{0};
  unsigned busy_ = 0;
  unsigned threads_;
  std::vector<std::thread> workers_;
};

}  // namespace host::gpu
