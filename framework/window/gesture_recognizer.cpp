#include "framework/window/gesture_recognizer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

namespace brix {

namespace {

double millis(Duration span) { return std::chrono::duration<double, std::milli>(span.to_chrono()).count(); }

Duration from_millis(double ms) {
  if (!(ms > 0) || !std::isfinite(ms)) return Duration{};
  return Duration{std::chrono::duration<double, std::milli>(ms)};
}

// Release speeds above this are taken as this, in logical pixels per second.
constexpr double kMaxFlingSpeed = 8000;
// A finger that rested longer than this before lifting flings nothing.
constexpr double kRestLimitMs = 40;
// Samples older than this, or further apart than the rest limit, say nothing of the release.
constexpr double kVelocityWindowMs = 100;

// The Android-style glide: the position along the curve per hundredth of its time.
const std::array<double, 101>& spline_positions() {
  static const std::array<double, 101> table = [] {
    std::array<double, 101> positions{};
    double x_min = 0;
    for (int i = 0; i < 100; ++i) {
      double alpha = i / 100.0;
      double x_max = 1;
      double x = 0;
      double coef = 0;
      for (;;) {
        x = x_min + (x_max - x_min) / 2;
        coef = 3 * x * (1 - x);
        double tx = coef * ((1 - x) * 0.175 + x * 0.35) + x * x * x;
        if (std::abs(tx - alpha) < 1e-5) break;
        if (tx > alpha)
          x_max = x;
        else
          x_min = x;
      }
      positions[i] = coef * ((1 - x) * 0.5 + x) + x * x * x;
    }
    positions[100] = 1;
    return positions;
  }();
  return table;
}

struct SplineGlide {
  double total = 0;  // logical pixels
  double seconds = 0;
};

SplineGlide spline_glide(const MomentumCurve& curve, double speed) {
  if (!(speed > 0)) return {};
  double g = curve.friction * 386.0878105 * 0.84 * curve.pixels_per_inch;
  double l = std::log(0.35 * speed / g);
  SplineGlide glide{g * std::exp(1.736267606656372 * l), std::exp(l / 1.3582018154259448)};
  if (!std::isfinite(glide.total) || !std::isfinite(glide.seconds)) return {};
  return glide;
}

float along(Point<Pixels> point, bool vertical) { return vertical ? point.y.value : point.x.value; }

bool finite(Point<Pixels> point) { return std::isfinite(point.x.value) && std::isfinite(point.y.value); }

// Opposite signs; a zero or NaN points nowhere.
bool against(double delta, double movement) { return delta * movement < 0; }

ScrollWheelEvent scroll_along(Point<Pixels> at, bool vertical, float delta, TouchPhase phase) {
  return ScrollWheelEvent{at, vertical ? ScrollPixels{0, delta} : ScrollPixels{delta, 0}, {}, phase};
}

ScrollWheelEvent still_scroll(Point<Pixels> at, TouchPhase phase) {
  return ScrollWheelEvent{at, ScrollPixels{0, 0}, {}, phase};
}

void add_sample(GestureRecognizer& r, Instant at, Point<Pixels> position) {
  if (r.samples.size() == GestureRecognizer::kMaxSamples) r.samples.erase(r.samples.begin());
  r.samples.push_back({at, position});
}

void scroll_move(GestureRecognizer& r, const TouchInput& touch, Instant now, std::vector<GestureOutput>& out) {
  float raw = along(touch.position, r.vertical);
  float movement = raw - r.last_raw;
  if (movement != 0) r.last_raw_movement = movement;
  add_sample(r, now, touch.position);
  float target = touch.adjusted_position ? along(*touch.adjusted_position, r.vertical) : raw;
  float delta = target - r.last_emitted;
  if (against(delta, r.last_raw_movement)) {
    // The adjusted place lags behind the finger: the finger's own place, or no step back.
    delta = raw - r.last_emitted;
    if (against(delta, r.last_raw_movement)) delta = 0;
  }
  r.last_emitted += delta;
  out.push_back(scroll_along(r.down_position, r.vertical, delta, TouchPhase::Moved));
  r.last_raw = raw;
  r.current = touch.position;
}

void on_down(GestureRecognizer& r, const TouchInput& touch, Instant now, std::vector<GestureOutput>& out) {
  bool gliding = r.momentum.has_value();
  if (gliding) {
    out.push_back(still_scroll(r.momentum->position, TouchPhase::Ended));
    r.momentum.reset();
  }
  // A second finger is ignored once the first one's gesture is decided; while it is not, the
  // new finger takes over.
  if (r.mode != GestureMode::Idle && r.mode != GestureMode::Possible) return;
  r.samples.clear();
  add_sample(r, now, touch.position);
  r.pointer_id = touch.pointer_id;
  r.down_position = r.current = touch.position;
  r.press_sent = r.long_press_fired = false;
  if (gliding) {
    r.mode = GestureMode::Caught;
    out.push_back(still_scroll(touch.position, TouchPhase::Started));
  } else {
    r.mode = GestureMode::Possible;
    r.long_press_deadline = now.checked_add(r.config.long_press_delay);
  }
}

void on_move(GestureRecognizer& r, const TouchInput& touch, Instant now, std::vector<GestureOutput>& out) {
  // A contact at no real place moves nothing.
  if (!finite(touch.position)) return;
  float dx = touch.position.x.value - r.down_position.x.value;
  float dy = touch.position.y.value - r.down_position.y.value;
  switch (r.mode) {
    case GestureMode::Possible: {
      add_sample(r, now, touch.position);
      r.current = touch.position;
      if (!(std::hypot(dx, dy) > r.config.scroll_slop)) return;
      r.vertical = std::abs(dy) >= std::abs(dx);
      float raw = r.vertical ? dy : dx;
      float delta = raw;
      if (touch.adjusted_position) {
        float adjusted = along(*touch.adjusted_position, r.vertical) - along(r.down_position, r.vertical);
        if (!against(adjusted, raw)) delta = adjusted;
      }
      r.last_emitted = along(r.down_position, r.vertical) + delta;
      r.last_raw = along(touch.position, r.vertical);
      r.last_raw_movement = raw;
      r.mode = GestureMode::Scrolling;
      out.push_back(scroll_along(r.down_position, r.vertical, delta, TouchPhase::Started));
      return;
    }
    case GestureMode::Caught:
      // The glide was stopped: any movement scrolls on, without a slop.
      if (dx == 0 && dy == 0) return;
      r.vertical = !(std::abs(dx) > std::abs(dy));
      r.last_emitted = r.last_raw = along(r.down_position, r.vertical);
      r.last_raw_movement = 0;
      r.mode = GestureMode::Scrolling;
      scroll_move(r, touch, now, out);
      return;
    case GestureMode::Scrolling:
      scroll_move(r, touch, now, out);
      return;
    case GestureMode::PressDrag:
      r.current = touch.position;
      out.push_back(TouchDragEvent{touch.position, r.down_position, GesturePhase::Changed});
      return;
    case GestureMode::LongPressDrag:
      r.current = touch.position;
      out.push_back(LongPressEvent{touch.position, 1, r.down_position});
      return;
    case GestureMode::Idle:
      return;
  }
}

void release_scroll(GestureRecognizer& r, const TouchInput& touch, Instant now, std::vector<GestureOutput>& out) {
  TouchVelocity velocity;
  if (!r.samples.empty() && millis(now.saturating_duration_since(r.samples.back().at)) <= kRestLimitMs)
    velocity = estimate_release_velocity(r.samples);
  double along_velocity = r.vertical ? velocity.y : velocity.x;
  float release = finite(touch.position) ? along(touch.position, r.vertical) - r.last_emitted : 0.0f;
  float delta = release;
  double speed = std::abs(along_velocity);
  if (speed >= r.config.min_fling_speed) {
    speed = std::min(speed, kMaxFlingSpeed);
    const MomentumCurve& curve = r.config.momentum_curve;
    Duration duration = curve.duration(speed);
    if (duration > Duration{}) {
      float direction = along_velocity > 0 ? 1.0f : -1.0f;
      Momentum momentum{.start = now,
                        .duration = duration,
                        .position = r.down_position,
                        .direction_x = r.vertical ? 0.0f : direction,
                        .direction_y = r.vertical ? direction : 0.0f,
                        .speed = speed,
                        .emitted = 0};
      // A last step back against the fling is swallowed by the glide's first stretch, so
      // the content does not jerk back and forth.
      if (against(release, direction) && std::abs(release) < curve.distance(speed, duration)) {
        delta = 0;
        momentum.emitted = std::abs(release);
      }
      r.momentum = momentum;
    }
  }
  out.push_back(scroll_along(r.down_position, r.vertical, delta, TouchPhase::Ended));
}

void on_up(GestureRecognizer& r, const TouchInput& touch, Instant now, std::vector<GestureOutput>& out) {
  switch (r.mode) {
    case GestureMode::Possible: {
      // A long press that fired is its own answer, not a tap as well.
      if (r.long_press_fired) break;
      uint64_t count = 1;
      if (r.last_tap && now.saturating_duration_since(r.last_tap->at) <= r.config.multi_tap_interval &&
          std::hypot(touch.position.x.value - r.last_tap->position.x.value,
                     touch.position.y.value - r.last_tap->position.y.value) <= r.config.multi_tap_slop) {
        count = r.last_tap->count + 1;
      }
      r.last_tap = GestureRecognizer::Tap{now, touch.position, count};
      out.push_back(TapOutput{MouseUpEvent{MouseButton::Left, touch.position, {}, count},
                              MouseDownEvent{MouseButton::Left, touch.position, {}, count}});
      break;
    }
    case GestureMode::Scrolling:
      release_scroll(r, touch, now, out);
      break;
    case GestureMode::Caught:
      out.push_back(still_scroll(r.down_position, TouchPhase::Ended));
      break;
    case GestureMode::PressDrag:
      out.push_back(TouchDragEvent{touch.position, r.down_position, GesturePhase::Ended});
      break;
    case GestureMode::LongPressDrag:
      out.push_back(LongPressEvent{touch.position, 2, r.down_position});
      break;
    case GestureMode::Idle:
      break;
  }
}

void on_cancel(GestureRecognizer& r, const TouchInput& touch, std::vector<GestureOutput>& out) {
  switch (r.mode) {
    case GestureMode::Scrolling:
    case GestureMode::Caught:
      out.push_back(still_scroll(r.down_position, TouchPhase::Cancelled));
      break;
    case GestureMode::PressDrag:
      out.push_back(TouchDragEvent{touch.position, r.down_position, GesturePhase::Cancelled});
      break;
    case GestureMode::LongPressDrag:
      out.push_back(LongPressEvent{touch.position, 3, r.down_position});
      break;
    case GestureMode::Possible:
    case GestureMode::Idle:
      break;
  }
}

}  // namespace

Duration MomentumCurve::duration(double speed) const {
  if (kind == Kind::Spline) return from_millis(spline_glide(*this, speed).seconds * 1000);
  if (!(speed > 10)) return Duration{};
  // Until the speed has decayed to 10 logical pixels per second.
  return from_millis(std::log(10 / speed) / std::log(decay));
}

double MomentumCurve::distance(double speed, Duration elapsed) const {
  if (kind == Kind::Spline) {
    SplineGlide glide = spline_glide(*this, speed);
    if (!(glide.seconds > 0)) return 0;
    double progress = millis(elapsed) / 1000 / glide.seconds;
    if (progress >= 0.99999997) return glide.total;
    const std::array<double, 101>& positions = spline_positions();
    double hundredths = 100 * progress;
    size_t i = std::min<size_t>(static_cast<size_t>(std::floor(hundredths)), 99);
    double start = positions[i];
    return glide.total * (start + (positions[i + 1] - start) * (hundredths - double(i)));
  }
  double t = std::min(millis(elapsed), millis(duration(speed)));
  return speed / 1000 * (std::pow(decay, t) - 1) / std::log(decay);
}

TouchVelocity estimate_release_velocity(std::span<const TouchSample> samples) {
  if (samples.empty()) return {};
  const TouchSample& newest = samples.back();
  // The samples that tell of the release: ages (negative seconds) and places, newest first.
  std::vector<double> t;
  std::vector<double> xs;
  std::vector<double> ys;
  for (size_t i = samples.size(); i-- > 0;) {
    const TouchSample& s = samples[i];
    if (i + 1 < samples.size()) {
      if (millis(newest.at.saturating_duration_since(s.at)) > kVelocityWindowMs) break;
      if (millis(samples[i + 1].at.saturating_duration_since(s.at)) > kRestLimitMs) break;
    }
    t.push_back(-millis(newest.at.saturating_duration_since(s.at)) / 1000);
    xs.push_back(s.position.x.value);
    ys.push_back(s.position.y.value);
  }
  size_t n = t.size();
  double oldest_age = -t.back();
  auto slope = [&](const std::vector<double>& v) {
    return oldest_age > 2.22e-16 ? (v.front() - v.back()) / oldest_age : 0.0;
  };
  auto fitted = [&](const std::vector<double>& v) {
    double two_point = slope(v);
    if (n < 3) return two_point;
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0, sv = 0, stv = 0, st2v = 0;
    for (size_t i = 0; i < n; ++i) {
      double ti = t[i], t2 = ti * ti;
      s1 += ti;
      s2 += t2;
      s3 += t2 * ti;
      s4 += t2 * t2;
      sv += v[i];
      stv += ti * v[i];
      st2v += t2 * v[i];
    }
    double m0 = double(n);
    // Least squares for v(t) = a + b t + c t², the slope b by Cramer's rule.
    double det = m0 * (s2 * s4 - s3 * s3) - s1 * (s1 * s4 - s3 * s2) + s2 * (s1 * s3 - s2 * s2);
    if (!(std::abs(det) >= 1e-12)) return two_point;
    double det_b = m0 * (stv * s4 - s3 * st2v) - sv * (s1 * s4 - s3 * s2) + s2 * (s1 * st2v - stv * s2);
    double b = det_b / det;
    if (two_point == 0) return b;
    if ((b > 0) == (two_point > 0)) return std::abs(b) > std::abs(two_point) ? b : two_point;
    return two_point;
  };
  return {fitted(xs), fitted(ys)};
}

std::optional<ScrollWheelEvent> GestureRecognizer::momentum_tick(Instant now) {
  if (!momentum) return std::nullopt;
  Momentum& m = *momentum;
  Duration elapsed = now.saturating_duration_since(m.start);
  double d = config.momentum_curve.distance(m.speed, elapsed);
  auto step = static_cast<float>(std::max(d - m.emitted, 0.0));
  m.emitted = std::max(m.emitted, d);
  bool ends = elapsed >= m.duration;
  ScrollWheelEvent scroll{m.position,
                          ScrollPixels{m.direction_x * step, m.direction_y * step},
                          {},
                          ends ? TouchPhase::Ended : TouchPhase::Moved};
  if (ends) momentum.reset();
  return scroll;
}

std::vector<GestureOutput> recognize_gestures(GestureRecognizer& recognizer, const TouchInput& touch, Instant now) {
  std::vector<GestureOutput> out;
  if (touch.phase == 0) {
    on_down(recognizer, touch, now, out);
    return out;
  }
  if (recognizer.mode == GestureMode::Idle || touch.pointer_id != recognizer.pointer_id) return out;
  switch (touch.phase) {
    case 1:
      on_move(recognizer, touch, now, out);
      return out;
    case 2:
      on_up(recognizer, touch, now, out);
      break;
    default:
      on_cancel(recognizer, touch, out);
      break;
  }
  recognizer.mode = GestureMode::Idle;
  recognizer.samples.clear();
  return out;
}

void claim_touch_for_drag(GestureRecognizer& recognizer) { recognizer.mode = GestureMode::PressDrag; }

void claim_touch_for_long_press(GestureRecognizer& recognizer) { recognizer.mode = GestureMode::LongPressDrag; }

}  // namespace brix
