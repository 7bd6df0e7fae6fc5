#pragma once

#include <deque>
#include <memory>
#include <optional>

#include "base/borrow_cell.h"
#include "base/unique_function.h"
#include "framework/app/async_context.h"
#include "framework/platform/platform_window.h"
#include "framework/platform/window_id.h"

namespace brix {

// Runs `work` once on the context's foreground executor, between platform messages, which
// the platform drains only while the App is free.
void spawn_local_task(const AsyncWindowContext& context, base::UniqueFunction<void()> work);

// The way a native window's callbacks enter the App. The platform calls them from inside
// its own message handling, which may happen while the App is borrowed (an update moved
// the window, or a nested message loop runs). Such callbacks never run against a borrowed
// App: input, bounds and display changes wait and are replayed later by a foreground task,
// in arrival order, and questions that need an answer now get a neutral one.
class ReentrantWindow : public std::enable_shared_from_this<ReentrantWindow> {
 public:
  static constexpr const char* kLogTarget = "brix::fast::misc::reentrant_window";

  // Registers the window's input, resize, move, display-change and window-control
  // hit-test callbacks, replacing any registered before.
  static void install(PlatformWindow& platform_window, AsyncWindowContext context);

  // The gate of every frame request: true when the caller must not draw now, because a
  // draw is in progress on this thread or the request was deferred until the App is free.
  static bool defer_frame_request(const AnyWindowHandle& handle, const AsyncWindowContext& context);

  explicit ReentrantWindow(AsyncWindowContext context) : context_(std::move(context)) {}

  // The dispatch result; both flags clear when the event waits, nothing when it failed.
  std::optional<DispatchEventResult> handle_input(PlatformInputEvent event);
  void handle_bounds_change();
  void handle_display_change();
  // Nothing while the App is busy.
  std::optional<WindowControlArea> hit_test_window_controls();

 private:
  struct Pending {
    std::deque<PlatformInputEvent> queue;
    bool bounds_pending = false;
    bool display_pending = false;
    bool empty() const { return queue.empty() && !bounds_pending && !display_pending; }
  };

  bool app_is_free() const;
  bool nothing_pending() const { return pending_.borrow()->empty(); }
  std::optional<DispatchEventResult> dispatch(PlatformInputEvent event);
  void bounds_changed();
  // Serves what waits, oldest first, while the App stays free.
  void drain();
  void schedule_replay();

  AsyncWindowContext context_;
  base::BorrowCell<Pending> pending_;
  bool replay_scheduled_ = false;
};

}  // namespace brix
