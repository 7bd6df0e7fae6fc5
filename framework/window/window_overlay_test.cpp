/*
 * Drives real windows through the drawing of what lies above the element tree: a tooltip that
 * waits for a resting pointer, and the view of a drag. Each test opens a window on a view built of
 * filled boxes, sends it mouse events, draws it, and then reads the rendered frame's quads and the
 * shown tooltip. The tooltip test borrows the App afresh for each step, because the delayed show
 * needs it between steps; the drag test waits on no clock and keeps one borrow throughout.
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

// The solid fill makes each box paint one quad, so the tests can count quads to tell whether
// anything lies above the box in the window.
Div overlay_box(float width, float height) {
  Div d = div();
  d.style().size = {Length::pixels(width), Length::pixels(height)};
  Background fill;
  fill.solid = Hsla{0, 0, 0.5f, 1};
  d.style().background = fill;
  return d;
}

// Shared by both tests as the small view on top: the tooltip in one, the dragged view in the
// other.
struct TipView {
  Div render(Window&, Context<TipView>&) { return overlay_box(40, 16); }
};

// A 100 × 100 box whose tooltip is a 40 × 16 view.
struct TippedView {
  Div render(Window&, Context<TippedView>&) {
    // The tooltip is built as a new entity when the callback runs, not when the box is rendered.
    return overlay_box(100, 100).id("tipped").tooltip([](ElementWindow&, App& app) -> std::optional<AnyView> {
      return AnyView::of(app.new_entity<TipView>([](Context<TipView>&) { return TipView{}; }));
    });
  }
};

TEST(WindowOverlayTest, ARestingPointerShowsTheTooltipBesideItAfterTheDelayAndLeavingHidesIt) {
  TestApp test;
  WindowId id;
  // The borrow ends with each call, which leaves the App free while the clock moves and the queued
  // tasks run.
  auto in_window = [&](auto f) {
    AppMut app = test.borrow();
    ASSERT_TRUE(app->update_window(id, [&](AnyView, Window& window, App& app) { f(window, app); }));
  };
  {
    AppMut app = test.borrow();
    base::Result<AnyWindowHandle> opened = app->open_window<TippedView>({}, [](Window&, App& app) {
      return app.new_entity<TippedView>([](Context<TippedView>&) { return TippedView{}; });
    });
    ASSERT_TRUE(opened);
    id = opened->id;
  }
  in_window([](Window& window, App& app) {
    // The box has to be drawn before the pointer moves, so that the move finds it in a rendered
    // frame.
    window.draw(app).clear(app.element_arena());
    window.dispatch_input(MouseMoveEvent{{Pixels(10), Pixels(10)}, std::nullopt, {}}, app);
  });
  // The delayed show updates the window itself, so nothing holds the App meanwhile.
  test.platform->dispatcher()->advance_clock(Duration(std::chrono::milliseconds(499)));
  test.run_until_parked();
  // One millisecond short of the 500 ms delay, even a fresh draw shows no tooltip.
  in_window([](Window& window, App& app) {
    window.draw(app).clear(app.element_arena());
    EXPECT_FALSE(window.shown_tooltip());
  });
  test.platform->dispatcher()->advance_clock(Duration(std::chrono::milliseconds(1)));
  test.run_until_parked();
  in_window([](Window& window, App& app) {
    window.draw(app).clear(app.element_arena());
    ASSERT_TRUE(window.shown_tooltip());
    // The tooltip starts one pixel right of and below the resting pointer: (10, 10) gives (11,
    // 11).
    EXPECT_EQ(window.shown_tooltip()->bounds, (Bounds<Pixels>{{Pixels(11), Pixels(11)}, {Pixels(40), Pixels(16)}}));
    EXPECT_EQ(window.rendered_frame().scene.quads.size(), 2u) << "the box and its tooltip";
    // A request moves on with its view: carried twice in one frame, the second is absent.
    PrepaintRange offers;
    offers.end.tooltip_requests = window.rendered_frame().tooltip_requests.size();
    ASSERT_EQ(offers.end.tooltip_requests, 1u);
    // Counted first, so that the checks below look only at the two entries the reuse adds,
    // whatever the next frame already holds.
    size_t before = window.next_frame().tooltip_requests.size();
    window.reuse_prepaint(offers);
    window.reuse_prepaint(offers);
    const std::vector<TooltipRequest>& carried = window.next_frame().tooltip_requests;
    ASSERT_EQ(carried.size(), before + 2);
    EXPECT_TRUE(carried[before].view);
    EXPECT_FALSE(carried[before + 1].view);
    // (150, 150) lies outside the 100 × 100 box, so the next draw drops the tooltip and leaves the
    // box's quad alone.
    window.dispatch_input(MouseMoveEvent{{Pixels(150), Pixels(150)}, std::nullopt, {}}, app);
    window.draw(app).clear(app.element_arena());
    EXPECT_FALSE(window.shown_tooltip());
    EXPECT_EQ(window.rendered_frame().scene.quads.size(), 1u);
  });
}

// A 100 × 100 box that drags a number, shown as a 40 × 16 view.
struct DragSourceView {
  Div render(Window&, Context<DragSourceView>&) {
    return overlay_box(100, 100).id("source").on_drag(5, [](const int&, Point<Pixels>, ElementWindow&, App& app) {
      return AnyView::of(app.new_entity<TipView>([](Context<TipView>&) { return TipView{}; }));
    });
  }
};

TEST(WindowOverlayTest, TheDraggedViewFollowsThePointerWhereItWasPickedUp) {
  TestApp test;
  AppMut app = test.borrow();
  base::Result<AnyWindowHandle> opened = app->open_window<DragSourceView>({}, [](Window&, App& app) {
    return app.new_entity<DragSourceView>([](Context<DragSourceView>&) { return DragSourceView{}; });
  });
  ASSERT_TRUE(opened);
  ASSERT_TRUE(app->update_window(opened->id, [&](AnyView, Window& window, App& app) {
    window.draw(app).clear(app.element_arena());
    window.dispatch_input(MouseDownEvent{MouseButton::Left, {Pixels(10), Pixels(10)}, {}, 1}, app);
    // The drag begins with this move, not with the press, and the pointer's place in the box at
    // this moment, (20, 15), becomes the offset the view is held by.
    window.dispatch_input(MouseMoveEvent{{Pixels(20), Pixels(15)}, MouseButton::Left, {}}, app);
    ASSERT_TRUE(app.active_drag());
    window.dispatch_input(MouseMoveEvent{{Pixels(150), Pixels(120)}, MouseButton::Left, {}}, app);
    window.draw(app).clear(app.element_arena());
    const std::vector<Quad>& quads = window.rendered_frame().scene.quads;
    ASSERT_EQ(quads.size(), 2u) << "the box and the dragged view";
    // The origin is the pointer less the offset: 150 − 20 = 130 across and 120 − 15 = 105 down.
    EXPECT_EQ(quads[1].bounds.origin.x, 130) << "held 20 px from its left";
    EXPECT_EQ(quads[1].bounds.origin.y, 105);
    EXPECT_FALSE(window.shown_tooltip());
    window.dispatch_input(MouseUpEvent{MouseButton::Left, {Pixels(150), Pixels(120)}, {}, 1}, app);
    EXPECT_FALSE(app.active_drag()) << "released over no drop target";
  }));
}

}  // namespace
}  // namespace brix
