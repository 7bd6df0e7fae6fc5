/*
 * Drives the recogniser with scripted touches and checks the events, mode and momentum that come
 * out of it. Fingers pairs one recogniser with a clock that stands still until wait moves it, so a
 * test decides how much time lies between contacts. The recogniser keeps its state from touch to
 * touch, which makes the order of the calls matter: down, moves, then lift or cancel, and frame
 * ticks once a fling runs. The last two tests call the velocity estimate and the glide curves
 * directly.
 */
#include "framework/window/gesture_recognizer.h"

#include <chrono>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace brix {
namespace {

using namespace std::chrono_literals;

Point<Pixels> at(float x, float y) { return {Pixels(x), Pixels(y)}; }

// A recogniser driven on a clock of the test's own.
struct Fingers {
  GestureRecognizer recognizer;
  // Touches with no wait between them carry the same instant, so a down and a lift in a row take
  // no time at all.
  Instant now = Instant{}.checked_add(Duration{100, 0});

  std::vector<GestureOutput> touch(uint8_t phase, float x, float y, uint64_t id = 1,
                                   std::optional<Point<Pixels>> adjusted = std::nullopt) {
    return recognize_gestures(recognizer, TouchInput{phase, id, at(x, y), adjusted}, now);
  }
  void wait(std::chrono::nanoseconds span) { now = now.checked_add(Duration{span}); }
};

// std::get throws when the output holds another alternative, so a wrong kind of gesture fails the
// test here. The result refers into `output`, which has to outlive it.
const ScrollWheelEvent& scroll_of(const GestureOutput& output) { return std::get<ScrollWheelEvent>(output); }
float dy_of(const GestureOutput& output) { return std::get<ScrollPixels>(scroll_of(output).delta).y; }
float dx_of(const GestureOutput& output) { return std::get<ScrollPixels>(scroll_of(output).delta).x; }

TEST(GestureRecognizerTest, ALiftAfterEightPixelsTapsAndBeyondItScrolls) {
  struct Case {
    float moved;
    bool scrolls;
  };
  // The first case lands exactly on the default scroll_slop of 8, which is still a tap because the
  // limit is strict; 8.01 is past it.
  for (const Case& c : {Case{8.0f, false}, Case{8.01f, true}}) {
    Fingers f;
    f.touch(0, 50, 50);
    std::vector<GestureOutput> moved = f.touch(1, 50, 50 + c.moved);
    EXPECT_EQ(moved.size(), c.scrolls ? 1u : 0u) << c.moved;
    std::vector<GestureOutput> lifted = f.touch(2, 50, 50 + c.moved);
    // Either way the lift answers with one output: the tap, or the event that ends the scroll.
    ASSERT_EQ(lifted.size(), 1u);
    EXPECT_EQ(std::holds_alternative<TapOutput>(lifted[0]), !c.scrolls) << c.moved;
  }
}

TEST(GestureRecognizerTest, TapsSoonAndNearEnoughRepeat) {
  struct Case {
    std::chrono::milliseconds between;
    float apart;
    uint64_t second_count;
  };
  // Each case probes one limit. 399 ms and 16 pixels pass together, since 16 is still within
  // multi_tap_slop; 401 ms fails on time alone, at no distance; 16.5 pixels fails on distance
  // alone, well in time. A tap that does not repeat counts from 1 again.
  for (const Case& c : {Case{399ms, 16, 2}, Case{401ms, 0, 1}, Case{100ms, 16.5f, 1}}) {
    Fingers f;
    f.touch(0, 50, 50);
    std::vector<GestureOutput> first = f.touch(2, 50, 50);
    f.wait(c.between);
    f.touch(0, 50 + c.apart, 50);
    std::vector<GestureOutput> second = f.touch(2, 50 + c.apart, 50);
    EXPECT_EQ(std::get<TapOutput>(first[0]).down.click_count, 1u);
    EXPECT_EQ(std::get<TapOutput>(second[0]).down.click_count, c.second_count) << c.between.count();
    EXPECT_EQ(std::get<TapOutput>(second[0]).up.click_count, c.second_count);
  }
}

TEST(GestureRecognizerTest, AScrollLocksItsAxisAndReportsWhereTheFingerCameDown) {
  Fingers f;
  f.touch(0, 50, 50);
  f.wait(10ms);
  // The finger moved 3 across and 12 down, so the vertical axis wins. The first scroll carries all
  // 12 pixels from the down position, with the slop not taken off.
  std::vector<GestureOutput> started = f.touch(1, 53, 62);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(scroll_of(started[0]).touch_phase, TouchPhase::Started);
  EXPECT_EQ(dy_of(started[0]), 12);
  EXPECT_EQ(dx_of(started[0]), 0) << "the sideways wobble is dropped";
  f.wait(10ms);
  // Measured from the last scroll, not from the start: 70 - 62 = 8. The 6 pixels to the left are
  // lost to the locked axis.
  std::vector<GestureOutput> moved = f.touch(1, 47, 70);
  EXPECT_EQ(dy_of(moved[0]), 8);
  EXPECT_EQ(dx_of(moved[0]), 0);
  EXPECT_EQ(scroll_of(moved[0]).position, at(50, 50));
  // A rest far over 40 ms cuts the earlier samples off from the lift, so no speed is left for a
  // fling.
  f.wait(200ms);
  // The lift moves one more pixel, and the ending event has to deliver it: 71 - 70 = 1.
  std::vector<GestureOutput> ended = f.touch(2, 47, 71);
  EXPECT_EQ(scroll_of(ended[0]).touch_phase, TouchPhase::Ended);
  EXPECT_EQ(dy_of(ended[0]), 1);
  EXPECT_FALSE(f.recognizer.momentum) << "the finger rested before it lifted";
}

TEST(GestureRecognizerTest, AnAdjustedPlaceThatPointsBackIsNotFollowed) {
  Fingers f;
  f.touch(0, 50, 50);
  // The scroll has now reached 65, although the finger itself is at 70; later deltas count from
  // 65.
  std::vector<GestureOutput> started = f.touch(1, 50, 70, 1, at(50, 65));
  EXPECT_EQ(dy_of(started[0]), 15) << "the adjusted place, ahead of the start";
  // 60 lies behind the 65 already reached, so the finger's 80 is taken: 80 - 65 = 15.
  std::vector<GestureOutput> moved = f.touch(1, 50, 80, 1, at(50, 60));
  EXPECT_EQ(dy_of(moved[0]), 15) << "the adjusted place lags: the finger's own";
  // 100 - 80 = 20, which leaves the scroll 10 pixels ahead of the finger.
  std::vector<GestureOutput> ahead = f.touch(1, 50, 90, 1, at(50, 100));
  EXPECT_EQ(dy_of(ahead[0]), 20) << "the adjusted place, ahead of the finger";
  // Both 95 and 98 are short of the 100 reached while the finger still goes down, so the event
  // carries zero instead of -5 or -2.
  std::vector<GestureOutput> still = f.touch(1, 50, 95, 1, at(50, 98));
  EXPECT_EQ(dy_of(still[0]), 0) << "neither goes the way the finger went: no step back";
}

// Moves the finger down by `step` pixels every `every`, `count` times, then lifts it.
std::vector<GestureOutput> flick(Fingers& f, float step, std::chrono::milliseconds every, int count,
                                 std::chrono::milliseconds rest = 0ms) {
  f.touch(0, 50, 50);
  for (int i = 1; i <= count; ++i) {
    f.wait(every);
    f.touch(1, 50, 50 + step * float(i));
  }
  f.wait(rest);
  // Lifting at the place of the last move adds no distance; only `rest` sets the lift apart from
  // it.
  return f.touch(2, 50, 50 + step * float(count));
}

TEST(GestureRecognizerTest, AFlingGlidesForItsDurationOneFrameAtATimeAndEnds) {
  Fingers f;
  flick(f, 30, 10ms, 5);
  ASSERT_TRUE(f.recognizer.momentum);
  double speed = f.recognizer.momentum->speed;
  EXPECT_NEAR(speed, 3000, 1) << "30 pixels each 10 ms";
  // The glide ends when the speed has decayed to 10 pixels per second. Solving 3000 * 0.998^ms =
  // 10 gives about 2849 ms.
  double expected_ms = std::log(10 / speed) / std::log(0.998);
  double glide_ms = std::chrono::duration<double, std::milli>(f.recognizer.momentum->duration.to_chrono()).count();
  EXPECT_NEAR(glide_ms, expected_ms, 0.01);
  std::vector<ScrollWheelEvent> steps;
  // The frame limit keeps a fling that never ends from hanging the test. Checking momentum before
  // each tick is what allows the tick's result to be dereferenced.
  for (int frame = 0; frame < 1000 && f.recognizer.momentum; ++frame) {
    f.wait(16ms);
    steps.push_back(*f.recognizer.momentum_tick(f.now));
  }
  // The end is only noticed on a frame, so the count may be off by up to one frame of 16 ms.
  EXPECT_NEAR(steps.size() * 16.0, expected_ms, 16) << "about 2.85 s";
  EXPECT_EQ(steps.back().touch_phase, TouchPhase::Ended);
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    EXPECT_EQ(steps[i].touch_phase, TouchPhase::Moved);
    EXPECT_EQ(steps[i].position, at(50, 50));
  }
  EXPECT_FALSE(f.recognizer.momentum_tick(f.now));
}

