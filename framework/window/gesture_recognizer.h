#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "framework/platform/platform_input.h"
#include "framework/scheduler/time.h"

namespace brix {

// How a fling slows down once the finger lifted.
struct MomentumCurve {
  enum class Kind : uint8_t { Exponential, Spline };
  Kind kind = Kind::Exponential;
  // Exponential: what is left of the speed after each millisecond.
  double decay = 0.998;
  // Spline: the screen's density and the friction of the glide.
  double pixels_per_inch = 0;
  double friction = 0;

  static MomentumCurve exponential(double decay) { return {Kind::Exponential, decay, 0, 0}; }
  static MomentumCurve spline(double pixels_per_inch, double friction) {
    return {Kind::Spline, 0, pixels_per_inch, friction};
  }
  // How long a fling at `speed` (logical pixels per second) glides.
  Duration duration(double speed) const;
  // How far it has glided after `elapsed`, in logical pixels.
  double distance(double speed, Duration elapsed) const;
};

// The numbers touch recognition runs on.
struct GestureConfig {
  // A tap this soon after the last one repeats it.
  Duration multi_tap_interval{0, 400'000'000};
  // How long a finger must rest for a long press.
  Duration long_press_delay{0, 500'000'000};
  // How far, in logical pixels, a finger must move (strictly) before it scrolls.
  float scroll_slop = 8.0f;
  // How far apart two taps that repeat may be.
  float multi_tap_slop = 16.0f;
  // A release slower than this, in logical pixels per second, starts no momentum.
  float min_fling_speed = 50.0f;
  MomentumCurve momentum_curve = MomentumCurve::exponential(0.998);
};

// One platform touch: 0 down, 1 move, 2 up, 3 cancel.
struct TouchInput {
  uint8_t phase = 0;
  uint64_t pointer_id = 0;
  Point<Pixels> position;
  // Where the platform would rather the contact be, when it knows better.
  std::optional<Point<Pixels>> adjusted_position;
};

struct TouchSample {
  Instant at;
  Point<Pixels> position;
};

// Logical pixels per second.
struct TouchVelocity {
  double x = 0;
  double y = 0;
};

// The speed the finger had when it lifted, from its last samples.
TouchVelocity estimate_release_velocity(std::span<const TouchSample> samples);

// A fling going on after the finger lifted.
struct Momentum {
  Instant start;
  Duration duration;
  // Where its scroll events go: where the finger that flung came down.
  Point<Pixels> position;
  // Unit vector of the fling, and its speed in logical pixels per second.
  float direction_x = 0;
  float direction_y = 0;
  double speed = 0;
  double emitted = 0;
};

// A tap stands for a press and a release of the left button at the touch point.
struct TapOutput {
  MouseUpEvent up;
  MouseDownEvent down;
};

// What a touch turned into, for the mouse listeners.
using GestureOutput = std::variant<ScrollWheelEvent, TapOutput, TouchDragEvent, LongPressEvent>;

// What the recogniser follows of the one finger it watches.
enum class GestureMode : uint8_t { Idle, Possible, Scrolling, Caught, PressDrag, LongPressDrag };

// Turns one finger's contacts into taps, scrolls with momentum, and the drags and long
// presses that an element claims.
struct GestureRecognizer {
  static constexpr size_t kMaxSamples = 20;

  GestureConfig config;
  GestureMode mode = GestureMode::Idle;
  std::vector<TouchSample> samples;  // the newest last, at most kMaxSamples
  uint64_t pointer_id = 0;
  Point<Pixels> down_position;
  Point<Pixels> current;  // where the finger was last reported
  Instant long_press_deadline;
  // Set by the window: the press was reported; the long press fired.
  bool press_sent = false;
  bool long_press_fired = false;
  // While scrolling: along which axis, where the last scroll reached on it, and the last
  // movement of the finger along it that was not zero.
  bool vertical = true;
  float last_emitted = 0;
  float last_raw = 0;
  float last_raw_movement = 0;
  struct Tap {
    Instant at;
    Point<Pixels> position;
    uint64_t count = 0;
  };
  std::optional<Tap> last_tap;
  std::optional<Momentum> momentum;

  // Whether it watches this finger, unclaimed and still undecided.
  bool tracks(uint64_t id) const { return mode == GestureMode::Possible && pointer_id == id; }
  // One step of the running fling for this frame; none when no fling runs.
  std::optional<ScrollWheelEvent> momentum_tick(Instant now);
};

// Follows one touch: updates the recogniser and answers what it recognised, in order.
std::vector<GestureOutput> recognize_gestures(GestureRecognizer& recognizer, const TouchInput& touch, Instant now);

// An element claimed the watched finger: its moves drag, or go on as the long press.
void claim_touch_for_drag(GestureRecognizer& recognizer);
void claim_touch_for_long_press(GestureRecognizer& recognizer);

}  // namespace brix
