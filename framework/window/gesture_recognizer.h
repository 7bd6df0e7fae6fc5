#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "framework/platform/platform_input.h"
#include "framework/scheduler/time.h"

namespace brix {

// The numbers touch recognition runs on.
struct GestureSettings {
  // The longest press that still counts as a tap.
  Duration tap_time{0, 400'000'000};
  // How long a finger must rest for a long press.
  Duration long_press_time{0, 500'000'000};
  // How far a finger may wander, in logical pixels, and still tap or long-press.
  float touch_slop = 8.0f;
  // Momentum stops once it is slower than this, in logical pixels per second.
  float momentum_stop_speed = 16.0f;
  // A release slower than this, in logical pixels per second, starts no momentum.
  float min_fling_speed = 50.0f;
  // What is left of the momentum's speed after each millisecond.
  float friction = 0.998f;
};

// A fling going on after the finger lifted: it slows down by the friction from its start.
struct Momentum {
  Instant start;
  Duration duration;
  // Unit vector of the fling; the speed in logical pixels per millisecond.
  float direction_x = 0;
  float direction_y = 0;
  float speed = 0;
  // Where its scroll events are reported.
  Point<Pixels> position;
  float reported = 0;
  float friction = 0.998f;
};

// What the recognizer follows of one finger at a time.
enum class GestureMode : uint8_t { Idle, Tracking, DragClaimed, LongPressClaimed };

struct GestureState {
  GestureSettings settings;
  GestureMode mode = GestureMode::Idle;
  uint64_t touch_id = 0;
  Point<Pixels> start;
  Point<Pixels> current;
  Instant started;
  Instant long_press_deadline;
  // Fired, or ruled out because the finger moved too far.
  bool long_press_fired = false;
  // The press of the tracked touch was reported to the listeners.
  bool press_sent = false;
  // The finger moved past the slop: its moves scroll.
  bool panning = false;
  // Logical pixels per millisecond, from the latest moves.
  float velocity_x = 0;
  float velocity_y = 0;
  Instant last_sample;
  std::optional<Momentum> momentum;

  // Whether the recognizer follows this touch, unclaimed.
  bool tracks(uint64_t id) const { return mode == GestureMode::Tracking && touch_id == id; }
};

// A tap stands for a press and a release of the left button at the touch point.
struct TapOutput {
  MouseUpEvent up;
  MouseDownEvent down;
};

// What a touch turned into, for the mouse listeners.
using GestureOutput = std::variant<ScrollWheelEvent, TapOutput, TouchDragEvent, LongPressEvent>;

// Follows one touch event: updates the state and answers what it recognised, in order.
std::vector<GestureOutput> recognize(GestureState& state, const TouchEvent& touch, Instant now);

// A listener claimed the tracked touch: its moves drag, or go on as the long press.
void claim_touch_for_drag(GestureState& state);
void claim_touch_for_long_press(GestureState& state);

// How far, in logical pixels, the momentum has carried after `elapsed`.
float momentum_distance(const Momentum& momentum, Duration elapsed);

}  // namespace brix
