/*
 * Advances a damped spring once per call, from the time passed since its last step. Between frames
 * the value and speed live in the window's element state, under the key's global id, so the caller
 * stores nothing. A spring at rest asks for no frames; a moving one asks for the next each time it
 * is read.
 */
#include "kit/motion/spring.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>

#include "framework/app/app.h"
#include "framework/elements/animation/spring.h"
#include "framework/window/window.h"

namespace brix_kit {

namespace {

// What a keyed spring keeps from frame to frame.
struct SpringTrack {
  float value = 0;
  float velocity = 0;
  float target = 0;
  brix::Instant last;
};

float seconds_between(brix::Instant earlier, brix::Instant later) {
  return std::chrono::duration<float>(later.saturating_duration_since(earlier).to_chrono()).count();
}

}  // namespace

float spring(brix::Window& window, brix::App& app, const brix::ElementId& key, float target,
             const SpringSettings& settings) {
  // Entering the key's scope yields its full id; the pop follows at once so that the window's id
  // stack is left as it was found.
  brix::GlobalElementId id = window.with_element_id(key);
  window.pop_element_id();
  brix::Instant now = app.background_executor().now();
  // Written as a negated comparison so that a NaN period jumps too; the division by the period
  // below is never reached with zero.
  bool jumps = app.reduce_motion() || !settings.enabled || !(settings.period_seconds > 0);
  return window.with_element_state<SpringTrack>(id, [&](std::optional<SpringTrack> kept, brix::Window& window) {
    SpringTrack track = kept.value_or(SpringTrack{target, 0, target, now});
    track.target = target;
    if (jumps || (track.value == target && track.velocity == 0)) {
      track = SpringTrack{target, 0, target, now};
      return std::pair{target, std::optional(track)};
    }
    float omega = 2 * std::numbers::pi_v<float> / settings.period_seconds;
    // With the default period of 0.24 s, omega is about 26.2, the stiffness about 685 and, at a
    // damping ratio of 0.86, the damping about 45.
    brix::SpringParameters parameters{omega * omega, 2 * settings.damping_ratio * omega, 1};
    brix::SpringState moved =
        brix::spring_state_at(parameters, track.value, track.velocity, target, seconds_between(track.last, now));
    track.value = moved.position;
    track.velocity = moved.velocity;
    track.last = now;
    // Both tests are needed: a spring swinging through its target is near it but still fast, and
    // one at its turning point is slow but may be far off.
    if (std::fabs(track.value - target) <= settings.rest_epsilon &&
        std::fabs(track.velocity) <= settings.rest_epsilon * omega) {
      track.value = target;
      track.velocity = 0;
    } else {
      window.request_animation_frame();
    }
    return std::pair{track.value, std::optional(track)};
  });
}

}  // namespace brix_kit
