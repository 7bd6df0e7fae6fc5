#include <gtest/gtest.h>

#include "framework/testing/test_app.h"
#include "framework/text_system/text_system.h"
#include "framework/text_system/window_text_system.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using testing::TestApp;

TEST(WindowTextTest, ARefinementAppliesForTheClosureOnly) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App&) {
    TextStyleRefinement centred;
    centred.text_align = TextAlign::Center;
    Pixels size = window.with_text_style(centred, [&] {
      EXPECT_EQ(window.text_align(), TextAlign::Center);
      return window.text_style()->font_size.to_pixels(Pixels(16));
    });
    EXPECT_EQ(size, Pixels(16));
    EXPECT_EQ(window.text_align(), TextAlign::Left);
    window.with_text_style(std::nullopt, [&] { EXPECT_EQ(window.text_style_stack().depth(), 0u); });
  }));
}

TEST(WindowTextTest, EachDrawnFrameTurnsTheLineLayoutCacheOver) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
    LineLayoutCache& cache = window.text_system().line_layout_cache();
    FontRun run{5, app.text_system()->resolve_font(Font{})};
    cache.layout_line(std::string_view("hello"), Pixels(12), std::span(&run, 1));
    window.draw(app).clear(app.element_arena());
    EXPECT_EQ(cache.counts().previous_lines, 1u);
    window.draw(app).clear(app.element_arena());  // not asked for, held by nobody: dropped
    EXPECT_EQ(cache.counts().previous_lines, 0u);
  }));
}

}  // namespace
}  // namespace brix
