#pragma once

// The run time's shared inside: the io_context and its two threads, the blocking pool, the
// registries of live tasks and parked tasks that the shut-down needs. Only the run time's own
// .cpp files include it.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include <asio/cancellation_signal.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>

#include "base/on_demand_pool.h"
#include "base/result.h"
#include "base/unique_function.h"
#include "src/runtime/clock.h"

namespace kivora::rt {

class Waker;

namespace detail {

class TaskCore;

class Core : public std::enable_shared_from_this<Core> {
 public:
  using Strand = asio::strand<asio::io_context::executor_type>;

  Core(std::shared_ptr<Clock> clock, std::size_t blocking_threads, std::chrono::milliseconds blocking_keep_alive);
  ~Core();

  // The core of the thread this runs on; the program ends when there is none.
  static std::shared_ptr<Core> current();
  static std::shared_ptr<Core> current_or_null();

  base::Result<void> start();
  bool shutdown(std::chrono::milliseconds grace);

  Clock& clock() { return *clock_; }

  // A strand for a new task; none once the run time is stopping.
  std::optional<Strand> new_strand();
  // Runs `fn` on the strand unless the run time is gone.
  void post(const Strand& strand, std::function<void()> fn);

  void task_started(const std::shared_ptr<TaskCore>& task);
  void task_finished(TaskCore* task);

  void parked(const std::shared_ptr<Waker>& waker);
  void unparked(const Waker* waker);

  // Queues a job on the blocking pool; false once the pool is closed.
  bool submit_blocking(base::UniqueFunction<void()> job);

 private:
  void run_io();
  bool wait_for_blocking(std::chrono::steady_clock::time_point deadline);

  std::shared_ptr<Clock> clock_;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool dead_ = false;
  bool blocking_closed_ = false;
  std::optional<bool> shutdown_result_;
  std::size_t blocking_in_flight_ = 0;
  std::unordered_map<TaskCore*, std::weak_ptr<TaskCore>> tasks_;
  std::unordered_map<const Waker*, std::weak_ptr<Waker>> parked_;

  std::optional<asio::io_context> io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::vector<std::thread> io_threads_;
  base::OnDemandPool pool_;
};

// What a task keeps of the run time: its strand and the signal that aborts it.
struct TaskExec {
  explicit TaskExec(Core::Strand strand) : strand(std::move(strand)) {}
  Core::Strand strand;
  asio::cancellation_signal signal;
};

}  // namespace detail
}  // namespace kivora::rt
