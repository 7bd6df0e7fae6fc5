#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "framework/platform/main_thread_dispatch.h"
#include "framework/scheduler/platform_dispatcher.h"
#include "framework/scheduler/queue.h"

namespace brix {

// A dispatcher for tests that runs everything on demand on the thread that created it (the
// "main thread") and keeps a fake clock. Work may be queued from any thread; nothing runs
// until run_until_parked, and timers fall due only as the clock is advanced.
class TestDispatcher final : public PlatformDispatcher {
 public:
  TestDispatcher();
  ~TestDispatcher() override;

  bool is_main_thread() const override;
  void dispatch(Runnable runnable, Priority priority) override;
  void dispatch_on_main_thread(Runnable runnable, Priority priority) override;
  void dispatch_after(Duration delay, Runnable runnable) override;
  void spawn_realtime(base::UniqueFunction<void()> work) override;
  Instant now() const override;
  // Runs background work (never main-thread work) while it waits; when nothing is left to
  // run it moves the clock to the next timer or to the deadline instead of sleeping.
  bool park(Parker& parker, std::optional<Duration> timeout) override;

  // Handles posted wake messages and runs background work until nothing is left. Answers
  // whether anything ran. Main thread only.
  bool run_until_parked();
  // Moves the clock forward; the timers that fall due join the background queue in due
  // order (ties in the order they were set).
  void advance_clock(Duration by);
  // How many wake messages the main-thread queue has posted so far.
  size_t posted_wakes() const { return posted_wakes_.load(); }

 private:
  explicit TestDispatcher(std::pair<MainThreadSender, MainThreadReceiver> queue);
  std::optional<Runnable> next_background();
  std::optional<Instant> next_timer_due() const;
  void set_clock(Instant to);

  std::thread::id main_thread_;
  std::atomic<size_t> posted_wakes_{0};
  std::atomic<size_t> unhandled_wakes_{0};
  MainThreadDispatch main_dispatch_;
  // Declared after the sender's holder so that it goes first: the last receiver drops what
  // is still queued, here on the main thread.
  MainThreadReceiver receiver_;

  mutable std::mutex mutex_;
  std::array<std::deque<Runnable>, 3> background_;  // high, medium, low
  std::map<std::pair<Instant, uint64_t>, Runnable> timers_;
  uint64_t timers_set_ = 0;
  Instant now_;
};

}  // namespace brix
