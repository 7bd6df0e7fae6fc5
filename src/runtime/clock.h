#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "src/runtime/async.h"

namespace kivora::rt {

class Waker;

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

// The monotonic time that the run time's sleeps and deadlines follow.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
  // Completes once now() has reached the deadline; an abort cancels the wait.
  virtual Async<void> sleep_until(Instant deadline) = 0;
};

// The steady clock of the system, with asio's timers.
std::shared_ptr<Clock> monotonic_clock();

// A clock that moves only when told to, for tests of timing. With auto-advance on, a sleep
// moves the clock to its deadline and completes at once.
class ManualClock final : public Clock {
 public:
  ManualClock() = default;

  Instant now() const override;
  Async<void> sleep_until(Instant deadline) override;

  // Moves the clock on and wakes the sleeps that fall due.
  void advance(Duration step);
  void set_auto_advance(bool on);
  // How long each sleep asked to wait, in the order they were asked.
  std::vector<Duration> sleeps() const;
  // The number of sleeps waiting now.
  std::size_t sleeping() const;

 private:
  mutable std::mutex mutex_;
  Instant now_{std::chrono::hours(1)};
  bool auto_advance_ = false;
  std::vector<Duration> sleeps_;
  std::multimap<Instant, std::shared_ptr<Waker>> sleepers_;
};

// The calling thread's run-time clock (the program ends outside the run time).
Instant now();
Async<void> sleep(Duration duration);
Async<void> sleep_until(Instant deadline);

}  // namespace kivora::rt
