#pragma once

#include <cstdint>
#include <vector>

#include "framework/scheduler/time.h"

namespace brix {

// Recent input that dirtied a window. A quick run of it (typing, dragging) starts a burst,
// during which the window draws at full rate even while it is inactive.
struct InputBurstTracker {
  std::vector<Instant> recent_inputs;
  Duration sample_window{0, 100'000'000};
  Instant burst_until;
  Duration burst_duration{1, 0};
  uint32_t burst_rate = 60;  // events per second

  explicit InputBurstTracker(Instant created) : burst_until(created) {}

  // An input event that dirtied the window arrived at `now`.
  void record_input(Instant now);
  bool burst_active(Instant now) const { return now < burst_until; }
};

}  // namespace brix
