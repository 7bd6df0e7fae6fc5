#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few threads that share out the tasks of one job; the calling thread works too, and the
// job ends when every task has run, without waiting for threads that found nothing left to
// do. The threads start with the first job that has more than one task, so a device that only
// draws small things never starts them.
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
  void take_tasks(uint32_t job);

  std::mutex mutex_;
  std::condition_variable start_cv_;
  std::condition_variable done_cv_;
  bool stopping_ = false;
  uint32_t job_ = 0;
  const std::function<void(unsigned)>* task_ = nullptr;
  std::atomic<unsigned> count_{0};
  // The running job's number (high half) and its next unclaimed task (low half): a thread
  // claims a task only while the job it woke for is still the one running, so a thread that
  // wakes late neither runs a finished job's task nor holds the caller up.
  std::atomic<uint64_t> claim_{0};
  std::atomic<unsigned> done_{0};
  unsigned threads_;
  std::vector<std::thread> workers_;
};

}  // namespace host::gpu
