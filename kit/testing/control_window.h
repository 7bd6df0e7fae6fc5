#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "framework/app/context.h"
#include "framework/platform/test_platform_window.h"
#include "framework/testing/recording_atlas.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "kit/theme/theme.h"

namespace brix_kit::testing {

// A window of the test platform whose root view shows what `build` returns, built again each
// frame, with the kit's default theme installed; input reaches it through the platform
// window's input callback, as the platform's own input would.
class ControlWindow {
 public:
  using Build = std::function<brix::AnyElement(brix::Window&, brix::App&)>;

  explicit ControlWindow(Build build) : build_(std::make_shared<Build>(std::move(build))) {
    // Icons need an atlas to go to.
    test.platform->set_window_sprite_atlas(std::make_shared<brix::testing::RecordingAtlas>());
    {
      brix::AppMut app = test.borrow();
      app->update([](brix::App& app) { Theme::install_default(app); });
      base::Result<brix::AnyWindowHandle> opened =
          app->open_window<View>({}, [build = build_](brix::Window&, brix::App& app) {
            return app.new_entity<View>([&](brix::Context<View>&) { return View{build}; });
          });
      EXPECT_TRUE(opened);
      handle = *opened;
    }
    native = test.platform->windows().back();
    native->on_hover_status_change.call(true);
    draw();
  }

  // A frame, drawn now.
  void draw() {
    in_window([](brix::Window& window, brix::App& app) { window.draw(app).clear(app.element_arena()); });
  }
  // A frame as the platform asks for one: the next-frame callbacks run, then the draw.
  void frame() { native->on_request_frame.call(brix::FrameRequest{.present_now = true, .force_draw = true}); }
  template <class F>
  void in_window(F&& f) {
    brix::AppMut app = test.borrow();
    ASSERT_TRUE(
        app->update_window(handle.id, [&](brix::AnyView, brix::Window& window, brix::App& app) { f(window, app); }));
  }
  // Hands the event to the window, then draws the frame it asked for.
  void input(brix::PlatformInputEvent event) {
    native->on_input.call(std::move(event));
    draw();
  }
  void move(float x, float y) { input(brix::MouseMoveEvent{{brix::Pixels(x), brix::Pixels(y)}, std::nullopt, {}}); }
  void press(float x, float y) {
    move(x, y);
    input(brix::MouseDownEvent{brix::MouseButton::Left, {brix::Pixels(x), brix::Pixels(y)}, {}, 1});
  }
  void release(float x, float y) {
    input(brix::MouseUpEvent{brix::MouseButton::Left, {brix::Pixels(x), brix::Pixels(y)}, {}, 1});
  }
  void click(float x, float y) {
    press(x, y);
    release(x, y);
  }
  // A key pressed and released: "space", "enter", "tab", "shift-tab", "right".
  void key(const std::string& keystroke) {
    base::Result<brix::Keystroke> parsed = brix::Keystroke::parse(keystroke);
    ASSERT_TRUE(parsed) << keystroke;
    input(brix::KeyDownEvent{*parsed});
    input(brix::KeyUpEvent{*parsed});
  }
  void advance(brix::Duration by) {
    test.platform->dispatcher()->advance_clock(by);
    test.run_until_parked();
  }

  brix::testing::TestApp test;
  brix::AnyWindowHandle handle;
  std::shared_ptr<brix::TestWindowState> native;

 private:
  struct View {
    std::shared_ptr<Build> build;
    // The build reads the test's own state, which no entity tracks: it runs in every draw.
    brix::AnyElement render(brix::Window& window, brix::Context<View>& cx) {
      window.depend_on_this_frame();
      return (*build)(window, cx.app());
    }
  };
  std::shared_ptr<Build> build_;
};

}  // namespace brix_kit::testing
