/*
 * Checks that a div's hover state follows changes other than the pointer moving on or off it: the
 * element shifting under a still pointer, and the pointer leaving the window. Each test opens a
 * window on a small view that reports through a pointer into a variable of the test, one by its
 * hover listener and the other by counting renders. The tests drive the window by hand, drawing a
 * frame before they send input and drawing again to see the effect. The App is borrowed afresh for
 * each step.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"

namespace brix {
namespace {

// A 50 × 50 card with a hover listener, `left` pixels from the window's left edge.
struct MovingCardView {
  // The pointer rests at x 10. With `left` at 0 the card covers 0 to 50 and is hit; with 100 it
  // covers 100 to 150 and is missed.
  float left = 100;
  // Gets one entry per call of the listener, so a repeated report would show as an extra entry.
  std::vector<bool>* heard = nullptr;

  Div render(Window&, Context<MovingCardView>&) {
    Div card =
        div().id("card").on_hover([heard = heard](bool hovered, ElementWindow&, App&) { heard->push_back(hovered); });
    card.style().size = {Length::pixels(50), Length::pixels(50)};
    card.style().margin.left = Length::pixels(left);
    Div root = div();
    root.children().emplace_back(std::move(card));
    return root;
  }
};

TEST(DivHoverListenerTest, AnElementMovedUnderAStillPointerIsToldOnceItsHoverChanged) {
  testing::TestApp test;
  std::vector<bool> heard;
  // Filled by the callback that builds the window's root view, and kept so that later steps can
  // change that same view.
  std::optional<Entity<MovingCardView>> view;
  WindowId id;
  {
    AppMut app = test.borrow();
    base::Result<AnyWindowHandle> opened = app->open_window<MovingCardView>({}, [&](Window&, App& app) {
      view = app.new_entity<MovingCardView>([&](Context<MovingCardView>&) { return MovingCardView{100, &heard}; });
      return *view;
    });
    ASSERT_TRUE(opened);
    id = opened->id;
  }
  // Each step is an update of its own, so the App runs what the frame deferred at its end.
  auto move_card_and_draw = [&](float left) {
    AppMut app = test.borrow();
    // The field alone changes nothing on screen; `notify` marks the view as changed, so that the
    // draw below renders it with the new margin.
    app->update_entity(*view, [&](MovingCardView& card, Context<MovingCardView>& cx) {
      card.left = left;
      cx.app().notify(cx.entity_id());
    });
    ASSERT_TRUE(
        app->update_window(id, [](AnyView, Window& window, App& app) { window.draw(app).clear(app.element_arena()); }));
  };
  {
    AppMut app = test.borrow();
    ASSERT_TRUE(app->update_window(id, [](AnyView, Window& window, App& app) {
      window.paint_state().viewport_size = {Pixels(200), Pixels(200)};
      window.draw(app).clear(app.element_arena());
      window.dispatch_input(MouseMoveEvent{{Pixels(10), Pixels(10)}, std::nullopt, {}}, app);
    }));
  }
  EXPECT_TRUE(heard.empty()) << "the pointer came to rest beside the card";

  move_card_and_draw(0);
  EXPECT_EQ(heard, std::vector<bool>{true}) << "moved under the pointer";
  move_card_and_draw(0);
  EXPECT_EQ(heard, std::vector<bool>{true}) << "still under it: nothing changed";

  move_card_and_draw(100);
  EXPECT_EQ(heard, (std::vector<bool>{true, false})) << "moved away";
  // At 120 the card covers 120 to 170, still clear of x 10, so the list keeps its two entries.
  move_card_and_draw(120);
  EXPECT_EQ(heard, (std::vector<bool>{true, false})) << "moved, still away";
}

// A 50 × 50 card at the window's corner, green while hovered, counting its renders.
struct HoverCardView {
  int* renders = nullptr;

  Div render(Window&, Context<HoverCardView>&) {
    ++*renders;
    StyleRefinement green;
    green.background = Background{};
    // There is no hover listener here: the hover style alone has to bring on the new render.
    Div card = div().id("card").hover(green);
    card.style().size = {Length::pixels(50), Length::pixels(50)};
    Div root = div();
    root.children().emplace_back(std::move(card));
    return root;
  }
};

TEST(DivHoverListenerTest, AHoveredElementRendersAgainWhenThePointerLeavesTheWindow) {
  testing::TestApp test;
  int renders = 0;
  WindowId id;
  {
    AppMut app = test.borrow();
    base::Result<AnyWindowHandle> opened = app->open_window<HoverCardView>({}, [&](Window&, App& app) {
      return app.new_entity<HoverCardView>([&](Context<HoverCardView>&) { return HoverCardView{&renders}; });
    });
    ASSERT_TRUE(opened);
    id = opened->id;
  }
  auto in_window = [&](auto f) {
    AppMut app = test.borrow();
    ASSERT_TRUE(app->update_window(id, [&](AnyView, Window& window, App& app) { f(window, app); }));
  };
  // Draws only a dirty window, so the render count tells whether the last event called for a new
  // frame.
  auto draw = [&] {
    in_window([](Window& window, App& app) {
      if (window.invalidator()->is_dirty()) window.draw(app).clear(app.element_arena());
    });
  };
  in_window([](Window& window, App& app) {
    window.paint_state().viewport_size = {Pixels(200), Pixels(200)};
    window.draw(app).clear(app.element_arena());
  });
  // The order matters: leaving the window has a hover to clear only because the first step set it.
  for (const char* step : {"over the card", "out of the window"}) {
    int before = renders;
    in_window([&](Window& window, App& app) {
      // Both step names begin with 'o', so the second letter decides.
      if (step[0] == 'o' && step[1] == 'v')
        window.dispatch_input(MouseMoveEvent{{Pixels(10), Pixels(10)}, std::nullopt, {}}, app);
      else
        window.dispatch_input(MouseExitEvent{{Pixels(10), Pixels(10)}, std::nullopt, {}}, app);
    });
    draw();
    EXPECT_EQ(renders, before + 1) << step;
  }
  int before = renders;
  in_window([](Window& window, App& app) {
    window.dispatch_input(MouseExitEvent{{Pixels(10), Pixels(10)}, std::nullopt, {}}, app);
  });
  draw();
  EXPECT_EQ(renders, before) << "an element no longer hovered ignores the pointer leaving";

  // A finger's tap on the card leaves it unhovered: the pointer leaving has nothing to clear.
  in_window([](Window& window, App& app) {
    window.dispatch_input(MouseMoveEvent{{Pixels(10), Pixels(10)}, std::nullopt, {}}, app);
    window.dispatch_input(TouchEvent{1, GesturePhase::Began, {Pixels(10), Pixels(10)}}, app);
    window.dispatch_input(TouchEvent{1, GesturePhase::Ended, {Pixels(10), Pixels(10)}}, app);
  });
  // The long press the touch might have become is no longer waited for.
  test.platform->dispatcher()->advance_clock(std::chrono::seconds(1));
  // Runs what the clock's advance made due, before the draw and the new count, so that no late
  // task is taken for an effect of the exit.
  test.run_until_parked();
  draw();
  // Counted anew after the draw, which takes up any render the move and the tap called for.
  before = renders;
  in_window([](Window& window, App& app) {
    window.dispatch_input(MouseExitEvent{{Pixels(10), Pixels(10)}, std::nullopt, {}}, app);
  });
  draw();
  EXPECT_EQ(renders, before) << "a card painted after a touch was never hovered";
}

}  // namespace
}  // namespace brix
