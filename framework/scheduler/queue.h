#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "framework/scheduler/priority.h"
#include "framework/scheduler/task_cell.h"

namespace brix {

// xoshiro256++ seeded through SplitMix64: the consumers' draw for the weighted lane choice.
class LaneRng {
 public:
  explicit LaneRng(uint64_t seed);
  uint64_t next();
  const std::array<uint64_t, 4>& state() const { return state_; }

 private:
  std::array<uint64_t, 4> state_;
};

namespace detail {

struct MainThreadQueueState {
  std::mutex mutex;
  std::array<std::deque<Runnable>, 3> lanes;  // high, medium, low
  std::atomic<size_t> receivers{1};
  std::atomic<size_t> senders{1};
  std::condition_variable available;
};

}  // namespace detail

enum class LaneStatus { Locked, Empty, Disconnected };

// The outcome of MainThreadReceiver::lock_lanes. While Locked it holds the queue's lock
// and at least one lane holds a runnable; taking one releases the lock.
class LockedLanes {
 public:
  LaneStatus status() const { return status_; }
  bool holds(Priority lane) const;

  // Removes the lane's front runnable and releases the lock.
  Runnable take(Priority lane) &&;
  // Chooses among the lanes that hold work by weight (high 60, medium 30, low 10), drawing
  // from the receiver's generator, then takes as above.
  Runnable take_weighted() &&;

 private:
  friend class MainThreadReceiver;
  LockedLanes(std::unique_lock<std::mutex> lock, detail::MainThreadQueueState* state, LaneRng* rng, LaneStatus status)
      : lock_(std::move(lock)), state_(state), rng_(rng), status_(status) {}

  std::unique_lock<std::mutex> lock_;
  detail::MainThreadQueueState* state_;
  LaneRng* rng_;
  LaneStatus status_;
};

// The queue's one producer end, owned by the platform's dispatcher.
class MainThreadSender {
 public:
  explicit MainThreadSender(std::shared_ptr<detail::MainThreadQueueState> queue) : queue_(std::move(queue)) {}
  MainThreadSender(MainThreadSender&&) noexcept = default;
  MainThreadSender& operator=(MainThreadSender&&) = delete;
  ~MainThreadSender();

  // Queues the runnable in its priority's lane, or hands it back when no receiver is left.
  std::optional<Runnable> send(Priority priority, Runnable runnable) const;

 private:
  std::shared_ptr<detail::MainThreadQueueState> queue_;
};

// A consumer end, used on the main thread only. Every receiver's generator starts from the
// seed 0, copies included.
class MainThreadReceiver {
 public:
  explicit MainThreadReceiver(std::shared_ptr<detail::MainThreadQueueState> queue)
      : queue_(std::move(queue)), rng_(0) {}
  MainThreadReceiver(MainThreadReceiver&&) noexcept = default;
  MainThreadReceiver& operator=(MainThreadReceiver&&) = delete;
  ~MainThreadReceiver();

  MainThreadReceiver clone() const;
  LockedLanes lock_lanes();
  LaneRng& rng() { return rng_; }

 private:
  std::shared_ptr<detail::MainThreadQueueState> queue_;
  LaneRng rng_;
};

// Carries runnables from any thread to the main thread in three first-in, first-out lanes.
struct MainThreadQueue {
  static std::pair<MainThreadSender, MainThreadReceiver> create();
};

}  // namespace brix
