#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/testing/element_test_fixture.h"

namespace brix {
namespace {

using std::chrono::milliseconds;

constexpr Point<Pixels> kOnElement{Pixels(10), Pixels(10)};
constexpr Point<Pixels> kAway{Pixels(190), Pixels(190)};

struct TooltipOptions {
  bool with_id = true;
  bool hoverable = false;
  std::optional<Duration> delay{};
};

class TooltipTest : public testing::ElementTestFixture {
 protected:
  int builds = 0;

  // Draws a 100 × 100 element with a tooltip, and lets the window pick the tooltip it shows.
  void frame(TooltipOptions options = {}) {
    Div d = div();
    d.style().size = {Length::pixels(100), Length::pixels(100)};
    TooltipBuilder build = [this](ElementWindow&, App&) -> std::optional<AnyView> {
      ++builds;
      return AnyView(AnyEntity(view));
    };
    if (options.hoverable) {
      std::move(d).hoverable_tooltip(std::move(build));
    } else {
      std::move(d).tooltip(std::move(build));
    }
    if (options.delay) std::move(d).tooltip_delay(*options.delay);
    if (options.with_id) std::move(d).id("tipped");
    draw(AnyElement(std::move(d)));
    window.show_tooltip(app);
  }
  void move(Point<Pixels> at) { window.dispatch(MouseMoveEvent{at, std::nullopt, {}}, app); }
  void press(Point<Pixels> at) { window.dispatch(MouseDownEvent{MouseButton::Left, at, {}, 1}, app); }
  void wait(Duration by) {
    test.platform->dispatcher()->advance_clock(by);
    test.run_until_parked();
  }
  bool shown() const { return window.shown_tooltip.has_value(); }
};

TEST_F(TooltipTest, ShowsAfterThePointerRestsForTheDelayWithoutRestartingOnFurtherMoves) {
  struct Case {
    const char* name;
    std::optional<Duration> delay;
    Duration wait_before;
    Duration wait_after;
  };
  for (const Case& c : std::vector<Case>{
           {"default delay", std::nullopt, milliseconds(499), milliseconds(1)},
           {"200 ms delay", Duration(milliseconds(200)), milliseconds(199), milliseconds(1)},
       }) {
    builds = 0;
    frame({.delay = c.delay});
    move(kOnElement);
    wait(Duration(milliseconds(100)));
    move({Pixels(20), Pixels(20)});  // a further move does not restart the delay
    wait(Duration(c.wait_before.to_chrono() - milliseconds(100)));
    frame({.delay = c.delay});
    EXPECT_FALSE(shown()) << c.name;
    EXPECT_EQ(builds, 0) << c.name;
    wait(c.wait_after);
    EXPECT_EQ(builds, 1) << c.name;
    frame({.delay = c.delay});
    ASSERT_TRUE(shown()) << c.name;
    EXPECT_EQ(window.shown_tooltip->bounds.origin, (Point<Pixels>{Pixels(21), Pixels(21)})) << c.name;
    // Leaving hides a tooltip that is not hoverable at the next frame.
    move(kAway);
    frame({.delay = c.delay});
    EXPECT_FALSE(shown()) << c.name;
    frame({.delay = c.delay});
    EXPECT_FALSE(shown()) << c.name;
  }
}

TEST_F(TooltipTest, LeavingBeforeTheDelayShowsNothingAndLeavesNoState) {
  frame();
  move(kOnElement);
  wait(Duration(milliseconds(300)));
  move(kAway);
  wait(Duration(milliseconds(1000)));
  frame();
  EXPECT_FALSE(shown());
  EXPECT_EQ(builds, 0);
  EXPECT_TRUE(window.tooltip_requests.empty());
}

TEST_F(TooltipTest, APressHidesAPlainTooltipButKeepsAHoverableOne) {
  for (bool hoverable : {false, true}) {
    frame({.hoverable = hoverable});
    move(kOnElement);
    wait(Duration(milliseconds(500)));
    frame({.hoverable = hoverable});
    ASSERT_TRUE(shown()) << hoverable;
    press(kOnElement);
    frame({.hoverable = hoverable});
    EXPECT_EQ(shown(), hoverable) << hoverable;
    window.dispatch(MouseUpEvent{MouseButton::Left, kOnElement, {}, 1}, app);
    move(kAway);
    wait(Duration(milliseconds(600)));
    frame({.hoverable = hoverable});
  }
}

TEST_F(TooltipTest, AHoverableTooltipStaysWhileThePointerCrossesOntoItAndHidesHalfASecondAwayFromBoth) {
  frame({.hoverable = true});
  move({Pixels(95), Pixels(95)});  // near the corner, so the tooltip reaches past the element
  wait(Duration(milliseconds(500)));
  frame({.hoverable = true});
  ASSERT_TRUE(shown());
  Bounds<Pixels> tip = window.shown_tooltip->bounds;
  // Off the element and onto the tooltip: it waits to hide, then comes back visible.
  move({tip.origin.x + Pixels(30), tip.origin.y + Pixels(10)});
  ASSERT_FALSE(window.is_hitbox_hovered(0)) << "the tooltip lies beside the element";
  frame({.hoverable = true});
  EXPECT_TRUE(shown());
  wait(Duration(milliseconds(1000)));
  frame({.hoverable = true});
  EXPECT_TRUE(shown()) << "over the tooltip it stays";
  move(kAway);
  frame({.hoverable = true});
  EXPECT_TRUE(shown()) << "waiting to hide";
  wait(Duration(milliseconds(499)));
  frame({.hoverable = true});
  EXPECT_TRUE(shown());
  wait(Duration(milliseconds(1)));
  frame({.hoverable = true});
  EXPECT_FALSE(shown());
}

TEST_F(TooltipTest, ALongPressShowsTheTooltipAtOnceAndKeepsItUntilThePressEnds) {
  frame();
  window.dispatch(LongPressEvent{kAway, 0}, app);
  EXPECT_EQ(builds, 0) << "a long press elsewhere shows nothing";
  move(kOnElement);
  window.dispatch(LongPressEvent{kOnElement, 0}, app);
  EXPECT_EQ(builds, 1) << "shown without waiting for the delay";
  EXPECT_TRUE(window.prevented);
  EXPECT_FALSE(app.propagating());
  frame();
  ASSERT_TRUE(shown());
  move(kAway);
  frame();
  EXPECT_TRUE(shown()) << "kept while the press lasts, wherever the pointer is";
  window.dispatch(LongPressEvent{kAway, 1}, app);
  frame();
  EXPECT_TRUE(shown());
  window.dispatch(LongPressEvent{kAway, 2}, app);
  EXPECT_FALSE(app.propagating());
  frame();
  EXPECT_FALSE(shown()) << "lifting the finger hides it";
}

TEST_F(TooltipTest, TheKeyboardNeverKeepsATooltipByHover) {
  frame();
  move(kOnElement);
  wait(Duration(milliseconds(500)));
  window.keyboard = true;
  frame();
  EXPECT_FALSE(shown());
}

TEST_F(TooltipTest, AnElementWithoutIdNeverShowsATooltip) {
  frame({.with_id = false});
  move(kOnElement);
  wait(Duration(milliseconds(1000)));
  frame({.with_id = false});
  EXPECT_FALSE(shown());
  EXPECT_EQ(builds, 0);
}

TEST(TooltipPlacementTest, TooltipsGoBesideThePointerWhereTheyFit) {
  struct Case {
    const char* name;
    Point<Pixels> mouse;
    Point<Pixels> origin;
  };
  Size<Pixels> size{Pixels(50), Pixels(20)};
  Size<Pixels> viewport{Pixels(200), Pixels(100)};
  for (const Case& c : std::vector<Case>{
           {"right of and below", {Pixels(10), Pixels(10)}, {Pixels(11), Pixels(11)}},
           {"touching the far edges", {Pixels(149), Pixels(79)}, {Pixels(150), Pixels(80)}},
           {"left of and above", {Pixels(180), Pixels(90)}, {Pixels(129), Pixels(69)}},
       }) {
    EXPECT_EQ(place_tooltip(c.mouse, size, viewport), c.origin) << c.name;
  }
  // Fitting on neither side puts it at the edge.
  EXPECT_EQ(place_tooltip({Pixels(30), Pixels(15)}, {Pixels(190), Pixels(95)}, viewport), (Point<Pixels>{}));
}

}  // namespace
}  // namespace brix
