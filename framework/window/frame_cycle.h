#pragma once

#include <optional>
#include <vector>

#include "base/unique_function.h"
#include "framework/scheduler/time.h"
#include "framework/window/input_burst_tracker.h"

namespace brix {

class App;
class Window;

// What a window and its request-frame callback both read and write between frames. The
// callback decides from it whether a request draws, only presents, or waits.
struct FrameCycleState {
  using NextFrameCallback = base::UniqueFunction<void(Window&, App&)>;

  explicit FrameCycleState(Instant created, bool is_active) : input_burst(created), active(is_active) {}

  InputBurstTracker input_burst;
  // One-shot callbacks run just before the next frame, in queue order.
  std::vector<NextFrameCallback> next_frame_callbacks;
  // A frame was drawn and not presented yet.
  bool needs_present = false;
  // While set, the window keeps producing frames so its sprite animations move.
  std::optional<Duration> continuous_frame_interval;
  bool active;
};

}  // namespace brix
