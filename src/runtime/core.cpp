#include "src/runtime/core.h"

#include <exception>
#include <system_error>

#include <asio/post.hpp>

#include "base/panic.h"
#include "base/thread_name.h"
#include "src/runtime/task.h"
#include "src/runtime/waker.h"

namespace kivora::rt::detail {

namespace {

thread_local std::weak_ptr<Core> current_core;

// Sets the thread's run time for as long as it lives.
class CurrentScope {
 public:
  explicit CurrentScope(std::weak_ptr<Core> core) : previous_(std::move(current_core)) {
    current_core = std::move(core);
  }
  ~CurrentScope() { current_core = std::move(previous_); }

 private:
  std::weak_ptr<Core> previous_;
};

}  // namespace

Core::Core(std::shared_ptr<Clock> clock, std::size_t blocking_threads, std::chrono::milliseconds blocking_keep_alive)
    : clock_(std::move(clock)), pool_(blocking_threads, blocking_keep_alive, 1, "rt-blocking") {}

Core::~Core() = default;

std::shared_ptr<Core> Core::current_or_null() { return current_core.lock(); }

std::shared_ptr<Core> Core::current() {
  auto core = current_or_null();
  if (!core) base::fatal("not on a thread of the run time");
  return core;
}

base::Result<void> Core::start() {
  try {
    io_.emplace(2);
    work_.emplace(io_->get_executor());
    for (int i = 0; i < 2; ++i) io_threads_.emplace_back([this] { run_io(); });
  } catch (const std::system_error& e) {
    work_.reset();
    if (io_) io_->stop();
    for (auto& thread : io_threads_) thread.join();
    io_threads_.clear();
    return base::Error(e.what()).context("start the run time");
  }
  return {};
}

void Core::run_io() {
  base::name_current_thread("rt-io");
  CurrentScope scope(weak_from_this());
  for (;;) {
    try {
      io_->run();
      return;
    } catch (const std::exception& e) {
      // Tasks catch their own exceptions; anything else ends only the handler that threw.
      base::report_panic(e.what());
    }
  }
}

std::optional<Core::Strand> Core::new_strand() {
  std::lock_guard lock(mutex_);
  if (stopping_) return std::nullopt;
  return asio::make_strand(*io_);
}

void Core::post(const Strand& strand, std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  if (dead_) return;
  asio::post(strand, std::move(fn));
}

void Core::task_started(const std::shared_ptr<TaskCore>& task) {
  std::lock_guard lock(mutex_);
  tasks_.emplace(task.get(), task);
}

void Core::task_finished(TaskCore* task) {
  std::lock_guard lock(mutex_);
  tasks_.erase(task);
  changed_.notify_all();
}

void Core::parked(const std::shared_ptr<Waker>& waker) {
  std::lock_guard lock(mutex_);
  parked_.emplace(waker.get(), waker);
}

void Core::unparked(const Waker* waker) {
  std::lock_guard lock(mutex_);
  parked_.erase(waker);
}

bool Core::submit_blocking(base::UniqueFunction<void()> job) {
  std::lock_guard lock(mutex_);
  if (blocking_closed_) return false;
  const bool queued = pool_.post([self = shared_from_this(), job = std::move(job)]() mutable {
    {
      CurrentScope scope(self);
      job();
    }
    std::lock_guard done(self->mutex_);
    --self->blocking_in_flight_;
    self->changed_.notify_all();
  });
  if (queued) ++blocking_in_flight_;
  return queued;
}

bool Core::shutdown(std::chrono::milliseconds grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;

  std::vector<std::shared_ptr<TaskCore>> live;
  {
    std::lock_guard lock(mutex_);
    if (shutdown_result_) return *shutdown_result_;
    stopping_ = true;
    for (auto& [raw, weak] : tasks_) {
      if (auto task = weak.lock()) live.push_back(std::move(task));
    }
  }
  for (auto& task : live) task->abort();
  live.clear();
  {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [this] { return tasks_.empty(); });
  }

  // Whatever did not end by itself stops here: the threads leave, and the tasks still parked
  // are dropped with their frames, which releases what they held.
  work_.reset();
  io_->stop();
  for (auto& thread : io_threads_) thread.join();
  io_threads_.clear();

  std::vector<std::shared_ptr<Waker>> stuck;
  {
    std::lock_guard lock(mutex_);
    dead_ = true;
    for (auto& [raw, weak] : parked_) {
      if (auto waker = weak.lock()) stuck.push_back(std::move(waker));
    }
    parked_.clear();
  }
  for (auto& waker : stuck) waker->discard();
  stuck.clear();
  io_.reset();

  const bool finished = wait_for_blocking(deadline);
  {
    std::lock_guard lock(mutex_);
    shutdown_result_ = finished;
  }
  return finished;
}

bool Core::wait_for_blocking(std::chrono::steady_clock::time_point deadline) {
  bool finished;
  {
    std::unique_lock lock(mutex_);
    blocking_closed_ = true;
    finished = changed_.wait_until(lock, deadline, [this] { return blocking_in_flight_ == 0; });
  }
  // Work still running after the grace is abandoned: its thread ends with it.
  if (finished) {
    pool_.join();
  } else {
    pool_.abandon();
  }
  return finished;
}

}  // namespace kivora::rt::detail
