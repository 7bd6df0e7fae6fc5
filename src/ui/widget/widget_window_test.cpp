/*
 * Calls set_widget_visible through the fixture's show() and compares three things after each step:
 * the handle in the store, the test platform's list of windows, and the commands sent. Each
 * direction is also asked for twice, to show that the second call changes nothing.
 */
#include "src/ui/widget/widget_window.h"

#include <gtest/gtest.h>

#include "src/ui/state/store_updates.h"
#include "src/ui/widget/widget_window_test_support.h"

namespace kivora::widget_host {
namespace {

using testing::WidgetWindowTest;

TEST_F(WidgetWindowTest, OpensOneWindowWithTheWidgetAsItsRoot) {
  show(true);
  const std::optional<brix::AnyWindowHandle> opened = read().widget_window;
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->root_type_name(), "kivora::ui::widget::WidgetView");
  ASSERT_EQ(test.platform->windows().size(), 1u);
  const std::shared_ptr<brix::TestWindowState> native = test.platform->windows().back();
  EXPECT_EQ(native->params.bounds->bounds.size.width, brix::Pixels(440));
  EXPECT_EQ(native->params.bounds->bounds.size.height, brix::Pixels(480));
  EXPECT_FALSE(native->params.focus);
  EXPECT_FALSE(native->params.resizable);
  EXPECT_EQ(native->params.kind, brix::WindowKind::PopUp);
  EXPECT_TRUE(native->params.transparent);

  // Asked for again while open: the same handle, still one window, and no command from opening.
  show(true);
  EXPECT_EQ(read().widget_window, opened);
  EXPECT_EQ(test.platform->windows().size(), 1u);
  EXPECT_TRUE(sent().empty());
}

TEST_F(WidgetWindowTest, ClosingForgetsTheHoverAndTellsTheCoordinator) {
  show(true);
  const std::optional<brix::AnyWindowHandle> first = read().widget_window;
  {
    // The block ends the borrow before show() takes its own. The hover is set first, so that the
    // checks after closing prove a reset and not merely the initial values.
    brix::AppMut app = test.borrow();
    app->update([](brix::App& app) {
      ui::state::set_widget_hovered(app, true);
      ui::state::set_dot_hovered(app, 3, true);
    });
  }
  show(false);
  EXPECT_FALSE(read().widget_window);
  EXPECT_FALSE(read().widget_hovered);
  EXPECT_FALSE(read().hovered_dot);
  // The whole list is compared, so a second command would fail the test as well; the one expected
  // is the WidgetExpanded{false} of closing, in its encoded form.
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{4, 0}}));

  // Hidden already: nothing more happens.
  show(false);
  // The command read above is not handed out again, so an empty list means that this call sent
  // nothing.
  EXPECT_TRUE(sent().empty());

  // Shown again: a new window.
  show(true);
  ASSERT_TRUE(read().widget_window);
  EXPECT_NE(read().widget_window->id, first->id);
}

}  // namespace
}  // namespace kivora::widget_host
