#include "framework/elements/animation/animation.h"

#include <algorithm>
#include <cmath>

#include "base/panic.h"

namespace brix {
namespace {

// Frame intervals this short are no interval at all.
constexpr float kShortestInterval = 1.0f / 2147483648.0f;

Duration interval_of(float frame_rate) {
  float seconds = 1 / frame_rate;
  if (seconds < kShortestInterval) return {};
  double whole = std::floor(static_cast<double>(seconds));
  return Duration(static_cast<uint64_t>(whole), static_cast<uint32_t>((seconds - whole) * 1e9));
}

Duration elapsed_in(const Animation& animation, const AnimationPosition& position, Instant now, Instant epoch) {
  if (animation.synchronized && !animation.duration.is_zero()) {
    return Duration::from_nanos(now.saturating_duration_since(epoch).as_nanos() % animation.duration.as_nanos());
  }
  return now.saturating_duration_since(position.start);
}

}  // namespace

AnimationFrame animation_frame(std::span<const Animation> animations, AnimationPosition& position, Instant now,
                               Instant epoch, bool reduce_motion) {
  if (animations.empty()) base::fatal("an animation element needs at least one animation");
  const uint64_t last = animations.size() - 1;
  AnimationFrame frame;
  if (reduce_motion) {
    frame.index = last;
    frame.progress = animations[last].oneshot ? 1.0f : 0.0f;
    frame.next = AnimationFrame::Next::Finished;
    return frame;
  }
  frame.index = std::min(position.index, last);
  const Animation& animation = animations[frame.index];
  const Duration elapsed = elapsed_in(animation, position, now, epoch);
  bool ended = false;
  if (animation.duration.is_zero()) {
    // Nothing to run through: a oneshot animation is over at once, a repeating one rests at
    // its start instead of asking for frames it would never move in.
    ended = animation.oneshot;
    if (!ended) frame.next = AnimationFrame::Next::Finished;
  } else if (animation.steps == 0) {
    frame.progress = elapsed.as_secs_f32() / animation.duration.as_secs_f32();
    if (frame.progress > 1.0f) {
      if (animation.oneshot) {
        ended = true;
      } else {
        frame.progress = std::fmod(frame.progress, 1.0f);
      }
    }
  } else {
    const unsigned __int128 e = elapsed.as_nanos(), d = animation.duration.as_nanos(), n = animation.steps;
    const unsigned __int128 step = e * n / d;
    if (animation.oneshot && step >= n) {
      ended = true;
    } else {
      frame.progress = static_cast<float>(step % n) / static_cast<float>(n);
      const unsigned __int128 next_step_at = ((step + 1) * d + n - 1) / n;
      frame.next = AnimationFrame::Next::Deadline;
      frame.deadline = now.checked_add(Duration::from_nanos(next_step_at - e));
    }
  }
  if (ended) {
    frame.progress = 1.0f;
    if (frame.index == last) {
      frame.next = AnimationFrame::Next::Finished;
    } else {
      position = {frame.index + 1, now};
      frame.moved_on = true;
    }
  }
  if (frame.next == AnimationFrame::Next::Frame && !frame.moved_on && animation.steps == 0 && animation.frame_rate &&
      std::isfinite(*animation.frame_rate) && *animation.frame_rate > 0) {
    frame.next = AnimationFrame::Next::Deadline;
    frame.deadline = now.checked_add(interval_of(*animation.frame_rate));
  }
  return frame;
}

}  // namespace brix
