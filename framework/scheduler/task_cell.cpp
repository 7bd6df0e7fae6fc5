#include "framework/scheduler/task_cell.h"

#include <mutex>

#include "base/panic.h"

namespace brix {

namespace {

enum : uint32_t {
  kScheduled = 1 << 0,  // a runnable exists or is about to
  kRunning = 1 << 1,
  kCompleted = 1 << 2,
  kClosed = 1 << 3,  // cancelled, failed, or its output taken or dropped
  kHandle = 1 << 4,
  kFutureAlive = 1 << 5,
  kOutputAlive = 1 << 6,
};

// Clears `flag` and answers whether it was set.
bool take_flag(uint32_t& state, uint32_t flag) {
  bool was_set = (state & flag) != 0;
  state &= ~flag;
  return was_set;
}

void wake(std::optional<Waker> awaiter) {
  if (awaiter) std::move(*awaiter).wake();
}

detail::TaskHeader* header_of(void* data) { return static_cast<detail::TaskHeader*>(data); }

// Wakers that own a reference to the cell.
constexpr WakerVTable kOwnedWaker{
    [](void* data) {
      header_of(data)->add_ref();
      return RawWaker{data, &kOwnedWaker};
    },
    [](void* data) {
      header_of(data)->wake_by_ref();
      header_of(data)->release();
    },
    [](void* data) { header_of(data)->wake_by_ref(); },
    [](void* data) { header_of(data)->release(); },
};

// The waker a poll is given: borrows the running runnable's reference; clones own one.
constexpr WakerVTable kBorrowedWaker{
    kOwnedWaker.clone,
    [](void* data) { header_of(data)->wake_by_ref(); },
    [](void* data) { header_of(data)->wake_by_ref(); },
    [](void*) {},
};

}  // namespace

Runnable& Runnable::operator=(Runnable&& other) noexcept {
  Runnable old(std::move(*this));
  header_ = std::exchange(other.header_, nullptr);
  return *this;
}

Runnable::~Runnable() {
  if (header_) header_->drop_runnable();
}

void Runnable::run() && { std::exchange(header_, nullptr)->run(); }

void Runnable::schedule() && {
  detail::TaskHeader* header = header_;
  header->schedule(std::move(*this));
}

const SpawnMetadata& Runnable::metadata() const { return header_->metadata(); }

namespace detail {

TaskHeader::TaskHeader(const VTable* vtable, SpawnMetadata metadata)
    : vtable_(vtable), state_(kScheduled | kHandle | kFutureAlive), metadata_(metadata) {}

std::optional<Waker> TaskHeader::take_awaiter() { return std::exchange(awaiter_, std::nullopt); }

void TaskHeader::release() {
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // The last reference: nobody else can touch the state any more.
  if (state_ & kFutureAlive) vtable_->drop_future(this);
  if (state_ & kOutputAlive) vtable_->drop_output(this);
  vtable_->destroy(this);
}

void TaskHeader::close_and_drop_future() {
  std::optional<Waker> awaiter;
  bool drop_future;
  {
    std::lock_guard guard(lock_);
    state_ &= ~(kScheduled | kRunning);
    state_ |= kClosed;
    drop_future = take_flag(state_, kFutureAlive);
    awaiter = take_awaiter();
  }
  if (drop_future) vtable_->drop_future(this);
  wake(std::move(awaiter));
  release();
}

void TaskHeader::drop_runnable() { close_and_drop_future(); }

void TaskHeader::run() {
  bool cancelled;
  {
    std::lock_guard guard(lock_);
    cancelled = (state_ & kClosed) != 0;
    if (!cancelled) state_ = (state_ & ~kScheduled) | kRunning;
  }
  if (cancelled) {
    // Cancelled before it ran: the future is dropped here, on the runner's thread.
    close_and_drop_future();
    return;
  }

  bool completed;
  try {
    completed = vtable_->poll(this, Waker(RawWaker{this, &kBorrowedWaker}));
  } catch (...) {
    // A failing future leaves through the run; the cell is closed on the way out.
    close_and_drop_future();
    throw;
  }

  std::optional<Waker> awaiter;
  if (completed) {
    bool drop_output;
    {
      std::lock_guard guard(lock_);
      state_ &= ~(kRunning | kScheduled | kFutureAlive);
      state_ |= kCompleted | kOutputAlive;
      drop_output = !(state_ & kHandle);
      if (drop_output) {
        state_ &= ~kOutputAlive;
        state_ |= kClosed;
      }
      awaiter = take_awaiter();
    }
    if (drop_output) vtable_->drop_output(this);
    wake(std::move(awaiter));
    release();
    return;
  }

  bool closed;
  bool rescheduled;
  {
    std::lock_guard guard(lock_);
    state_ &= ~kRunning;
    closed = (state_ & kClosed) != 0;
    rescheduled = (state_ & kScheduled) != 0;
  }
  if (closed) {
    close_and_drop_future();
  } else if (rescheduled) {
    // Woken while it ran: this run's reference goes to the new runnable.
    schedule(Runnable(this));
  } else {
    release();
  }
}

void TaskHeader::wake_by_ref() {
  bool running;
  {
    std::lock_guard guard(lock_);
    if (state_ & (kCompleted | kClosed | kScheduled)) return;
    state_ |= kScheduled;
    running = (state_ & kRunning) != 0;
  }
  // A running task is rescheduled by its run.
  if (running) return;
  add_ref();
  schedule(Runnable(this));
}

bool TaskHeader::poll_handle(const Waker& waker) {
  std::optional<Waker> replaced;
  {
    std::lock_guard guard(lock_);
    if (take_flag(state_, kOutputAlive)) {
      state_ |= kClosed;
      return true;
    }
    if ((state_ & kClosed) && !(state_ & (kScheduled | kRunning))) base::fatal("Task polled after completion");
    if (!awaiter_ || !awaiter_->will_wake(waker)) replaced = std::exchange(awaiter_, waker);
  }
  return false;
}

void TaskHeader::detach_handle() {
  bool drop_output;
  {
    std::lock_guard guard(lock_);
    state_ &= ~kHandle;
    drop_output = take_flag(state_, kOutputAlive);
    if (drop_output) state_ |= kClosed;
  }
  if (drop_output) vtable_->drop_output(this);
  release();
}

void TaskHeader::drop_handle() {
  bool drop_output;
  bool reschedule = false;
  std::optional<Waker> awaiter;
  {
    std::lock_guard guard(lock_);
    state_ &= ~kHandle;
    drop_output = take_flag(state_, kOutputAlive);
    if (drop_output) {
      state_ |= kClosed;
    } else if (!(state_ & (kCompleted | kClosed))) {
      state_ |= kClosed;
      // An idle task is scheduled once more so that its runner drops the future.
      if (!(state_ & (kScheduled | kRunning))) {
        state_ |= kScheduled;
        reschedule = true;
      }
    }
    awaiter = take_awaiter();
  }
  if (drop_output) vtable_->drop_output(this);
  if (reschedule) {
    add_ref();
    schedule(Runnable(this));
  }
  wake(std::move(awaiter));
  release();
}

}  // namespace detail

}  // namespace brix