TEST(GestureRecognizerTest, ARestBeforeTheLiftOrASlowReleaseStartsNoFling) {
  Fingers rested;
  flick(rested, 30, 10ms, 5, 41ms);
  EXPECT_FALSE(rested.recognizer.momentum) << "41 ms at rest";
  Fingers slow;
  // Steps of 9 pixels pass the slop of 8, so this is a scroll that ends without momentum, not a
  // tap.
  flick(slow, 9, 200ms, 3);
  EXPECT_FALSE(slow.recognizer.momentum) << "45 pixels a second";
  Fingers fast;
  flick(fast, 200, 10ms, 5);
  ASSERT_TRUE(fast.recognizer.momentum);
  EXPECT_EQ(fast.recognizer.momentum->speed, 8000) << "20000 pixels a second are 8000";
}

TEST(GestureRecognizerTest, AFingerOnGlidingContentCatchesItAndMovesItWithoutSlop) {
  Fingers f;
  flick(f, 30, 10ms, 5);
  ASSERT_TRUE(f.recognizer.momentum);
  f.wait(100ms);
  // The old glide must be ended before the new finger's scroll starts, hence two outputs in this
  // order.
  std::vector<GestureOutput> caught = f.touch(0, 80, 120, 2);
  ASSERT_EQ(caught.size(), 2u);
  EXPECT_EQ(scroll_of(caught[0]).touch_phase, TouchPhase::Ended);
  EXPECT_EQ(scroll_of(caught[0]).position, at(50, 50)) << "where the glide's finger came down";
  EXPECT_EQ(scroll_of(caught[1]).touch_phase, TouchPhase::Started);
  EXPECT_FALSE(f.recognizer.momentum);
  std::vector<GestureOutput> moved = f.touch(1, 80, 118, 2);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(dy_of(moved[0]), -2) << "below the slop, and still a scroll";
  std::vector<GestureOutput> lifted = f.touch(2, 80, 118, 2);
  ASSERT_EQ(lifted.size(), 1u);
  EXPECT_EQ(scroll_of(lifted[0]).touch_phase, TouchPhase::Ended) << "no tap";
}

