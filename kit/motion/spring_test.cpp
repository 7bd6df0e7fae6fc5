/*
 * Drives springs in a test window whose clock moves only when a test advances it. The fixture's
 * view reads the spring on each render and records the value shown and whether another frame was
 * asked for. Tests change the target or the settings between draws, then look at those records.
 */
#include "kit/motion/spring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/window/window.h"
#include "kit/testing/control_window.h"

namespace brix_kit {
namespace {

using namespace std::chrono_literals;
using testing::ControlWindow;

// A window whose view draws a box while reading the spring "x" toward `target`.
struct SpringWindow {
  explicit SpringWindow(float start = 0) : target(start) {}
  float target;
  // No test aims at -1, so a view that was never rendered cannot pass for a right value.
  float shown = -1;
  SpringSettings settings = SpringSettings::of(std::chrono::milliseconds(260), 0.86f, 0.1f);
  bool moving = false;
  // Must stay the last member: the window renders while it is being constructed, and the callback
  // then reads and writes the members above, which have to be initialised by that time.
  ControlWindow window{[this](brix::Window& window, brix::App& app) {
    shown = spring(window, app, "x", target, settings);
    moving = window.has_next_frame_callbacks();
    return brix::AnyElement(brix::div());
  }};

  // Frames 16 ms apart until the spring rests or the count runs out; answers the values.
  std::vector<float> frames(int count) {
    std::vector<float> values;
    // The first frame runs whatever `moving` says, because it still holds the answer of the draw
    // before the target changed.
    for (int i = 0; i < count && (values.empty() || moving); ++i) {
      window.advance(16ms);
      window.frame();
      values.push_back(shown);
    }
    return values;
  }
};

TEST(SpringTest, AKeyNeverSeenStartsAtItsTarget) {
  SpringWindow s(40);
  EXPECT_EQ(s.shown, 40);
  s.window.frame();
  EXPECT_EQ(s.shown, 40);
  EXPECT_FALSE(s.moving);
}

TEST(SpringTest, AChangedTargetIsApproachedAndSettlesExactlyOnIt) {
  SpringWindow s;
  s.target = 0;
  s.window.draw();
  s.target = 100;
  std::vector<float> values = s.frames(200);
  ASSERT_GT(values.size(), 3u) << "it moves over several frames";
  EXPECT_GT(values.front(), 0);
  EXPECT_LT(values.front(), 100);
  EXPECT_EQ(values.back(), 100) << "it rests on the target";
  EXPECT_FALSE(s.moving) << "no more frames once it rests";
  // 60 frames of 16 ms are 960 ms, so fewer than 60 means less than a second.
  EXPECT_LT(values.size(), 60u) << "a 260 ms spring settles within a second";
}

TEST(SpringTest, ReducedMotionAndADisabledSpringJumpToTheTarget) {
  for (int kind = 0; kind < 3; ++kind) {
    SpringWindow s;
    // The key has to be seen at 0 first; a new key starts on its target and would show 100 without
    // any jump. The three kinds are reduced motion, a disabled spring and a period of zero.
    s.window.draw();
    if (kind == 0) s.window.test.borrow()->set_reduce_motion(true);
    if (kind == 1) s.settings.enabled = false;
    if (kind == 2) s.settings.period_seconds = 0;
    s.target = 100;
    s.window.draw();
    EXPECT_EQ(s.shown, 100) << kind;
    EXPECT_FALSE(s.moving) << kind;
  }
}

TEST(SpringTest, TheSameClockGivesTheSameValues) {
  SpringWindow a;
  SpringWindow b;
  for (SpringWindow* s : {&a, &b}) {
    s->window.draw();
    s->target = 1;
    // Settings are read afresh at each render, so these apply from the next frame. The smaller
    // epsilon suits a path only 1 unit long.
    s->settings = SpringSettings::of(std::chrono::milliseconds(180), 0.88f, 0.001f);
  }
  // Ten steps of 16 ms in two separate windows must agree exactly, without a tolerance.
  EXPECT_EQ(a.frames(10), b.frames(10));
}

}  // namespace
}  // namespace brix_kit
