#include "framework/elements/div/wheel_scroll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/testing/element_test_fixture.h"

namespace brix {
namespace {

Instant at_ms(uint64_t ms) { return Instant{ms / 1000, static_cast<uint32_t>(ms % 1000 * 1'000'000)}; }

TEST(ScrollAxisLockTest, AGestureKeepsItsAxisUntilItClearlyTurns) {
  struct Step {
    ScrollPixels in;
    TouchPhase phase;
    uint64_t ms;
    ScrollPixels out;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  constexpr TouchPhase kStarted = TouchPhase::Started;
  constexpr TouchPhase kMoved = TouchPhase::Moved;
  for (const Case& c : std::vector<Case>{
           {"locks the larger axis, keeps it, releases it on a clear turn",
            {{{1, 5}, kStarted, 0, {0, 5}},
             {{7, 4}, kMoved, 10, {0, 4}},
             {{8, 4}, kMoved, 20, {8, 4}},
             {{1, 5}, kMoved, 30, {1, 5}}}},
           {"small deltas stay locked", {{{1, 5}, kStarted, 0, {0, 5}}, {{5, 3}, kMoved, 27, {0, 3}}}},
           {"28 ms apart decides afresh", {{{1, 5}, kStarted, 0, {0, 5}}, {{5, 3}, kMoved, 28, {5, 0}}}},
           {"equal magnitudes lock vertical", {{{4, -4}, kStarted, 0, {0, -4}}}},
           {"locked horizontal drops the vertical share", {{{6, 1}, kStarted, 0, {6, 0}}, {{6, 4}, kMoved, 5, {6, 0}}}},
           {"an end passes and resets",
            {{{6, 1}, kStarted, 0, {6, 0}}, {{1, 6}, TouchPhase::Ended, 5, {1, 6}}, {{1, 6}, kMoved, 6, {0, 6}}}},
       }) {
    ScrollAxisLock lock;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      ScrollPixels delta = step.in;
      lock.apply(delta, step.phase, at_ms(step.ms));
      EXPECT_EQ(delta, step.out) << c.name << ", step " << i;
    }
  }
}

TEST(CanScrollTest, OnlyAShareThatMovesTheClampedOffsetCounts) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float y;
    float dy;
    float dx;
    bool expected;
  };
  Size<Pixels> max{Pixels(0), Pixels(100)};
  for (const Case& c : std::vector<Case>{
           {"down from the top", 0, -10, 0, true},
           {"up at the top", 0, 10, 0, false},
           {"down at the end", -100, -10, 0, false},
           {"no share", -50, 0, 0, false},
           {"a horizontal share without horizontal range", -50, 0, 10, false},
           {"a NaN share", 0, kNaN, 0, true},
       }) {
    EXPECT_EQ(can_scroll({Pixels(0), Pixels(c.y)}, c.dx, c.dy, max), c.expected) << c.name;
  }
}

TEST(ScrollHandleTest, SettingTheSameOffsetChangesNothing) {
  ScrollHandle handle;
  handle.set_offset({Pixels(0), Pixels(0)});
  EXPECT_EQ(handle.state().borrow()->version->version, 0u);
  handle.set_offset({Pixels(0), Pixels(-20)});
  EXPECT_EQ(handle.state().borrow()->version->version, 1u);
  EXPECT_EQ(handle.offset().y.value, -20);
  handle.scroll_to_item(3);
  EXPECT_EQ(handle.state().borrow()->version->version, 2u);
  EXPECT_FALSE(handle.bounds_for_item(3));
}

class WheelScrollTest : public testing::ElementTestFixture {
 protected:
  // A 100 × 100 scroller over 300 × 300 of content, drawn at the origin.
  Div scroller(const char* id, Point<Overflow> overflow) {
    Div d = div().id(id);
    d.style().size = {Length::pixels(100), Length::pixels(100)};
    d.style().overflow = {overflow.x, overflow.y};
    Div content = div();
    content.style().size = {Length::pixels(300), Length::pixels(300)};
    content.style().flex_shrink = 0;
    return std::move(d).child(AnyElement(std::move(content)));
  }
  void wheel(ScrollDelta delta) {
    window.dispatch(ScrollWheelEvent{{Pixels(50), Pixels(50)}, delta, {}, TouchPhase::Moved}, app);
  }
};