TEST(GestureRecognizerTest, ASecondFingerIsIgnoredOnceTheGestureIsDecided) {
  Fingers f;
  f.touch(0, 50, 50);
  f.touch(1, 50, 70);
  // Finger 2 goes on to move 30 pixels, which would be a scroll of its own if it were watched.
  EXPECT_TRUE(f.touch(0, 10, 10, 2).empty());
  EXPECT_TRUE(f.touch(1, 10, 40, 2).empty());
  EXPECT_EQ(f.recognizer.pointer_id, 1u);
  EXPECT_EQ(f.recognizer.mode, GestureMode::Scrolling);
  std::vector<GestureOutput> cancelled = f.touch(3, 50, 70);
  EXPECT_EQ(scroll_of(cancelled[0]).touch_phase, TouchPhase::Cancelled);
  EXPECT_EQ(f.recognizer.mode, GestureMode::Idle);
}

TEST(GestureRecognizerTest, ReleaseVelocityFitsRecentSamplesAndFallsBackToTwoPoints) {
  Instant start = Instant{}.checked_add(Duration{5, 0});
  auto sample = [&](std::chrono::milliseconds t, float y) {
    return TouchSample{start.checked_add(Duration{t}), at(0, y)};
  };
  // y = 1000 t + 5000 t²: the speed at the newest sample (t = 0.03 s) is 1300 per second.
  std::vector<TouchSample> curve;
  for (int ms = 0; ms <= 30; ms += 10) {
    double t = ms / 1000.0;
    curve.push_back(sample(std::chrono::milliseconds(ms), float(1000 * t + 5000 * t * t)));
  }
  // The fit must follow the curve: the last two samples alone, 22 and 34.5, would give 1250, and
  // the whole span 1150.
  EXPECT_NEAR(estimate_release_velocity(curve).y, 1300, 1);
  EXPECT_EQ(estimate_release_velocity(curve).x, 0);
  // Two samples: their slope.
  std::vector<TouchSample> two{sample(0ms, 0), sample(20ms, 10)};
  EXPECT_NEAR(estimate_release_velocity(two).y, 500, 1e-3);
  // A gap over 40 ms, or samples over 100 ms old, end what counts.
  std::vector<TouchSample> gap{sample(0ms, 500), sample(50ms, 0), sample(60ms, 10)};
  // The 50 ms gap drops the sample at 500; the other two give 10 pixels in 10 ms.
  EXPECT_NEAR(estimate_release_velocity(gap).y, 1000, 1e-3);
  std::vector<TouchSample> one{sample(0ms, 3)};
  EXPECT_EQ(estimate_release_velocity(one).y, 0);
}

