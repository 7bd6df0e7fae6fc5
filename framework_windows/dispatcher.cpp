#include "framework_windows/dispatcher.h"

#include <chrono>
#include <memory>
#include <utility>

#include "base/log.h"
#include "base/panic.h"
#include "framework_windows/log_targets.h"
#include "host/win/message_loop.h"
#include "host/win/thread_pool.h"

namespace brix_windows {

namespace {

// A drain runs tasks until this many whole milliseconds have passed.
constexpr uint64_t kDrainBudgetMillis = 9;

host::win::TaskPriority pool_priority(brix::Priority priority) {
  switch (priority) {
    case brix::Priority::High:
      return host::win::TaskPriority::high;
    case brix::Priority::Low:
      return host::win::TaskPriority::low;
    default:
      return host::win::TaskPriority::normal;
  }
}

// Runs the runnable when called; a runnable never run is dropped with the holder, which
// cancels its task.
struct RunOnce {
  std::shared_ptr<std::optional<brix::Runnable>> runnable;
  void operator()() {
    if (std::optional<brix::Runnable> taken = std::exchange(*runnable, std::nullopt)) std::move(*taken).run();
  }
};

void pass_through(const host::win::Message& message) {
  host::win::translate_message(message);
  host::win::dispatch_message(message);
}

}  // namespace

brix::Instant monotonic_now() {
  auto since_boot = std::chrono::steady_clock::now().time_since_epoch();
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_boot).count();
  if (nanos < 0) return {};
  return brix::Instant{static_cast<uint64_t>(nanos / 1'000'000'000), static_cast<uint32_t>(nanos % 1'000'000'000)};
}

WindowsDispatcher::WindowsDispatcher(brix::MainThreadSender sender, host::win::WindowHandle platform_window,
                                     uint64_t validation_number, Clock clock)
    : main_thread_(std::this_thread::get_id()),
      platform_window_(platform_window),
      validation_number_(validation_number),
      clock_(std::move(clock)),
      main_dispatch_(std::move(sender), [this] { return post_wake(); }) {}

bool WindowsDispatcher::is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

void WindowsDispatcher::dispatch(brix::Runnable runnable, brix::Priority priority) {
  if (priority == brix::Priority::RealtimeAudio) {
    base::fatal("RealtimeAudio priority should use spawn_realtime, not dispatch");
  }
  auto submitted = host::win::ThreadPool::shared().submit(
      pool_priority(priority), [runnable = std::move(runnable)]() mutable { std::move(runnable).run(); });
  if (!submitted.ok()) LOG_ERROR(kPlatformLog, "unable to submit a background task: {}", submitted.error().to_string());
}

void WindowsDispatcher::dispatch_on_main_thread(brix::Runnable runnable, brix::Priority priority) {
  main_dispatch_.dispatch(std::move(runnable), priority);
}

void WindowsDispatcher::dispatch_after(brix::Duration delay, brix::Runnable runnable) {
  auto held = std::make_shared<std::optional<brix::Runnable>>(std::move(runnable));
  // A delayed runnable is a timer's: running it only wakes whoever awaits the timer, which
  // for a main-thread task is one post to the main thread. The timer thread does that itself
  // rather than wake a worker to do it.
  auto armed = host::win::ThreadPool::shared().submit_after(delay.to_chrono(), RunOnce{held},
                                                            host::win::DelayedRunner::timer_thread);
  if (armed.ok()) return;
  // The pool keeps nothing of a task it could not arm; whoever awaits it must not wait
  // forever without a trace, so a thread of its own waits out the delay instead.
  LOG_ERROR(kPlatformLog, "unable to arm the timer of a delayed task: {}", armed.error().to_string());
  auto due = std::chrono::steady_clock::now();
  auto span = delay.to_chrono();
  due = span >= std::chrono::steady_clock::time_point::max() - due ? std::chrono::steady_clock::time_point::max()
                                                                   : due + span;
  auto spawned = host::win::spawn_detached_thread([held, due] {
    std::this_thread::sleep_until(due);
    RunOnce{held}();
  });
  if (!spawned.ok()) {
    LOG_ERROR(kPlatformLog, "a delayed task was dropped: {}", spawned.error().to_string());
  }
}

void WindowsDispatcher::spawn_realtime(base::UniqueFunction<void()> work) {
  auto spawned = host::win::spawn_detached_thread([work = std::move(work)]() mutable {
    if (auto raised = host::win::raise_current_thread_priority(); !raised.ok()) {
      LOG_ERROR(kPlatformLog, "thread priority: {}", raised.error().to_string());
    }
    work();
  });
  if (!spawned.ok()) base::fatal("failed to spawn thread");
}

brix::Instant WindowsDispatcher::now() const { return clock_(); }

bool WindowsDispatcher::post_wake() const {
  auto posted = host::win::post_message(platform_window_, kRunMainThreadTasks, validation_number_, 0);
  if (posted.ok()) return true;
  LOG_ERROR(kPlatformLog, "unable to wake the main thread: {}", posted.error().to_string());
  return false;
}

void WindowsDispatcher::drain(const brix::MainThreadReceiver& receiver) {
  const brix::Instant start = clock_();
  auto budget_reached = [&] {
    brix::Duration elapsed = clock_().saturating_duration_since(start);
    return elapsed.secs > 0 || elapsed.nanos / 1'000'000 > kDrainBudgetMillis;
  };
  if (main_dispatch_.drain(receiver, budget_reached) == brix::MainThreadDispatch::DrainEnd::Idle) return;

  LOG_DEBUG(kPlatformLog, "foreground task timeout reached");
  if (auto paint = host::win::peek_message(host::win::QueueClass::paint)) pass_through(*paint);
  while (auto input = host::win::peek_message(host::win::QueueClass::input)) pass_through(*input);
  main_dispatch_.repost();
}

}  // namespace brix_windows
