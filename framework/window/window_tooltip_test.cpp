/*
 * Drives a tooltip through its life in a test window: the pointer comes to rest over a box, the
 * fake clock runs up to the delay, the tooltip appears, and a move away hides it. Each stage
 * borrows the App, draws and checks, then releases it before the clock advances and the pending
 * tasks run.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "framework/elements/div/div.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using testing::TestApp;

// The solid fill makes each box paint one quad, which lets the test count boxes in the scene.
Div sized(float width, float height) {
  Div d = div();
  d.style().size = {Length::pixels(width), Length::pixels(height)};
  Background fill;
  fill.solid = Hsla{0, 0, 0.5f, 1};
  d.style().background = fill;
  return d;
}

struct Tip {
  Div render(Window&, Context<Tip>&) { return sized(40, 16); }
};

// A 100 × 100 box whose tooltip is a 40 × 16 view.
struct Tipped {
  Div render(Window&, Context<Tipped>&) {
    return sized(100, 100).id("tipped").tooltip([](ElementWindow&, App& app) -> std::optional<AnyView> {
      return AnyView::of(app.new_entity<Tip>([](Context<Tip>&) { return Tip{}; }));
    });
  }
};

TEST(WindowTooltipTest, ARestingPointerShowsTheTooltipBesideItAfterTheDelayAndLeavingHidesIt) {
  TestApp test;
  WindowId id;
  // The borrow lasts for one call only. A failed ASSERT_TRUE in here leaves just this lambda, not
  // the whole test.
  auto in_window = [&](auto f) {
    AppMut app = test.borrow();
    ASSERT_TRUE(app->update_window(id, [&](AnyView, Window& window, App& app) { f(window, app); }));
  };
  {
    AppMut app = test.borrow();
    base::Result<AnyWindowHandle> opened = app->open_window<Tipped>(
        {}, [](Window&, App& app) { return app.new_entity<Tipped>([](Context<Tipped>&) { return Tipped{}; }); });
    ASSERT_TRUE(opened);
    id = opened->id;
  }
  in_window([](Window& window, App& app) {
    // Draw before moving the pointer, so that the box is in a rendered frame for the move to hit.
    window.draw(app).clear(app.element_arena());
    window.dispatch_input(MouseMoveEvent{{Pixels(10), Pixels(10)}, std::nullopt, {}}, app);
  });
  // The delayed show updates the window itself, so nothing holds the App meanwhile.
  test.platform->dispatcher()->advance_clock(Duration(std::chrono::milliseconds(499)));
  test.run_until_parked();
  in_window([](Window& window, App& app) {
    window.draw(app).clear(app.element_arena());
    EXPECT_FALSE(window.shown_tooltip());
  });
  // 499 + 1 makes 500 ms, the first moment the tooltip is due.
  test.platform->dispatcher()->advance_clock(Duration(std::chrono::milliseconds(1)));
  test.run_until_parked();
  in_window([](Window& window, App& app) {
    window.draw(app).clear(app.element_arena());
    ASSERT_TRUE(window.shown_tooltip());
    // The pointer rests at (10, 10) and the tooltip starts one pixel further along both axes; its
    // size is the 40 × 16 its view asks for.
    EXPECT_EQ(window.shown_tooltip()->bounds,
              (Bounds<Pixels>{{Pixels(11), Pixels(11)}, {Pixels(40), Pixels(16)}}));
    EXPECT_EQ(window.rendered_frame().scene.quads.size(), 2u) << "the box and its tooltip";
    // (150, 150) lies outside both the 100 × 100 box and the tooltip, which ends at (51, 27).
    window.dispatch_input(MouseMoveEvent{{Pixels(150), Pixels(150)}, std::nullopt, {}}, app);
    window.draw(app).clear(app.element_arena());
    EXPECT_FALSE(window.shown_tooltip());
    EXPECT_EQ(window.rendered_frame().scene.quads.size(), 1u);
  });
}

}  // namespace
}  // namespace brix