TEST(MomentumCurveTest, TheSplineGlidesToItsTotalAndTheExponentialStopsAtTenPerSecond) {
  MomentumCurve spline = MomentumCurve::spline(160, 0.015);
  Duration duration = spline.duration(3000);
  ASSERT_GT(duration, Duration{});
  double total = spline.distance(3000, duration);
  EXPECT_GT(total, 0);
  double previous = 0;
  for (int step = 1; step <= 20; ++step) {
    // Step 20 multiplies and divides by the same number in whole ticks, so it asks for exactly
    // `duration` and must equal the total.
    double d = spline.distance(3000, Duration{duration.to_chrono() * step / 20});
    EXPECT_GE(d, previous) << step;
    previous = d;
  }
  EXPECT_DOUBLE_EQ(previous, total);
  EXPECT_EQ(spline.duration(0), Duration{});

  MomentumCurve exponential = MomentumCurve::exponential(0.998);
  // 10 pixels per second is already the stopping speed, so nothing is left to glide.
  EXPECT_EQ(exponential.duration(10), Duration{});
  Duration glide = exponential.duration(1000);
  double ms = std::chrono::duration<double, std::milli>(glide.to_chrono()).count();
  EXPECT_NEAR(ms, std::log(0.01) / std::log(0.998), 0.01);
  // The integral of the decaying speed, with 1000 pixels per second written as 1.0 per
  // millisecond; about 495 pixels.
  EXPECT_NEAR(exponential.distance(1000, glide), 1.0 * (std::pow(0.998, ms) - 1) / std::log(0.998), 1e-6);
  EXPECT_EQ(exponential.distance(1000, Duration{1000, 0}), exponential.distance(1000, glide)) << "clamped";
}

}  // namespace
}  // namespace brix
