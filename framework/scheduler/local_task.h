#pragma once

#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "base/source_location.h"
#include "framework/scheduler/future.h"

namespace brix {

namespace detail {
[[noreturn]] void local_task_misused(std::string_view what, base::SourceLocation location);
void report_local_task_leak(base::SourceLocation location);
}  // namespace detail

// Wraps a future that must stay on the thread that spawned it: polling it anywhere else
// ends the program, and so does dropping it anywhere else. A task cell that would drop it
// on another thread leaks it instead, with an error line.
template <Future F>
class LocalTask {
 public:
  using Output = typename F::Output;

  LocalTask(F future, base::SourceLocation location)
      : thread_(std::this_thread::get_id()), future_(std::move(future)), location_(location) {}
  LocalTask(LocalTask&& other) noexcept
      : thread_(other.thread_), future_(std::move(other.future_)), location_(other.location_) {
    other.future_.reset();
  }
  LocalTask& operator=(LocalTask&&) = delete;
  ~LocalTask() {
    if (future_) check_drop_thread();
  }

  Poll<Output> poll(const Waker& waker) {
    check_poll_thread();
    return future_->poll(waker);
  }

  void check_poll_thread() const {
    if (!owned_by_current_thread()) {
      detail::local_task_misused("local task polled by a thread that didn't spawn it. Task spawned at ", location_);
    }
  }
  void check_drop_thread() const {
    if (!owned_by_current_thread()) {
      detail::local_task_misused("local task dropped by a thread that didn't spawn it. Task spawned at ", location_);
    }
  }

  bool owned_by_current_thread() const { return std::this_thread::get_id() == thread_; }
  void report_leak() const { detail::report_local_task_leak(location_); }

 private:
  std::thread::id thread_;
  std::optional<F> future_;
  base::SourceLocation location_;
};

}  // namespace brix
