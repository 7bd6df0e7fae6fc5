/*
 * Scrolls two windows with the same content side by side, one with scroll layers enabled and one
 * painting its children directly, and requires a scroll handle nested in the list to report the
 * same bounds in both. A wheel event changes the list's offset, and the following draw either
 * paints the rows or replays the layer at the new offset. The directly painted window supplies the
 * expected values. At the end the nested handle is dropped, and the offset cell registry must lose
 * its entry.
 */
#include <gtest/gtest.h>

#include <optional>

#include "framework/app/app.h"
#include "framework/elements/div/div.h"
#include "framework/elements/div/offset_cell_registry.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/fast/layers/layer_store.h"
#include "framework/testing/in_test_window.h"
#include "framework/testing/layer_replays.h"
#include "framework/window/view.h"
#include "framework/window/window.h"

namespace brix {
namespace {

Div sized_box(float width, float height) {
  Div d = div();
  d.style().size = {Length::pixels(width), Length::pixels(height)};
  return d;
}

// A wheel-scrolled list whose fourth row keeps its position on a scroll handle.
struct NestedScrollers {
  // Resetting this turns the fourth row into a plain box on the next render, which is how the test
  // takes the nested scroller away.
  std::optional<ScrollHandle> inner = ScrollHandle();
  Div render(Window&, Context<NestedScrollers>&) {
    Div list = div().id("rows");
    list.style().size = {Length::pixels(200), Length::pixels(90)};
    list.style().overflow = {Overflow::Hidden, Overflow::Scroll};
    for (int i = 0; i < 20; ++i) {
      if (i == 3 && inner) {
        Div nested = sized_box(200, 30).id("nested").track_scroll(*inner);
        nested.children().emplace_back(sized_box(200, 60));
        nested.children().emplace_back(sized_box(200, 60));
        list.children().emplace_back(std::move(nested));
      } else {
        list.children().emplace_back(sized_box(200, 30));
      }
    }
    // Layers need an opaque backdrop.
    Div page = sized_box(300, 200);
    Background fill;
    // Alpha 1 makes the fill opaque, and the 300 by 200 page reaches beyond the 200 by 90 list on
    // both axes.
    fill.solid = Hsla{0, 0, 1, 1};
    page.style().background = fill;
    page.children().emplace_back(std::move(list));
    return page;
  }
};

struct NestedWindow {
  testing::TestApp test;
  // Borrowed from the test app, so it has to be declared after it: members are built in this order
  // and destroyed in reverse.
  AppMut app = test.borrow();
  std::optional<Entity<NestedScrollers>> view;
  AnyWindowHandle window;

  explicit NestedWindow(bool layers) {
    window = app->open_window<NestedScrollers>({},
                                               [&](Window& w, App& app) {
                                                 w.set_scroll_layers_enabled(layers);
                                                 view = app.new_entity<NestedScrollers>(
                                                     [&](Context<NestedScrollers>&) { return NestedScrollers{}; });
                                                 return *view;
                                               })
                 .value();
  }
  ScrollHandle inner() { return *app->read_entity(*view).inner; }
  void wheel(float dy) {
    EXPECT_TRUE(app->update_window(window.id, [&](AnyView, Window& w, App& app) {
      // The pointer stays at y 10, above the nested row, which starts at 90 and rises no higher
      // than 30, so the wheel keeps landing on the list's other rows.
      w.dispatch_input(ScrollWheelEvent{{Pixels(50), Pixels(10)}, ScrollPixels{0, dy}, {}, TouchPhase::Moved}, app);
    }));
  }
  // Draws a frame; answers whether the list's layer replayed at a new offset in it.
  bool draw() {
    bool replayed = false;
    EXPECT_TRUE(app->update_window(window.id, [&](AnyView, Window& w, App& app) {
      w.draw(app).clear(app.element_arena());
      replayed = testing::a_layer_replayed_moved(w);
    }));
    return replayed;
  }
};

TEST(LayerOffsetCellTest, AHandleInsideAReplayedLayerAnswersWhereTheLayerMovedIt) {
  NestedWindow layered(true);
  NestedWindow painted(false);
  int replays = 0;
  for (int step = 1; step <= 6; ++step) {
    layered.wheel(-10);
    painted.wheel(-10);
    replays += layered.draw() ? 1 : 0;
    painted.draw();
    // Bounds are compared after both windows have drawn the same step, whether the layered one
    // painted or replayed.
    EXPECT_EQ(layered.inner().bounds(), painted.inner().bounds()) << "step " << step;
    EXPECT_EQ(layered.inner().bounds_for_item(1), painted.inner().bounds_for_item(1)) << "step " << step;
  }
  // Without replays both windows would have painted their rows and the comparisons above would
  // prove nothing about moved layers.
  EXPECT_GE(replays, 3) << "the list's layer replays once it was recorded";
  EXPECT_FLOAT_EQ(painted.inner().bounds().origin.y.value, 90.0f - 60.0f);

  // The nested scroller goes: the layer records again and forgets its handle.
  const size_t entries = offset_cell_registry::entry_count();
  for (NestedWindow* w : {&layered, &painted}) {
    w->app->update_entity(*w->view, [](NestedScrollers& page, Context<NestedScrollers>& cx) {
      page.inner.reset();
      cx.notify();
    });
    w->draw();
  }
  // Both windows dropped a handle but the count falls by one, since the window without layers
  // holds no entry for its handle.
  EXPECT_EQ(offset_cell_registry::entry_count(), entries - 1);
}

}  // namespace
}  // namespace brix
