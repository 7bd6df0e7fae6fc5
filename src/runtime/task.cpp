#include "src/runtime/task.h"

#include <asio/bind_cancellation_slot.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "base/panic.h"
#include "src/runtime/cancelled.h"
#include "src/runtime/core.h"

namespace kivora::rt {

namespace detail {

namespace {

std::string describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

// Ends the task when its body completes, and also when the run time drops the body unfinished.
class Completion {
 public:
  explicit Completion(std::shared_ptr<TaskCore> task) : task_(std::move(task)) {}
  Completion(Completion&&) noexcept = default;
  Completion& operator=(Completion&&) = delete;
  ~Completion() {
    if (task_) task_->finish(std::make_exception_ptr(
                   std::system_error(asio::error::make_error_code(asio::error::operation_aborted))));
  }

  void operator()(std::exception_ptr error) { std::exchange(task_, nullptr)->finish(error); }

 private:
  std::shared_ptr<TaskCore> task_;
};

}  // namespace

TaskCore::TaskCore() = default;
TaskCore::~TaskCore() = default;

void TaskCore::spawn(const std::shared_ptr<Core>& core, Async<void> body,
                     std::shared_ptr<TaskCore> task) {
  std::optional<Core::Strand> strand = core->new_strand();
  if (!strand) {
    task->finish(std::make_exception_ptr(
        std::system_error(asio::error::make_error_code(asio::error::operation_aborted))));
    return;
  }
  task->core_ = core;
  task->exec_ = std::make_unique<TaskExec>(*strand);
  core->task_started(task);
  asio::co_spawn(*strand, std::move(body),
                 asio::bind_cancellation_slot(task->exec_->signal.slot(), Completion(task)));
}

void TaskCore::abort() {
  auto core = core_.lock();
  if (!core) return;
  std::lock_guard lock(mutex_);
  if (end_ != End::Running || !exec_) return;
  // The task ends on its strand too, so it cannot end between this check and the signal.
  core->post(exec_->strand, [self = shared_from_this()] {
    std::unique_lock guard(self->mutex_);
    if (self->end_ != End::Running) return;
    guard.unlock();
    self->exec_->signal.emit(asio::cancellation_type::terminal);
  });
}

void TaskCore::finish(std::exception_ptr error) {
  End end = End::Completed;
  if (error) end = is_cancellation(error) ? End::Cancelled : End::Panicked;
  const std::string panic = end == End::Panicked ? describe(error) : std::string();
  if (end == End::Panicked) base::report_panic(panic);
  // A strand must not outlive the run time, and a handle may: the task lets go of it here.
  std::unique_ptr<TaskExec> exec;
  {
    std::lock_guard lock(mutex_);
    if (end_ != End::Running) return;
    end_ = end;
    panic_ = panic;
    exec = std::move(exec_);
    joiners_.wake_all();
  }
  ended_.notify_all();
  if (auto core = core_.lock()) core->task_finished(this);
}

bool TaskCore::is_finished() const {
  std::lock_guard lock(mutex_);
  return end_ != End::Running;
}

Async<void> TaskCore::wait() {
  std::unique_lock lock(mutex_);
  if (end_ != End::Running) co_return;
  co_await joiners_.wait(std::move(lock));
}

void TaskCore::wait_blocking() {
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [this] { return end_ != End::Running; });
}

base::Result<void> TaskCore::outcome() const {
  std::lock_guard lock(mutex_);
  switch (end_) {
    case End::Completed: return {};
    case End::Panicked: return base::Error("task panicked: " + panic_);
    case End::Running:
    case End::Cancelled: break;
  }
  return base::Error::with_kind(Cancelled{}, "task was cancelled");
}

}  // namespace detail

Handle Handle::current() { return Handle(detail::Core::current()); }

Async<void> yield_now() {
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
}

}  // namespace kivora::rt
