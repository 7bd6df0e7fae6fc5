#include "framework/window/reentrant_window.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/log_level.h"
#include "framework/testing/log_capture.h"
#include "framework/testing/test_app.h"
#include "framework/window/window_input_handler.h"

namespace brix {
namespace {

using Log = std::vector<std::string>;

KeyDownEvent key_down(std::string name) { return KeyDownEvent{Keystroke{std::move(name), {}}}; }

// An App with one window whose keystrokes and bounds changes are logged.
struct ReentrantWindowFixture {
  testing::TestApp test;
  AnyWindowHandle handle;
  std::shared_ptr<TestWindowState> native;
  Log log;
  std::vector<Subscription> subscriptions;
  std::function<void(const std::string&)> on_key;

  ReentrantWindowFixture() {
    AppMut app = test.borrow();
    handle = testing::open_test_window(*app);
    native = test.platform->windows().back();
    subscriptions.push_back(app->intercept_keystrokes([this](const KeystrokeEvent& event, Window&, App&) {
      log.push_back(event.keystroke.key);
      if (on_key) on_key(event.keystroke.key);
    }));
    base::Result<void> observed = app->update_window(handle.id, [this](AnyView, Window& window, App&) {
      subscriptions.push_back(window.observe_bounds([this](Window&, App&) { log.push_back("bounds"); }));
    });
    EXPECT_TRUE(observed);
  }

  std::optional<DispatchEventResult> input(std::string name) {
    return *native->on_input.call(key_down(std::move(name)));
  }
};

std::vector<testing::LogCapture::Line> lines_of(std::string_view target) {
  std::vector<testing::LogCapture::Line> lines;
  for (auto& line : testing::LogCapture::installed().take()) {
    if (line.target == target) lines.push_back(std::move(line));
  }
  return lines;
}

TEST(ReentrantWindowTest, InputWhileBusyIsDispatchedLaterInArrivalOrder) {
  ReentrantWindowFixture f;
  {
    AppMut busy = f.test.borrow();
    EXPECT_EQ(f.input("a"), DispatchEventResult{});
    EXPECT_EQ(f.input("b"), DispatchEventResult{});
  }
  EXPECT_TRUE(f.log.empty());
  f.test.run_until_parked();
  EXPECT_EQ(f.log, (Log{"a", "b"}));
  EXPECT_EQ(f.input("c"), (DispatchEventResult{.propagate = true})) << "a free App dispatches at once";
}

TEST(ReentrantWindowTest, InputBehindQueuedInputWaitsItsTurnInTheSameCallback) {
  ReentrantWindowFixture f;
  {
    AppMut busy = f.test.borrow();
    f.input("a");
  }
  f.input("b");
  EXPECT_EQ(f.log, (Log{"a", "b"}));
  f.test.run_until_parked();
  EXPECT_EQ(f.log, (Log{"a", "b"}));
}

TEST(ReentrantWindowTest, ResizesWhileBusyBecomeOneBoundsChange) {
  ReentrantWindowFixture f;
  {
    AppMut busy = f.test.borrow();
    for (int i = 0; i < 10; ++i) f.native->on_resize.call(Size<Pixels>{Pixels(100.f + i), Pixels(100)}, 1.f);
    f.native->on_moved.call();
  }
  f.test.run_until_parked();
  EXPECT_EQ(f.log, Log{"bounds"});
}

TEST(ReentrantWindowTest, ResizeDuringADispatchIsServedBeforeTheNextQueuedEvent) {
  ReentrantWindowFixture f;
  f.on_key = [&](const std::string& name) {
    if (name == "a") f.native->on_resize.call(Size<Pixels>{}, 1.f);  // the App is borrowed here
  };
  {
    AppMut busy = f.test.borrow();
    f.input("a");
    f.input("b");
  }
  f.test.run_until_parked();
  EXPECT_EQ(f.log, (Log{"a", "bounds", "b"}));
}

TEST(ReentrantWindowTest, WindowControlHitTestAnswersAtOnceAndNothingWhileBusy) {
  ReentrantWindowFixture f;
  {
    AppMut app = f.test.borrow();
    ASSERT_TRUE(app->update_window(f.handle.id, [](AnyView, Window& window, App&) {
      window.set_window_controls({{WindowControlArea::Close, HitboxId{1}}, {WindowControlArea::Drag, HitboxId{2}}});
      HitTest under_pointer;
      under_pointer.ids.push_back(HitboxId{2});
      under_pointer.ids.push_back(HitboxId{1});
      window.set_hit_test(under_pointer);
    }));
    EXPECT_EQ(*f.native->on_hit_test_window_control.call(), std::nullopt);
  }
  EXPECT_EQ(*f.native->on_hit_test_window_control.call(), WindowControlArea::Close);
  f.test.run_until_parked();
  EXPECT_TRUE(f.log.empty());
}

TEST(ReentrantWindowTest, FrameRequestsWhileBusyCoalesceIntoOneFullRedraw) {
  ReentrantWindowFixture f;
  base::testing::ScopedLogLevel trace(base::log::Level::Trace);
  lines_of("");
  size_t frames = f.native->frame_requests;
  {
    AppMut busy = f.test.borrow();
    for (int i = 0; i < 3; ++i) f.native->on_request_frame.call(FrameRequest{});
  }
  std::vector<testing::LogCapture::Line> lines = lines_of(ReentrantWindow::kLogTarget);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].message,
            fmt::format("deferring frame request for window {} made while the app is borrowed", f.handle.id));
  f.test.run_until_parked();
  EXPECT_GT(f.native->frame_requests, frames) << "the window became dirty and asked for a frame";
  AppMut app = f.test.borrow();
  ASSERT_TRUE(app->update_window(f.handle.id, [](AnyView, Window& window, App&) {
    EXPECT_TRUE(window.full_redraw());
    EXPECT_TRUE(window.invalidator()->is_dirty());
  }));
}

