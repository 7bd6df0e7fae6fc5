#include "src/desktop/idle/activity.h"

#include <chrono>

namespace kivora::idle {
namespace {

uint64_t last_activity = 0;

}  // namespace

uint64_t activity_clock_ms() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point start = Clock::now();
  const Clock::time_point now = Clock::now();
  if (now < start) return 0;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
}

void touch() { last_activity = activity_clock_ms(); }

uint64_t last_activity_ms() { return last_activity; }

}  // namespace kivora::idle
