#pragma once

#include <chrono>
#include <memory>
#include <utility>

#include "base/on_demand_pool.h"
#include "framework/platform/test_dispatcher.h"

namespace brix::testing {

// Background work on real worker threads; everything else (the main thread's queue, timers,
// the clock) as the test dispatcher does it, so that the test's thread stays the main thread
// and runs its queue with run_until_parked.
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
  }
  void dispatch_after(Duration delay, Runnable runnable) override { main_->dispatch_after(delay, std::move(runnable)); }
  void spawn_realtime(base::UniqueFunction<void()> work) override { main_->spawn_realtime(std::move(work)); }
  Instant now() const override { return main_->now(); }

 private:
  std::shared_ptr<TestDispatcher> main_;
  base::OnDemandPool pool_;
};

}  // namespace brix::testing
