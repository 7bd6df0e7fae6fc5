#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include "base/unique_function.h"
#include "framework/platform/main_thread_dispatch.h"
#include "framework/scheduler/platform_dispatcher.h"
#include "framework/scheduler/queue.h"
#include "host/win/types.h"

namespace brix_windows {

// The private message that wakes the main thread to run its queued tasks.
inline constexpr uint32_t kRunMainThreadTasks = 0x400 + 3;

// The monotonic clock as the framework counts it.
brix::Instant monotonic_now();

// The platform's task dispatcher: background work on the window layer's thread pool by
// priority, delayed work on its timer thread, realtime work on a thread of its own, and
// main-thread work through the main-thread queue, announced by one wake message to the
// platform window at a time.
class WindowsDispatcher final : public brix::PlatformDispatcher {
 public:
  using Clock = std::function<brix::Instant()>;

  // Made on the main thread, which it then recognises as such. The clock measures the
  // drain's time budget (tests pass a fake one).
  WindowsDispatcher(brix::MainThreadSender sender, host::win::WindowHandle platform_window, uint64_t validation_number,
                    Clock clock = monotonic_now);

  bool is_main_thread() const override;
  void dispatch(brix::Runnable runnable, brix::Priority priority) override;
  void dispatch_on_main_thread(brix::Runnable runnable, brix::Priority priority) override;
  void dispatch_after(brix::Duration delay, brix::Runnable runnable) override;
  void spawn_realtime(base::UniqueFunction<void()> work) override;
  brix::Instant now() const override;

  // The main thread's handling of the wake message: runs queued tasks for about 10 ms, then
  // lets one paint and all pending input through and posts the wake again, so the rest runs
  // in a later pass.
  void drain(const brix::MainThreadReceiver& receiver);

 private:
  bool post_wake() const;

  std::thread::id main_thread_;
  host::win::WindowHandle platform_window_;
  uint64_t validation_number_;
  Clock clock_;
  brix::MainThreadDispatch main_dispatch_;
};

}  // namespace brix_windows