TEST(ReentrantWindowTest, FrameRequestOfAFreeAppDrawsAndOneDuringADrawIsDropped) {
  ReentrantWindowFixture f;
  {
    AppMut app = f.test.borrow();
    app->refresh_windows();
    app->update([](App&) {});
  }
  lines_of("");  // only what the requests below log counts, not what earlier tests left
  Arena other(64);
  {
    ElementArenaScope drawing(other);
    f.native->on_request_frame.call(FrameRequest{});
  }
  for (const testing::LogCapture::Line& line : lines_of(ReentrantWindow::kLogTarget)) ADD_FAILURE() << line.message;
  auto dirty = [&] {
    AppMut app = f.test.borrow();
    return *app->update_window(f.handle.id,
                               [](AnyView, Window& window, App&) { return window.invalidator()->is_dirty(); });
  };
  EXPECT_TRUE(dirty());
  f.native->on_request_frame.call(FrameRequest{});
  EXPECT_FALSE(dirty());
}

struct FixedInputHandler final : InputHandler {
  std::optional<TextSelection> selected_text_range(bool, Window&, App&) override {
    return TextSelection{{1, 2}, false};
  }
  std::optional<TextRange> marked_text_range(Window&, App&) override { return TextRange{3, 4}; }
  void replace_text_in_range(std::optional<TextRange>, std::string_view text, Window&, App&) override { typed += text; }
  void replace_and_mark_text_in_range(std::optional<TextRange>, std::string_view, std::optional<TextRange>, Window&,
                                      App&) override {}
  std::optional<Bounds<Pixels>> bounds_for_range(TextRange, Window&, App&) override { return std::nullopt; }
  bool accepts_text_input(Window&, App&) override { return false; }
  std::string typed;
};

TEST(ReentrantWindowTest, TextInputQuestionsGetNeutralAnswersWhileBusy) {
  ReentrantWindowFixture f;
  auto handler = std::make_shared<FixedInputHandler>();
  AsyncWindowContext context(f.handle.id, f.test.borrow()->async_handle());
  WindowInputHandler input(context, handler);
  {
    AppMut busy = f.test.borrow();
    EXPECT_TRUE(input.accepts_text_input());
    EXPECT_EQ(input.selected_text_range(false), std::nullopt);
    EXPECT_EQ(input.marked_text_range(), std::nullopt);
    input.replace_text_in_range(std::nullopt, "lost");
  }
  EXPECT_FALSE(input.accepts_text_input());
  EXPECT_EQ(input.selected_text_range(false), (TextSelection{{1, 2}, false}));
  EXPECT_EQ(input.marked_text_range(), (TextRange{3, 4}));
  input.replace_text_in_range(std::nullopt, "typed");
  EXPECT_EQ(handler->typed, "typed");
  f.test.run_until_parked();
}

TEST(ReentrantWindowTest, CallbacksOfAReleasedAppOnlyLog) {
  auto state = std::make_shared<TestWindowState>();
  TestPlatformWindow native(state);
  WindowId id{1, 1};
  {
    testing::TestApp test;
    ReentrantWindow::install(native, AsyncWindowContext(id, test.borrow()->async_handle()));
  }
  lines_of("");
  EXPECT_EQ(*state->on_input.call(key_down("a")), std::nullopt);
  state->on_resize.call(Size<Pixels>{}, 1.f);
  EXPECT_EQ(*state->on_hit_test_window_control.call(), std::nullopt);
  std::vector<testing::LogCapture::Line> lines = lines_of(ReentrantWindow::kLogTarget);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, base::log::Level::Error);
  EXPECT_EQ(lines[0].message, fmt::format("dispatching input for window {}: app was released", id));
  EXPECT_EQ(lines[1].message, fmt::format("handling bounds change for window {}: app was released", id));
  EXPECT_EQ(lines[2].message, fmt::format("hit-testing window controls for window {}: app was released", id));
}

}  // namespace
}  // namespace brix
