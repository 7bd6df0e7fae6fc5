/*
 * Checks the thumb arithmetic on plain numbers, then the whole scroll area in a test window. The
 * Scrolling fixture renders the area and records the content's bounds at prepaint, so a test sends
 * input, draws, and reads the scroll position as the content's top edge. With 400 px of content in
 * a 100 px box, the reach is 300.
 */
#include "kit/scroll_area/scroll_area.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>

#include "kit/layout/flex.h"
#include "kit/testing/control_window.h"

namespace brix_kit {
namespace {

using testing::ControlWindow;

TEST(ScrollAreaTest, TheThumbSpansTheViewportsShareOfTheContent) {
  struct Case {
    float viewport, max_offset, offset;
    std::optional<ThumbSpan> span;
  };
  const Case cases[] = {
      {100, 0, 0, std::nullopt},            // the content fits
      {100, 100, 0, ThumbSpan{2, 48}},      // half the content shows: half the 96 px track
      {100, 100, -100, ThumbSpan{50, 48}},  // at the end
      {100, 100, -50, ThumbSpan{26, 48}},  {100, 10000, 0, ThumbSpan{2, 24}},  // never thinner than 24
  };
  for (const Case& c : cases) {
    std::optional<ThumbSpan> got = thumb_span(c.viewport, c.max_offset, c.offset);
    ASSERT_EQ(got.has_value(), c.span.has_value()) << c.max_offset;
    // The assertion above has shown both sides to be empty here, so there is nothing to compare.
    if (!got) continue;
    EXPECT_NEAR(got->start, c.span->start, 0.01) << c.offset;
    EXPECT_NEAR(got->length, c.span->length, 0.01) << c.offset;
  }
  // A viewport and reach of 100 leave 96 - 48 = 48 px free, so 24 px is half of the reach.
  EXPECT_FLOAT_EQ(dragged_offset(100, 100, 0, 24), -50) << "a drag by half the free track";
  EXPECT_FLOAT_EQ(dragged_offset(100, 100, 0, 500), -100) << "no further than the end";
}

// A 200 x 100 scroll area over 400 px of content, inside a box that hears the wheel too.
struct Scrolling {
  brix::ElementId id{"feeds-page-scroll"};
  std::optional<brix::Bounds<brix::Pixels>> content;
  int outer_wheels = 0;
  // Declared last, so that the id and content its callback uses are built before the window and
  // outlive it.
  ControlWindow window{[this](brix::Window& window, brix::App& app) {
    brix::Div tall = brix::div();
    tall.style().size = {brix::Length::pixels(200), brix::Length::pixels(400)};
    brix::Div column =
        v_flex()
            .child(brix::AnyElement(std::move(tall)))
            .on_children_prepainted([this](std::span<const brix::Bounds<brix::Pixels>> children, brix::ElementWindow&,
                                           brix::App&) { content = children.front(); });
    brix::Div area = ScrollArea(id, brix::AnyElement(std::move(column))).render(window, app);
    // Replaces the full-parent size that render set.
    area.style().size = {brix::Length::pixels(200), brix::Length::pixels(100)};
    brix::Div outer =
        brix::div().on_mouse<brix::ScrollWheelEvent>([this](const brix::ScrollWheelEvent&, brix::DispatchPhase phase,
                                                            const brix::Hitbox&, brix::ElementWindow&, brix::App&) {
          // Counting one phase alone counts an event once.
          if (phase == brix::DispatchPhase::Bubble) ++outer_wheels;
        });
    return brix::AnyElement(std::move(outer).child(brix::AnyElement(std::move(area))));
  }};

  void wheel(float dy) {
    window.input(brix::ScrollWheelEvent{
        {brix::Pixels(50), brix::Pixels(50)}, brix::ScrollPixels{0, dy}, {}, brix::TouchPhase::Moved});
    window.draw();
  }
  // Needs a frame drawn first, since content is empty until the column's children are prepainted.
  float top() const { return content->origin.y.value; }
};

TEST(ScrollAreaTest, TheWheelScrollsWithinTheContentAndStillReachesTheListenersAround) {
  Scrolling s;
  s.window.move(50, 50);
  EXPECT_EQ(s.top(), 0);
  s.wheel(-120);
  EXPECT_EQ(s.top(), -120);
  // -120 - 1000 would be -1120; the reach stops it at -300.
  s.wheel(-1000);
  EXPECT_EQ(s.top(), -300) << "no further than the content reaches";
  EXPECT_EQ(s.outer_wheels, 2);
}

TEST(ScrollAreaTest, DraggingTheThumbScrolls) {
  Scrolling s;
  // The thumb: 2 px from the top of the bar at the right edge, a quarter of the 96 px track.
  s.window.press(195, 10);
  // The thumb covers 2 to 26 px, so the press at 10 grabs it. Moving to 46 is 36 of the 72 free
  // px. The left button must be reported as held, or the move would end the drag.
  s.window.input(brix::MouseMoveEvent{{brix::Pixels(195), brix::Pixels(46)}, brix::MouseButton::Left, {}});
  s.window.release(195, 46);
  s.window.draw();
  EXPECT_EQ(s.top(), -150) << "half the free track, half the reach";
}

TEST(ScrollAreaTest, AnotherIdHasAPositionOfItsOwn) {
  Scrolling s;
  s.window.move(50, 50);
  s.wheel(-100);
  // The render callback reads the id at each draw, so the next one looks up a different state.
  s.id = brix::ElementId("profile-page-scroll");
  s.window.draw();
  s.window.draw();
  EXPECT_EQ(s.top(), 0);
}

}  // namespace
}  // namespace brix_kit
