/*
 * Draws one nested div tree three times in an open window and compares the layout engine's
 * counters after the first frame with those after the third. The view builds its tree afresh in
 * each render, so nodes last only if the engine matches new elements to old nodes by key. The
 * counters must then show keys claimed again but no node created or removed.
 */
#include <gtest/gtest.h>

#include <optional>

#include "framework/elements/div/div.h"
#include "framework/layout/layout_engine.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"

namespace brix {
namespace {

// Three rows, the middle one named, each with two unnamed cells.
struct RowsView {
  Div render(Window&, Context<RowsView>&) {
    Div root = div();
    for (int row = 0; row < 3; ++row) {
      Div r = div();
      if (row == 1) r.interactivity().element_id = ElementId("named row");
      r.style().size.height = Length::pixels(10);
      for (int cell = 0; cell < 2; ++cell) {
        Div c = div();
        c.style().size.width = Length::pixels(5);
        r.children().emplace_back(std::move(c));
      }
      root.children().emplace_back(std::move(r));
    }
    return root;
  }
};
// One root, three rows and six cells make 10, so two more frames must claim 20 keys.
constexpr uint64_t kElements = 1 + 3 + 6;

TEST(DivLayoutReuseTest, TheSameTreeDrawnAgainKeepsEveryLayoutNode) {
  testing::TestApp test;
  AppMut app = test.borrow();
  base::Result<AnyWindowHandle> opened = app->open_window<RowsView>(
      {}, [](Window&, App& app) { return app.new_entity<RowsView>([](Context<RowsView>&) { return RowsView{}; }); });
  ASSERT_TRUE(opened);
  ASSERT_TRUE(app->update_window(opened->id, [&](AnyView, Window& window, App& app) {
    window.paint_state().viewport_size = {Pixels(100), Pixels(100)};
    window.draw(app).clear(app.element_arena());
    // A copy is needed here: a reference could move on with the frames below and hide any change.
    const LayoutCounters first = window.layout_engine_slot()->counters();
    for (int frame = 0; frame < 2; ++frame) window.draw(app).clear(app.element_arena());
    const LayoutCounters& later = window.layout_engine_slot()->counters();
    EXPECT_EQ(later.nodes_created, first.nodes_created) << "no node made again";
    EXPECT_EQ(later.nodes_removed, first.nodes_removed) << "no node dropped";
    EXPECT_EQ(later.keys_claimed - first.keys_claimed, 2 * kElements);
  }));
}

}  // namespace
}  // namespace brix
