#pragma once

#include <chrono>

namespace brix_windows {

// A software vertical blank: a clock that ticks at the primary monitor's refresh rate
// (60 Hz when the rate is unknown).
class VSyncProvider {
 public:
  using Clock = std::chrono::steady_clock;

  VSyncProvider();
  explicit VSyncProvider(std::chrono::nanoseconds interval, Clock::time_point epoch = Clock::now());

  std::chrono::nanoseconds interval() const { return interval_; }
  // The first blank strictly after `now`.
  Clock::time_point next_blank(Clock::time_point now) const;
  // Blocks until the next blank; a blank that came within a millisecond is taken as a
  // missed one, and a whole interval is waited instead.
  void wait_for_vsync() const;

 private:
  std::chrono::nanoseconds interval_;
  Clock::time_point epoch_;
};

}  // namespace brix_windows
