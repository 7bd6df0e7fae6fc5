/*
 * Checks the collapsible's total height while it opens, closes, lacks content or skips its motion.
 * A helper rebuilds it from plain flags each frame, so a test changes a flag, runs frames and
 * reads the height.
 */
#include "kit/collapsible/collapsible.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <span>

#include "kit/testing/control_window.h"

namespace brix_kit {
namespace {

using namespace std::chrono_literals;
using testing::ControlWindow;

// A 20 px header over a 100 px content; records the collapsible's height each frame.
struct Drawer {
  // The window's callback reads these flags and writes the height. They are declared before the
  // window because it already draws while being constructed: initialised later, they would
  // overwrite the first measurement.
  bool collapsed = false;
  bool with_content = true;
  float height = -1;
  ControlWindow window{[this](brix::Window& window, brix::App& app) {
    brix::Div header = brix::div();
    header.style().size.height = brix::Length::pixels(20);
    brix::Div content = brix::div();
    content.style().size.height = brix::Length::pixels(100);
    Collapsible drawer = Collapsible("drawer-card").collapsed(collapsed).header(brix::AnyElement(std::move(header)));
    if (with_content) drawer = std::move(drawer).content(brix::AnyElement(std::move(content)));
    return brix::AnyElement(
        brix::div()
            .child(brix::AnyElement(std::move(drawer).render(window, app)))
            .on_children_prepainted([this](std::span<const brix::Bounds<brix::Pixels>> children, brix::ElementWindow&,
                                           brix::App&) { height = children.front().size.height.value; }));
  }};

  // Each step moves the clock 16 ms before drawing, so 60 frames cover 960 ms of motion.
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      window.advance(16ms);
      window.frame();
    }
  }
};

TEST(CollapsibleTest, ItOpensAndClosesThroughTheHeightsBetween) {
  Drawer d;
  // 20 px of header and 100 px of content.
  EXPECT_EQ(d.height, 120) << "open from the start, at once";
  d.collapsed = true;
  // After 48 ms the spring must be between its ends.
  d.frames(3);
  EXPECT_GT(d.height, 20);
  EXPECT_LT(d.height, 120) << "on its way";
  d.frames(60);
  EXPECT_EQ(d.height, 20) << "closed: the header alone";
  d.collapsed = false;
  d.frames(60);
  EXPECT_EQ(d.height, 120);
}

TEST(CollapsibleTest, WithoutContentThereIsOnlyTheHeaderAndReducedMotionJumps) {
  Drawer d;
  d.with_content = false;
  d.window.frame();
  EXPECT_EQ(d.height, 20);
  d.with_content = true;
  d.window.test.borrow()->set_reduce_motion(true);
  d.collapsed = true;
  // The clock is not advanced here, so the closed height can't come from a spring running its
  // course.
  d.window.frame();
  d.window.frame();
  EXPECT_EQ(d.height, 20);
}

}  // namespace
}  // namespace brix_kit
