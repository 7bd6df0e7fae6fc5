#include "framework_windows/vsync_provider.h"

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
  std::this_thread::sleep_until(next_blank(start));
  if (Clock::now() - start < std::chrono::milliseconds(1)) {
    LOG_TRACE("brix_windows::vsync", "VSyncProvider::wait_for_vsync() took less time than expected");
    std::this_thread::sleep_for(interval_);
  }
}

}  // namespace brix_windows
