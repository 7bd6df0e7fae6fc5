#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "base/on_demand_pool.h"
#include "framework/platform/test_dispatcher.h"

namespace brix::testing {

// Background work on real worker threads; everything else (the main thread's queue, timers,
// the clock) as the test dispatcher does it, so that the test's thread stays the main thread
// and runs its queue with run_until_parked, waiting for work between runs.
class WorkerPoolDispatcher final : public PlatformDispatcher {
 public:
  WorkerPoolDispatcher(std::shared_ptr<TestDispatcher> main, size_t workers)
      : main_(std::move(main)), pool_(workers, std::chrono::seconds(10)) {}

  bool is_main_thread() const override { return main_->is_main_thread(); }
  void dispatch(Runnable runnable, Priority) override {
    pool_.post([runnable = std::move(runnable)]() mutable { std::move(runnable).run(); });
  }
  void dispatch_on_main_thread(Runnable runnable, Priority priority) override {
    main_->dispatch_on_main_thread(std::move(runnable), priority);
    {
      std::lock_guard lock(mutex_);
      ++main_thread_dispatches_;
    }
    main_thread_work_.notify_all();
  }

  // How often work was queued for the main thread so far.
  size_t main_thread_dispatches() const {
    std::lock_guard lock(mutex_);
    return main_thread_dispatches_;
  }
  // Blocks until work was queued for the main thread after the count `seen` was read.
  void wait_for_main_thread_work(size_t seen) {
    std::unique_lock lock(mutex_);
    main_thread_work_.wait(lock, [&] { return main_thread_dispatches_ != seen; });
  }
  void dispatch_after(Duration delay, Runnable runnable) override { main_->dispatch_after(delay, std::move(runnable)); }
  void spawn_realtime(base::UniqueFunction<void()> work) override { main_->spawn_realtime(std::move(work)); }
  Instant now() const override { return main_->now(); }

 private:
  std::shared_ptr<TestDispatcher> main_;
  mutable std::mutex mutex_;
  std::condition_variable main_thread_work_;
  size_t main_thread_dispatches_ = 0;
  base::OnDemandPool pool_;
};

}  // namespace brix::testing
