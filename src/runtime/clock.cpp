#include "src/runtime/clock.h"

#include <algorithm>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "src/runtime/core.h"
#include "src/runtime/task.h"
#include "src/runtime/waker.h"

namespace kivora::rt {

namespace {

class MonotonicClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }

  Async<void> sleep_until(Instant deadline) override {
    asio::steady_timer timer(co_await asio::this_coro::executor, deadline);
    co_await timer.async_wait(asio::use_awaitable);
  }
};

}  // namespace

std::shared_ptr<Clock> monotonic_clock() { return std::make_shared<MonotonicClock>(); }

Instant ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

Async<void> ManualClock::sleep_until(Instant deadline) {
  std::unique_lock lock(mutex_);
  sleeps_.push_back(std::max(deadline - now_, Duration::zero()));
  if (deadline <= now_ || auto_advance_) {
    now_ = std::max(now_, deadline);
    lock.unlock();
    co_await yield_now();
    co_return;
  }
  auto waker = std::make_shared<Waker>();
  sleepers_.emplace(deadline, waker);
  waker->on_cancel([this, parked = waker.get()] {
    std::unique_lock guard(mutex_);
    // The entry is gone once advance() has woken it.
    auto found = std::find_if(sleepers_.begin(), sleepers_.end(),
                              [parked](const auto& entry) { return entry.second.get() == parked; });
    if (found == sleepers_.end()) return;
    sleepers_.erase(found);
    guard.unlock();
    parked->abort();
  });
  lock.unlock();
  co_await park(std::move(waker));
}

void ManualClock::advance(Duration step) {
  std::vector<std::shared_ptr<Waker>> due;
  {
    std::lock_guard lock(mutex_);
    now_ += step;
    auto end = sleepers_.upper_bound(now_);
    for (auto it = sleepers_.begin(); it != end; ++it) due.push_back(std::move(it->second));
    sleepers_.erase(sleepers_.begin(), end);
  }
  for (auto& waker : due) waker->wake();
}

void ManualClock::set_auto_advance(bool on) {
  std::lock_guard lock(mutex_);
  auto_advance_ = on;
}

std::vector<Duration> ManualClock::sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

std::size_t ManualClock::sleeping() const {
  std::lock_guard lock(mutex_);
  return sleepers_.size();
}

Instant now() { return detail::Core::current()->clock().now(); }

Async<void> sleep(Duration duration) { return sleep_until(now() + duration); }

Async<void> sleep_until(Instant deadline) {
  auto core = detail::Core::current();
  co_await core->clock().sleep_until(deadline);
}

}  // namespace kivora::rt
