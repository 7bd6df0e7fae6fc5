#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "base/source_location.h"
#include "framework/scheduler/future.h"
#include "framework/scheduler/time.h"
#include "framework/scheduler/waker.h"
#include "framework/sync/spin_lock.h"

namespace brix {

// Where and when a task was spawned.
struct SpawnMetadata {
  base::SourceLocation location;
  Instant spawned_at;
};

namespace detail {
class TaskHeader;
}

// The right to poll a task once: running it polls the future; dropping it unrun closes the
// task and drops the future on the dropping thread.
class Runnable {
 public:
  explicit Runnable(detail::TaskHeader* header) : header_(header) {}
  Runnable(Runnable&& other) noexcept : header_(std::exchange(other.header_, nullptr)) {}
  Runnable& operator=(Runnable&& other) noexcept;
  ~Runnable();

  void run() &&;
  // Hands the runnable to its task's schedule function.
  void schedule() &&;
  const SpawnMetadata& metadata() const;

 private:
  detail::TaskHeader* header_;
};

namespace detail {

// The shared part of every task cell: reference count, state word, awaiter and metadata.
// One heap record per spawned future, shared by its handle, its runnable and its wakers.
class TaskHeader {
 public:
  struct VTable {
    void (*schedule)(TaskHeader* header, Runnable runnable);
    // Polls the future; on completion replaces it by its output and answers true.
    bool (*poll)(TaskHeader* header, const Waker& waker);
    void (*drop_future)(TaskHeader* header);
    void (*drop_output)(TaskHeader* header);
    void* (*output)(TaskHeader* header);
    void (*destroy)(TaskHeader* header);
  };

  TaskHeader(const VTable* vtable, SpawnMetadata metadata);

  const SpawnMetadata& metadata() const { return metadata_; }

  // Runnable side.
  void run();
  void drop_runnable();
  void schedule(Runnable runnable) { vtable_->schedule(this, std::move(runnable)); }

  // Waker side.
  void add_ref() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void release();
  void wake_by_ref();

  // Handle side. `poll_handle` answers true when the output is ready for the handle to
  // move out of `output()`.
  bool poll_handle(const Waker& waker);
  void* output() { return vtable_->output(this); }
  void detach_handle();
  void drop_handle();

 private:
  std::optional<Waker> take_awaiter();
  // Closes the task from the runnable side and drops its future, waking the awaiter.
  void close_and_drop_future();

  const VTable* vtable_;
  std::atomic<uint32_t> refs_{2};  // the runnable and the handle
  SpinLock lock_;
  uint32_t state_;
  std::optional<Waker> awaiter_;
  SpawnMetadata metadata_;
};

// A future that must be dropped on one thread, and that would rather be leaked (with an
// error line) than dropped anywhere else.
template <class F>
concept ThreadBoundFuture = requires(const F& future) {
  { future.owned_by_current_thread() } -> std::same_as<bool>;
  future.report_leak();
};

template <class F, class S>
class TaskCell final : public TaskHeader {
 public:
  using Output = typename F::Output;

  TaskCell(F future, S schedule, SpawnMetadata metadata)
      : TaskHeader(&kVTable, metadata), schedule_(std::move(schedule)) {
    std::construct_at(&future_, std::move(future));
  }
  ~TaskCell() {}

 private:
  static TaskCell* cell(TaskHeader* header) { return static_cast<TaskCell*>(header); }

  static void schedule_fn(TaskHeader* header, Runnable runnable) { cell(header)->schedule_(std::move(runnable)); }

  static bool poll_fn(TaskHeader* header, const Waker& waker) {
    TaskCell* self = cell(header);
    Poll<Output> answer = self->future_.poll(waker);
    if (!answer) return false;
    std::destroy_at(&self->future_);
    std::construct_at(&self->output_, std::move(*answer));
    return true;
  }

  static void drop_future_fn(TaskHeader* header) {
    TaskCell* self = cell(header);
    if constexpr (ThreadBoundFuture<F>) {
      if (!self->future_.owned_by_current_thread()) {
        self->future_.report_leak();
        return;
      }
    }
    std::destroy_at(&self->future_);
  }

  static void drop_output_fn(TaskHeader* header) { std::destroy_at(&cell(header)->output_); }
  static void* output_fn(TaskHeader* header) { return &cell(header)->output_; }
  static void destroy_fn(TaskHeader* header) { std::unique_ptr<TaskCell> owned(cell(header)); }

  static constexpr VTable kVTable{&schedule_fn, &poll_fn, &drop_future_fn, &drop_output_fn, &output_fn, &destroy_fn};

  S schedule_;
  union {
    F future_;
    Output output_;
  };
};

}  // namespace detail

// The handle of a spawned task cell: polled for the output; dropping it cancels the task.
template <class T>
class TaskHandle {
 public:
  explicit TaskHandle(detail::TaskHeader* header) : header_(header) {}
  TaskHandle(TaskHandle&& other) noexcept : header_(std::exchange(other.header_, nullptr)) {}
  TaskHandle& operator=(TaskHandle&& other) noexcept {
    TaskHandle old(std::move(*this));
    header_ = std::exchange(other.header_, nullptr);
    return *this;
  }
  ~TaskHandle() {
    if (header_) header_->drop_handle();
  }

  Poll<T> poll(const Waker& waker) {
    if (!header_->poll_handle(waker)) return std::nullopt;
    T* output = static_cast<T*>(header_->output());
    Poll<T> answer(std::move(*output));
    std::destroy_at(output);
    return answer;
  }

  // The task runs on; an output that is already there is dropped.
  void detach() && { std::exchange(header_, nullptr)->detach_handle(); }

 private:
  detail::TaskHeader* header_;
};

// Creates a task cell for the future. The runnable is ready to be scheduled once; the
// schedule function is called with a runnable each time the task must be polled.
template <Future F, class S>
std::pair<Runnable, TaskHandle<typename F::Output>> spawn_task(F future, S schedule, SpawnMetadata metadata) {
  detail::TaskHeader* header =
      std::make_unique<detail::TaskCell<F, S>>(std::move(future), std::move(schedule), metadata).release();
  return {Runnable(header), TaskHandle<typename F::Output>(header)};
}

}  // namespace brix
