#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "base/unique_function.h"
#include "src/runtime/async.h"

namespace kivora::rt {

namespace detail {
class Core;
}

// One parked task and the one event that resumes it. The event calls wake() (from any thread);
// an abort of the task calls the cancel hook, which takes the waker out of wherever it is
// registered and calls abort(). Whichever comes first decides how the task resumes.
class Waker : public std::enable_shared_from_this<Waker> {
 public:
  Waker() = default;
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;

  // Resumes the task normally, at once or as soon as it parks. False when it was resumed,
  // aborted or discarded already.
  bool wake();
  // Resumes the task with its wait cancelled; park() then throws.
  bool abort();

  // Runs when the parked task is aborted, on the task's executor with no lock held. Without a
  // hook an abort resumes the task at once.
  void on_cancel(base::UniqueFunction<void()> hook);

  // Drops the parked task without resuming it; the run time's shut-down uses it.
  void discard();

  // Called through park(); not for other code.
  void arm(base::UniqueFunction<void(bool aborted)> resume);
  void cancel_requested();

 private:
  bool finish(bool aborted);

  enum class Stage { Idle, Parked, Done };
  std::mutex mutex_;
  Stage stage_ = Stage::Idle;
  bool aborted_ = false;
  base::UniqueFunction<void(bool aborted)> resume_;
  base::UniqueFunction<void()> cancel_hook_;
  std::weak_ptr<detail::Core> core_;
};

// Suspends the calling task until the waker is woken. When it was aborted instead, throws the
// cancellation (asio's operation_aborted), which unwinds the task.
Async<void> park(std::shared_ptr<Waker> waker);

// True when the exception is the cancellation that park() and the run time's waits throw.
bool is_cancellation(const std::exception_ptr& error);

// Tasks waiting in arrival order under their owner's mutex. The queue must outlive the tasks
// parked on it, which their owners ensure by holding the queue's state while they wait.
class WaiterQueue {
 public:
  // Parks the calling task at the back of the queue. `lock` holds the owner's mutex on entry
  // and is released while the task is parked. Throws when the task is aborted.
  Async<void> wait(std::unique_lock<std::mutex> lock);

  // The caller holds the owner's mutex. Resumes the task at the front; false when none waits.
  bool wake_one();
  void wake_all();
  bool empty() const { return waiters_.empty(); }
  std::size_t size() const { return waiters_.size(); }

 private:
  bool remove(const Waker* waker);

  std::deque<std::shared_ptr<Waker>> waiters_;
};

}  // namespace kivora::rt
