#include "framework_windows/vsync_provider.h"

#include <time.h>

#include <cerrno>
#include <thread>

#include "base/log.h"
#include "host/win/monitors.h"

namespace brix_windows {

namespace {

std::chrono::nanoseconds primary_refresh_interval() {
  std::optional<host::win::Monitor> primary = host::win::primary_monitor();
  uint32_t hz = primary && primary->refresh_hz >= 2 ? primary->refresh_hz : 60;
  return std::chrono::nanoseconds(1'000'000'000 / hz);
}

// Sleeps until `deadline` on the monotonic clock that steady_clock reads. The wait names the
// absolute time, so a thread that runs late still wakes on the blank, not an interval after.
void sleep_until_blank(VSyncProvider::Clock::time_point deadline) {
  const auto since_epoch = deadline.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  timespec at{static_cast<time_t>(seconds.count()),
              static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds).count())};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

}  // namespace

VSyncProvider::VSyncProvider() : VSyncProvider(primary_refresh_interval()) {}

VSyncProvider::VSyncProvider(std::chrono::nanoseconds interval, Clock::time_point epoch)
    : interval_(interval), epoch_(epoch) {}

VSyncProvider::Clock::time_point VSyncProvider::next_blank(Clock::time_point now) const {
  if (now < epoch_) return epoch_;
  auto periods = (now - epoch_) / interval_ + 1;
  return epoch_ + std::chrono::duration_cast<Clock::duration>(interval_ * periods);
}

void VSyncProvider::wait_for_vsync() const {
  Clock::time_point start = Clock::now();
  sleep_until_blank(next_blank(start));
  if (Clock::now() - start < std::chrono::milliseconds(1)) {
    LOG_TRACE("brix_windows::vsync", "VSyncProvider::wait_for_vsync() took less time than expected");
    std::this_thread::sleep_for(interval_);
  }
}

}  // namespace brix_windows
