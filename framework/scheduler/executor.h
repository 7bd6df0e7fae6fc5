#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/source_location.h"
#include "framework/scheduler/future.h"
#include "framework/scheduler/local_task.h"
#include "framework/scheduler/platform_dispatcher.h"
#include "framework/scheduler/scheduler.h"
#include "framework/scheduler/task.h"
#include "framework/scheduler/task_cell.h"

namespace brix {

// The task type of a future's output: work without a value gives a Task<void>.
template <class O>
using TaskFor = Task<std::conditional_t<std::is_same_v<O, Unit>, void, O>>;

// What ForegroundExecutor::block_with_timeout gives back: the output, or the future itself,
// still pending, when the time ran out first.
template <class T>
using BlockResult = std::variant<T, BoxFuture<T>>;

// Where a foreground executor's tasks go when they must be polled: the main-thread queue,
// or a dedicated thread's channel.
class ForegroundSchedule {
 public:
  virtual ~ForegroundSchedule() = default;
  virtual void schedule(Runnable runnable) = 0;
};

// Runs futures on the thread that spawns them: the main thread, or a dedicated thread for
// that thread's own executor. Their futures may not leave that thread.
class ForegroundExecutor {
 public:
  // The main thread's executor, over a scheduler of its own.
  explicit ForegroundExecutor(std::shared_ptr<PlatformDispatcher> dispatcher);
  ForegroundExecutor(std::shared_ptr<Scheduler> scheduler, std::shared_ptr<ForegroundSchedule> schedule,
                     SessionId session_id)
      : scheduler_(std::move(scheduler)), schedule_(std::move(schedule)), session_id_(session_id) {}

  // Must be called on the thread that will poll the future.
  template <Future F>
  TaskFor<typename F::Output> spawn(F future, base::SourceLocation location = base::SourceLocation::current()) const {
    auto [runnable, handle] =
        spawn_task(LocalTask<F>(std::move(future), location), Schedule{schedule_}, SpawnMetadata{location, now()});
    std::move(runnable).schedule();
    return TaskFor<typename F::Output>(std::move(handle));
  }

  // Blocks this thread on the future for at most the timeout. Work queued for this thread
  // meanwhile waits until the call returns.
  template <Future F>
  BlockResult<typename F::Output> block_with_timeout(Duration timeout, F future) const {
    using Output = typename F::Output;
    BoxFuture<Output> boxed(std::move(future));
    std::optional<Output> output;
    Filler<Output> filler(boxed, output);
    scheduler_->block_with_timeout(session_id_, filler, timeout);
    if (output) return BlockResult<Output>(std::in_place_index<0>, std::move(*output));
    return BlockResult<Output>(std::in_place_index<1>, std::move(boxed));
  }

  SessionId session_id() const { return session_id_; }

 private:
  struct Schedule {
    std::shared_ptr<ForegroundSchedule> target;
    void operator()(Runnable runnable) const { target->schedule(std::move(runnable)); }
  };

  // Polls the boxed future and keeps its output, so that the output (not the scheduler's
  // answer) decides whether the future finished.
  template <class T>
  class Filler final : public DynFuture<Unit> {
   public:
    Filler(BoxFuture<T>& future, std::optional<T>& output) : future_(future), output_(output) {}
    Poll<Unit> poll(const Waker& waker) override {
      if (!output_) output_ = future_.poll(waker);
      return output_ ? Poll<Unit>(Unit{}) : std::nullopt;
    }

   private:
    BoxFuture<T>& future_;
    std::optional<T>& output_;
  };

  Instant now() const;

  std::shared_ptr<Scheduler> scheduler_;
  std::shared_ptr<ForegroundSchedule> schedule_;
  SessionId session_id_;
};

// Runs futures on the platform's thread pool, and makes timers.
class BackgroundExecutor {
 public:
  explicit BackgroundExecutor(std::shared_ptr<PlatformDispatcher> dispatcher);

  template <Future F>
  TaskFor<typename F::Output> spawn(F future, base::SourceLocation location = base::SourceLocation::current()) const {
    auto [runnable, handle] =
        spawn_task(std::move(future), Schedule{scheduler_, Priority::Medium}, SpawnMetadata{location, now()});
    std::move(runnable).schedule();
    return TaskFor<typename F::Output>(std::move(handle));
  }

  // Completes once the duration has passed; a zero duration is ready at once.
  Task<void> timer(Duration duration, base::SourceLocation location = base::SourceLocation::current());

  Instant now() const;
  bool is_main_thread() const { return dispatcher_->is_main_thread(); }

 private:
  // Holds the scheduler weakly: tasks never keep it alive, and a task woken after it is
  // gone is dropped, which cancels it.
  struct Schedule {
    std::weak_ptr<Scheduler> scheduler;
    Priority priority;
    void operator()(Runnable runnable) const {
      if (std::shared_ptr<Scheduler> alive = scheduler.lock()) {
        alive->schedule_background_with_priority(std::move(runnable), priority);
      }
    }
  };

  std::shared_ptr<Scheduler> scheduler_;
  std::shared_ptr<PlatformDispatcher> dispatcher_;
};

}  // namespace brix