TEST_F(WheelScrollTest, TheSharesFollowTheScrollingAxesAndTheStyle) {
  constexpr Overflow kScroll = Overflow::Scroll;
  constexpr Overflow kHidden = Overflow::Hidden;
  struct Case {
    const char* name;
    Point<Overflow> overflow;
    bool restrict_to_axis;
    ScrollDelta delta;
    Point<float> expected;
  };
  for (const Case& c : std::vector<Case>{
           {"a sideways swipe turns a vertical scroller", {kHidden, kScroll}, false, ScrollPixels{-10, 0}, {0, -10}},
           {"unless restricted to its axis", {kHidden, kScroll}, true, ScrollPixels{-10, 0}, {0, 0}},
           {"a plain wheel turns a horizontal scroller", {kScroll, kHidden}, false, ScrollPixels{0, -10}, {-10, 0}},
           {"equal shares keep the vertical one", {kScroll, kScroll}, false, ScrollPixels{-3, -3}, {0, -3}},
           {"the larger share wins", {kScroll, kScroll}, false, ScrollPixels{-4, -3}, {-4, 0}},
           {"lines go by the line height", {kHidden, kScroll}, false, ScrollLines{0, -2}, {0, -40}},
           {"up at the top moves nothing", {kHidden, kScroll}, false, ScrollPixels{0, 10}, {0, 0}},
       }) {
    Div d = scroller("scroller", c.overflow);
    d.style().restrict_scroll_to_axis = c.restrict_to_axis;
    Interactivity& it = d.interactivity();
    draw(AnyElement(std::move(d)));
    std::shared_ptr<ScrollOffsetCell> offset = it.scroll_offset;
    window.scroll_changes = {};
    wheel(c.delta);
    EXPECT_EQ(offset->borrow()->x.value, c.expected.x) << c.name;
    EXPECT_EQ(offset->borrow()->y.value, c.expected.y) << c.name;
    bool moved = c.expected.x != 0 || c.expected.y != 0;
    EXPECT_EQ(window.scroll_changes.view_scroll_counters.size(), moved ? 1u : 0u) << c.name;
    window.rendered_states.clear();  // the next case starts at the top
  }
}

TEST_F(WheelScrollTest, NestedScrollersBothTakeTheDeltaAndAScrollerAtItsEndLeavesIt) {
  Div inner = scroller("inner", {Overflow::Hidden, Overflow::Scroll});
  Interactivity& inner_it = inner.interactivity();
  Div outer_box = div().id("outer");
  outer_box.style().size = {Length::pixels(200), Length::pixels(200)};
  outer_box.style().overflow.y = Overflow::Scroll;
  outer_box.style().flex_direction = FlexDirection::Column;
  Div below = div();
  below.style().size = {Length::pixels(200), Length::pixels(400)};
  below.style().flex_shrink = 0;
  inner.style().flex_shrink = 0;
  Div outer = std::move(outer_box).child(AnyElement(std::move(inner))).child(AnyElement(std::move(below)));
  Interactivity& outer_it = outer.interactivity();
  draw(AnyElement(std::move(outer)));
  wheel(ScrollPixels{0, -10});
  EXPECT_EQ(inner_it.scroll_offset->borrow()->y.value, -10);
  EXPECT_EQ(outer_it.scroll_offset->borrow()->y.value, -10);
  // Inner back at its top: an upward wheel leaves it and moves the outer one.
  *inner_it.scroll_offset->borrow_mut() = {};
  wheel(ScrollPixels{0, 4});
  EXPECT_EQ(inner_it.scroll_offset->borrow()->y.value, 0);
  EXPECT_EQ(outer_it.scroll_offset->borrow()->y.value, -6);
}

}  // namespace
}  // namespace brix
