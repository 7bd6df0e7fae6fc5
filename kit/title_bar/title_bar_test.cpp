/*
 * Renders the bar in a test window and checks it from outside: which control area is reported at a
 * point, and how high the bar is laid out.
 */
#include "kit/title_bar/title_bar.h"

#include <gtest/gtest.h>

#include <optional>

#include "kit/testing/control_window.h"

namespace brix_kit {
namespace {

using brix::WindowControlArea;
using testing::ControlWindow;

// A bar as wide as the test window (800 px): the buttons fill its last 138 px.
TEST(TitleBarTest, TheBarTellsThePlatformWhereItsCaptionAndWindowButtonsAre) {
  ControlWindow window([](brix::Window& window, brix::App& app) {
    return brix::AnyElement(
        TitleBar().child(brix::AnyElement(brix::div().child("kivora settings"))).render(window, app));
  });
  struct Case {
    float x, y;
    std::optional<WindowControlArea> area;
  };
  // With 46 px buttons, minimise spans 662 to 708, maximise 708 to 754 and close 754 to 800.
  const Case cases[] = {
      {20, 17, WindowControlArea::Drag},   {700, 17, WindowControlArea::Min}, {740, 17, WindowControlArea::Max},
      {790, 17, WindowControlArea::Close}, {400, 60, std::nullopt},  // below the bar
  };
  for (const Case& c : cases) {
    // The hit test takes no position, so the pointer has to be moved first.
    window.move(c.x, c.y);
    // The outer optional tells whether the callback answered, the inner one which area it found,
    // if any.
    std::optional<std::optional<WindowControlArea>> area = window.native->on_hit_test_window_control.call();
    ASSERT_TRUE(area);
    EXPECT_EQ(*area, c.area) << c.x << "," << c.y;
  }
}

TEST(TitleBarTest, ItIs34PixelsHigh) {
  std::optional<brix::Bounds<brix::Pixels>> bar;
  // The wrapper reports its children's bounds; the bar is its only child, hence front().
  ControlWindow window([&](brix::Window& window, brix::App& app) {
    return brix::AnyElement(
        brix::div()
            .child(brix::AnyElement(TitleBar().render(window, app)))
            .on_children_prepainted([&](std::span<const brix::Bounds<brix::Pixels>> children, brix::ElementWindow&,
                                        brix::App&) { bar = children.front(); }));
  });
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->size.height, TitleBar::kHeight);
}

}  // namespace
}  // namespace brix_kit
