#pragma once

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "base/result.h"
#include "src/runtime/async.h"
#include "src/runtime/waker.h"

namespace kivora::rt {

namespace detail {

class Core;
struct TaskExec;

// The lifecycle of one spawned task, shared by the task and its handle.
class TaskCore : public std::enable_shared_from_this<TaskCore> {
 public:
  TaskCore();
  ~TaskCore();

  // Cancels the task at its current or next await; nothing once it has ended.
  void abort();
  bool is_finished() const;
  // Parks until the task has ended.
  Async<void> wait();
  // Blocks a thread outside the run time until the task has ended.
  void wait_blocking();
  // Nothing when the body ran to its end; otherwise why it did not.
  base::Result<void> outcome() const;

  // Starts the body on a strand of its own; a run time that is stopping drops it unstarted.
  static void spawn(const std::shared_ptr<Core>& core, Async<void> body,
                    std::shared_ptr<TaskCore> task);
  void finish(std::exception_ptr error);

 private:
  enum class End { Running, Completed, Cancelled, Panicked };

  std::weak_ptr<Core> core_;
  std::unique_ptr<TaskExec> exec_;
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  End end_ = End::Running;
  std::string panic_;
  WaiterQueue joiners_;
};

template <class T>
struct TaskSlot : TaskCore {
  std::optional<T> value;
};
template <>
struct TaskSlot<void> : TaskCore {};

template <class T>
Async<void> run_into(Async<T> body, std::shared_ptr<TaskSlot<T>> slot) {
  if constexpr (std::is_void_v<T>) {
    co_await std::move(body);
  } else {
    slot->value.emplace(co_await std::move(body));
  }
}

template <class T>
base::Result<T> take_result(TaskSlot<T>& slot) {
  base::Result<void> outcome = slot.outcome();
  if (!outcome.ok()) return std::move(outcome).error();
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*slot.value);
  }
}

template <class T>
Async<base::Result<T>> join_slot(std::shared_ptr<TaskSlot<T>> slot) {
  co_await slot->wait();
  co_return take_result(*slot);
}

}  // namespace detail

// The handle of a spawned task. Dropping it detaches the task, which then runs to its end.
template <class T>
class JoinHandle {
 public:
  JoinHandle() = default;
  explicit JoinHandle(std::shared_ptr<detail::TaskSlot<T>> slot) : slot_(std::move(slot)) {}

  // Cancels the task at its current or next await; it then never reports a result.
  void abort() const {
    if (slot_) slot_->abort();
  }
  // Lets the task run on without a handle.
  void detach() { slot_.reset(); }
  bool is_finished() const { return !slot_ || slot_->is_finished(); }

  // Waits for the task's end: its value, or the error "task was cancelled" (of kind
  // rt::Cancelled) or "task panicked: {}". Once only: the value is moved out.
  Async<base::Result<T>> join() const { return detail::join_slot(slot_); }

 private:
  std::shared_ptr<detail::TaskSlot<T>> slot_;
};

// A handle of the run time, for spawning from outside its threads.
class Handle {
 public:
  // The run time of the calling thread (a worker or blocking-pool thread); the program ends
  // when there is none.
  static Handle current();

  // Starts the task on the run time. Its coroutine must own what it uses: arguments by value.
  template <class T>
  JoinHandle<T> spawn(Async<T> task) const {
    auto slot = std::make_shared<detail::TaskSlot<T>>();
    detail::TaskCore::spawn(core_, detail::run_into(std::move(task), slot), slot);
    return JoinHandle<T>(std::move(slot));
  }

  // Runs the task and blocks the calling thread, which must not be one of the run time's,
  // until it ends.
  template <class T>
  base::Result<T> block_on(Async<T> task) const {
    auto slot = std::make_shared<detail::TaskSlot<T>>();
    detail::TaskCore::spawn(core_, detail::run_into(std::move(task), slot), slot);
    slot->wait_blocking();
    return detail::take_result(*slot);
  }

 private:
  friend class Runtime;
  explicit Handle(std::shared_ptr<detail::Core> core) : core_(std::move(core)) {}

  std::shared_ptr<detail::Core> core_;
};

// Spawns on the calling thread's run time.
template <class T>
JoinHandle<T> spawn(Async<T> task) {
  return Handle::current().spawn(std::move(task));
}

// Lets the other work of the run time go first; a point where an abort takes effect.
Async<void> yield_now();

}  // namespace kivora::rt
