#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace brix_windows {

// Through it windows wake the frame pacing thread.
struct FrameRequestSignal {
  std::mutex mutex;
  std::condition_variable condition;
  bool requested = false;
  // Set while a window draws on the main thread: a paint that arrives meanwhile waits for
  // the next tick.
  std::atomic<bool> drawing{false};

  void raise() {
    {
      std::lock_guard lock(mutex);
      requested = true;
    }
    condition.notify_all();
  }
};

// A window's own frame request: many requests before the next tick wake the frame thread
// once and lead to one paint.
struct WindowFrameRequest {
  explicit WindowFrameRequest(std::shared_ptr<FrameRequestSignal> s) : signal(std::move(s)) {}

  void request() {
    if (!redraw_requested.exchange(true)) signal->raise();
  }

  std::shared_ptr<FrameRequestSignal> signal;
  std::atomic<bool> redraw_requested{false};
};

}  // namespace brix_windows
