/*
 * Drives a Root in a test window with platform events, as a user's keys and pointer would. The
 * wrapped view holds two buttons that write their names into the fixture's log, and a test dialog
 * counts its own clicks. The fixture redraws after each event and each change to the Root, so the
 * next event meets the layout and focus the last one left.
 */
#include "kit/root/root.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/context.h"
#include "framework/window/view.h"
#include "kit/button/button.h"
#include "kit/layout/flex.h"
#include "kit/testing/control_window.h"
#include "kit/theme/theme.h"

namespace brix_kit {
namespace {

using brix::App;
using brix::Window;

// Two buttons side by side, each 100 px wide, that log their clicks.
struct TwoButtons {
  // Not owned: it points at the fixture's log, which has to outlive the clicks.
  std::vector<std::string>* clicks;
  brix::Div render(Window&, brix::Context<TwoButtons>& cx) {
    brix::Div row = h_flex();
    for (const char* name : {"first", "second"}) {
      brix::Div button =
          Button(name)
              .label(name)
              .on_click([this, name](const brix::ClickEvent&, brix::ElementWindow&, App&) { clicks->push_back(name); })
              .render(cx.app());
      // The fixed width gives the tests known places: the first button spans x from 0 to 100, so a
      // click at x 50 lands on it.
      button.style().size.width = brix::Length::pixels(100);
      row = std::move(row).child(brix::AnyElement(std::move(button)));
    }
    return row;
  }
};

// A box over the whole dialog layer's centre that counts clicks.
struct Dialog {
  int* clicks;
  brix::Div render(Window&, brix::Context<Dialog>&) {
    brix::Div box =
        brix::div().id("dialog").on_click([this](const brix::ClickEvent&, brix::ElementWindow&, App&) { ++*clicks; });
    // Large enough to lie over the first button even though the backdrop centres it.
    box.style().size = {brix::Length::pixels(800), brix::Length::pixels(600)};
    return box;
  }
};

struct RootFixture {
  brix::testing::TestApp test;
  brix::AnyWindowHandle handle;
  std::shared_ptr<brix::TestWindowState> native;
  std::vector<std::string> clicks;

  RootFixture() {
    brix::AppMut app = test.borrow();  // released before the first draw
    app->update([](App& app) { Theme::install_default(app); });
    handle = *app->open_window<Root>({}, [&](Window&, App& app) {
      brix::AnyView view = brix::AnyView::of(
          app.new_entity<TwoButtons>([&](brix::Context<TwoButtons>&) { return TwoButtons{&clicks}; }));
      return app.new_entity<Root>([&](brix::Context<Root>& cx) { return Root(view, cx); });
    });
    // The window just opened is the last in the platform's list.
    native = test.platform->windows().back();
  }
  // Sends one event as the platform would and redraws before the next one.
  void input(brix::PlatformInputEvent event) {
    native->on_input.call(std::move(event));
    draw();
  }
  // The parse result is dereferenced unchecked, so the text must be a valid keystroke. Press and
  // release are both sent, with a redraw after each.
  void key(const char* keystroke) {
    brix::Keystroke parsed = *brix::Keystroke::parse(keystroke);
    input(brix::KeyDownEvent{parsed});
    input(brix::KeyUpEvent{parsed});
  }
  // The pointer moves to the place first, so that the frame drawn before the press already knows
  // where it is.
  void click(float x, float y) {
    brix::Point<brix::Pixels> at{brix::Pixels(x), brix::Pixels(y)};
    input(brix::MouseMoveEvent{at, std::nullopt, {}});
    input(brix::MouseDownEvent{brix::MouseButton::Left, at, {}, 1});
    input(brix::MouseUpEvent{brix::MouseButton::Left, at, {}, 1});
  }
  void draw() {
    (void)test.borrow()->update_window(
        handle.id, [](brix::AnyView, Window& window, App& app) { window.draw(app).clear(app.element_arena()); });
  }
  // Runs `f` on the Root and notifies, since the Root's own methods do not. The draw comes after
  // the update has finished because it borrows the App again. The window's root view must be a
  // Root, as the downcast is not checked.
  template <class F>
  void update_root(F f) {
    (void)test.borrow()->update_window(handle.id, [&](brix::AnyView view, Window&, App& app) {
      app.update_entity(*view.downcast<Root>(), [&](Root& root, brix::Context<Root>& cx) {
        f(root, app);
        cx.notify();
      });
    });
    draw();
  }
};

TEST(RootTest, TabAndShiftTabStepThroughTheControls) {
  RootFixture root;
  // Tab stops are known only once a frame has been drawn, so this comes before the first key.
  root.draw();
  root.key("tab");
  root.key("enter");
  root.key("tab");
  root.key("space");
  root.key("shift-tab");
  root.key("enter");
  // The first Tab focuses "first" and Enter clicks it; the second Tab reaches "second" and Space
  // clicks it; Shift+Tab goes back and Enter clicks "first" again.
  EXPECT_EQ(root.clicks, (std::vector<std::string>{"first", "second", "first"}));
}

TEST(RootTest, ADialogStandsAboveTheViewUntilItCloses) {
  RootFixture root;
  int dialog_clicks = 0;
  root.update_root([&](Root& r, App& app) {
    r.open_dialog(
        brix::AnyView::of(app.new_entity<Dialog>([&](brix::Context<Dialog>&) { return Dialog{&dialog_clicks}; })));
  });
  // This point is on the first button, but the dialog and its backdrop lie over it.
  root.click(50, 16);
  EXPECT_EQ(dialog_clicks, 1);
  EXPECT_TRUE(root.clicks.empty()) << "the view under the dialog hears nothing";
  root.update_root([](Root& r, App&) { r.close_dialog(); });
  // The same point again: with the dialog gone its count stays at 1 and the button beneath gets
  // the click.
  root.click(50, 16);
  EXPECT_EQ(dialog_clicks, 1);
  EXPECT_EQ(root.clicks, (std::vector<std::string>{"first"}));
}

}  // namespace
}  // namespace brix_kit
