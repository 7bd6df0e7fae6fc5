#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "framework/elements/animation/easing.h"
#include "framework/scheduler/time.h"

namespace brix {

// One animation of an animation element's list.
struct Animation {
  Duration duration;
  // Stops at its end, handing over to the next animation; otherwise it repeats.
  bool oneshot = true;
  Easing easing;
  // The most updates per second it asks for; none or not above zero: every frame.
  std::optional<float> frame_rate;
  // Cuts the duration into this many equal steps; 0: continuous progress.
  uint64_t steps = 0;
  // Measured from the App's reference instant rather than from the element's start, so that
  // every synchronized element of the same duration moves in step.
  bool synchronized = false;

  Animation& repeat() { return oneshot = false, *this; }
  Animation& with_easing(Easing curve) { return easing = std::move(curve), *this; }
  Animation& with_frame_rate(float rate) { return frame_rate = rate, *this; }
  Animation& with_steps(uint64_t count) { return steps = count, *this; }
  Animation& synchronize() { return synchronized = true, *this; }
};

// A oneshot, linear animation.
inline Animation animation(Duration duration) {
  Animation a;
  a.duration = duration;
  return a;
}

// Which animation of the list runs and since when.
struct AnimationPosition {
  uint64_t index = 0;
  Instant start;
};

// What a frame of an animation list shows, and when it wants the next.
struct AnimationFrame {
  enum class Next : uint8_t {
    Frame,     // the next frame
    Deadline,  // an update at `deadline`, and none before
    Finished,  // nothing more
  };
  uint64_t index = 0;  // the animation shown
  float progress = 0;  // before easing
  Next next = Next::Frame;
  Instant deadline;
  // The position moved on to the next animation in this frame.
  bool moved_on = false;
};

// This frame of the list at `now`, moving the position on when a oneshot animation ended.
// Under reduced motion every list rests at the end of its last animation (a repeating one at
// its start). An empty list is a broken contract.
AnimationFrame animation_frame(std::span<const Animation> animations, AnimationPosition& position, Instant now,
                               Instant epoch, bool reduce_motion);

}  // namespace brix
