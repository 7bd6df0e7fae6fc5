#include "framework/window/input_burst_tracker.h"

#include <algorithm>

namespace brix {

void InputBurstTracker::record_input(Instant now) {
  recent_inputs.push_back(now);
  std::erase_if(recent_inputs, [&](Instant at) { return now.saturating_duration_since(at) > sample_window; });
  uint64_t window_ms = sample_window.secs * 1000 + sample_window.nanos / 1'000'000;
  uint64_t threshold = window_ms * burst_rate / 1000;
  // More than the threshold's worth never changes the answer: keeping only the newest bounds
  // the work of a flood of input within one window.
  if (recent_inputs.size() > threshold) {
    recent_inputs.erase(recent_inputs.begin(), recent_inputs.end() - static_cast<ptrdiff_t>(threshold));
  }
  if (recent_inputs.size() >= threshold) burst_until = now.checked_add(burst_duration);
}

}  // namespace brix
