/*
 * Checks what a window does when its platform window calls back, and where it tells the input
 * method the caret is. The fixture opens one test window and keeps its native state, whose
 * callbacks the tests fire by hand; in_window then looks at the framework's side. Whether the App
 * is borrowed at the moment of the call decides the outcome. Hover, activation and visibility are
 * dropped with a log line when it is busy, while appearance and closing take effect once it is
 * free. The input method tests schedule an update and then run the frame themselves.
 */
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "framework/app/system_window_tabs.h"
#include "framework/testing/log_capture.h"
#include "framework/testing/pixel_rect.h"
#include "framework/testing/test_app.h"
#include "framework/window/window.h"
#include "framework/window/window_input_handler.h"

namespace brix {
namespace {

using testing::pixel_rect;

// An App with one window; the callbacks find the App free unless a test borrows it.
struct Fixture {
  testing::TestApp test;
  AnyWindowHandle handle;
  std::shared_ptr<TestWindowState> native;
  std::vector<std::string> log;
  // Declared after the log, so it is destroyed before it: the observers hold references to the
  // log.
  std::vector<Subscription> subscriptions;

  // The borrow ends with the constructor, so a test starts with the App free and its callbacks get
  // through.
  Fixture() {
    AppMut app = test.borrow();
    handle = testing::open_test_window(*app);
    native = test.platform->windows().back();
  }
  template <class F>
  void in_window(F f) {
    AppMut app = test.borrow();
    ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) { f(window, app); }));
  }
};

// Takes the whole capture and keeps the lines of one target, so lines of other targets are gone
// for later calls as well.
std::vector<std::string> messages_of(std::string_view target) {
  std::vector<std::string> messages;
  for (auto& line : testing::LogCapture::installed().take()) {
    if (line.target == target) messages.push_back(std::move(line.message));
  }
  return messages;
}

// Activation and visibility are followed through observers, hover through the window's own state.
// The window starts out active, which is why the first call is a change and logs "inactive".
TEST(WindowPlatformCallbacksTest, ActivationHoverAndVisibilityReachTheWindow) {
  Fixture f;
  f.in_window([&](Window& window, App&) {
    f.subscriptions.push_back(
        window.observe_activation([&](Window& w, App&) { f.log.push_back(w.is_active() ? "active" : "inactive"); }));
    f.subscriptions.push_back(
        window.observe_visibility([&](Window&, App&, bool hidden) { f.log.push_back(hidden ? "hidden" : "shown"); }));
  });
  f.native->on_active_status_change.call(false);
  f.native->on_hover_status_change.call(true);
  f.in_window([](Window& window, App&) {
    EXPECT_FALSE(window.is_active());
    EXPECT_TRUE(window.is_hovered());
    EXPECT_FALSE(window.is_hidden());
  });
  // What the platform says is not used: the window asks whether it is hidden, and only a
  // change is told.
  f.native->on_visibility_change.call(true);
  // The call above said hidden while the native flag was still false, so it logged nothing. With
  // the flag set, the next call logs "hidden" although its argument is false, and the one after
  // finds no change. Once the flag is cleared, the last call logs "shown" although its argument is
  // true.
  f.native->hidden = true;
  f.native->on_visibility_change.call(false);
  f.native->on_visibility_change.call(true);
  f.native->hidden = false;
  f.native->on_visibility_change.call(true);
  EXPECT_EQ(f.log, (std::vector<std::string>{"inactive", "hidden", "shown"}));
  f.in_window([](Window& window, App&) { EXPECT_FALSE(window.is_hidden()); });
}

TEST(WindowPlatformCallbacksTest, ACallbackThatFindsTheAppBusyIsLoggedAndDropped) {
  Fixture f;
  // The result is ignored: this takes away what was logged so far, so that the count of three
  // below covers the callbacks alone.
  messages_of("");
  {
    // Held across all three calls, so each of them finds the App borrowed.
    AppMut busy = f.test.borrow();
    f.native->on_hover_status_change.call(true);
    f.native->on_active_status_change.call(false);
    f.native->hidden = true;
    f.native->on_visibility_change.call(true);
  }
  // The App is free again, yet the old state stands: dropped calls are not made up for later. The
  // window reports itself shown even though the native flag is now true.
  f.in_window([](Window& window, App&) {
    EXPECT_FALSE(window.is_hovered());
    EXPECT_TRUE(window.is_active());
    EXPECT_FALSE(window.is_hidden());
  });
  std::vector<std::string> messages = messages_of("brix::window");
  ASSERT_EQ(messages.size(), 3u);
  // Just the beginning is compared, up to the colon; the reason that follows is left open. The
  // messages come in the order of the calls.
  EXPECT_TRUE(messages[0].starts_with(fmt::format("handling hover status change for window {}: ", f.handle.id)))
      << messages[0];
  EXPECT_TRUE(messages[1].starts_with(fmt::format("handling active status change for window {}: ", f.handle.id)))
      << messages[1];
  EXPECT_TRUE(messages[2].starts_with(fmt::format("handling visibility change for window {}: ", f.handle.id)))
      << messages[2];
}

TEST(WindowPlatformCallbacksTest, AnAppearanceChangeReachesTheObserversOnceTheAppIsFree) {
  Fixture f;
  f.in_window([&](Window& window, App&) {
    EXPECT_EQ(window.appearance(), WindowAppearance::Light);
    f.subscriptions.push_back(window.observe_appearance(
        [&](Window& w, App&) { f.log.push_back(w.appearance() == WindowAppearance::Dark ? "dark" : "light"); }));
  });
  {
    AppMut busy = f.test.borrow();
    f.native->appearance = WindowAppearance::Dark;
    f.native->on_appearance_changed.call();
    EXPECT_TRUE(f.log.empty()) << "not while the App is borrowed";
  }
  // This has to come after the block, since the waiting notice needs the App free. The observer
  // then reads the new appearance from the window itself.
  f.test.run_until_parked();
  EXPECT_EQ(f.log, (std::vector<std::string>{"dark"}));
  f.in_window([](Window& window, App&) { EXPECT_EQ(window.appearance(), WindowAppearance::Dark); });
}

TEST(WindowPlatformCallbacksTest, ClosingAWindowThatIsAlreadyGoneLogsNothingAndStillTellsTheTabs) {
  Fixture f;
  int tab_notices = 0;
  // The borrow is a temporary that ends with this statement, so it does not stand in the way of
  // the later ones.
  Subscription tabs = f.test.borrow()->observe_global<app::SystemWindowTabController>([&](App&) { ++tab_notices; });
  messages_of("");
  {
    // The second close finds the slot the first one freed.
    AppMut busy = f.test.borrow();
    // Both calls are made while the App is borrowed, so their work waits for run_until_parked. By
    // the time the second is handled, the first has removed the window.
    f.native->on_close.call();
    f.native->on_close.call();
  }
  f.test.run_until_parked();
  // One notice for each close, including the one that found no window.
  EXPECT_EQ(tab_notices, 2);
  EXPECT_TRUE(f.test.borrow()->window_ids().empty());
  EXPECT_EQ(messages_of("brix::window"), std::vector<std::string>{});
}

// A text field whose selection, composition and character places the test sets.
struct CaretField final : InputHandler {
  // The tests use an empty selection such as {2, 2}, which cannot equal a one-character range, so
  // the two kinds of question to bounds_for_range stay apart.
  std::optional<TextSelection> selection;
  std::optional<TextRange> composed;
  // The bounds of the one-character range ending at each offset; none for an offset inside a
  // character.
  std::vector<std::optional<Bounds<Pixels>>> ends_at;
  std::optional<Bounds<Pixels>> selection_bounds;

  std::optional<TextSelection> selected_text_range(bool, Window&, App&) override { return selection; }
  std::optional<TextRange> marked_text_range(Window&, App&) override { return composed; }
  void replace_text_in_range(std::optional<TextRange>, std::string_view, Window&, App&) override {}
  void replace_and_mark_text_in_range(std::optional<TextRange>, std::string_view, std::optional<TextRange>, Window&,
                                      App&) override {}
  std::optional<Bounds<Pixels>> bounds_for_range(TextRange range, Window&, App&) override {
    // The selection is looked at first. Any other range gets an answer only if it is one character
    // long and its end has an entry, so an empty ends_at is a field that cannot place its
    // composition. Entry 0 is never reached, because such a range ends at 1 or later.
    if (selection && range == selection->range) return selection_bounds;
    if (range.end == range.start + 1 && range.end < ends_at.size()) return ends_at[range.end];
    return std::nullopt;
  }
  bool accepts_text_input(Window&, App&) override { return true; }
};

TEST(WindowImePositionTest, TheInputMethodFollowsTheCaretOnTheNextFrame) {
  std::optional<Bounds<Pixels>> none;
  Bounds<Pixels> a = pixel_rect(10, 20, 8, 16), b = pixel_rect(18, 20, 8, 16), clamped = pixel_rect(26, 20, 2, 16),
                 nearly = pixel_rect(26.05f, 20, 2, 16);
  struct Case {
    const char* name;
    std::optional<TextSelection> selection;
    std::optional<TextRange> composed;
    std::vector<std::optional<Bounds<Pixels>>> ends_at;
    std::vector<Bounds<Pixels>> expected;
  };
  // The expected place comes from walking back from the composition's end. For {0, 4} the entries
  // 4, 3 and 2 lie at 26, 26.05 and 26, which counts as one place, and entry 1 at 10 ends the
  // walk: the answer is the rectangle at 26. For {0, 7} the entries 7 and 6 are both b, 5 and 4
  // have no bounds and are skipped, and 3 is a different place, so the answer is b.
  for (const Case& c : std::initializer_list<Case>{
           {"no composition: the selection", TextSelection{{2, 2}}, std::nullopt, {}, {pixel_rect(1, 2, 3, 4)}},
           {"an empty composition: the selection",
            TextSelection{{2, 2}},
            TextRange{3, 3},
            {},
            {pixel_rect(1, 2, 3, 4)}},
           {"the composition's last character", TextSelection{{2, 2}}, TextRange{0, 2}, {none, a, b}, {b}},
           {"back over characters drawn at the same place",
            TextSelection{{2, 2}},
            TextRange{0, 4},
            {none, a, clamped, nearly, clamped},
            {clamped}},
           {"offsets inside a character are stepped over",
            TextSelection{{2, 2}},
            TextRange{0, 7},
            {none, none, none, a, none, none, b, b},
            {b}},
           {"a composition the field cannot place: the selection",
            TextSelection{{2, 2}},
            TextRange{0, 2},
            {},
            {pixel_rect(1, 2, 3, 4)}},
           {"nothing selected: nothing told", std::nullopt, std::nullopt, {}, {}},
       }) {
    // A new fixture for each case, so positions told in one case cannot show up in the next.
    Fixture f;
    auto field = std::make_shared<CaretField>();
    field->selection = c.selection;
    field->composed = c.composed;
    field->ends_at = c.ends_at;
    field->selection_bounds = pixel_rect(1, 2, 3, 4);
    // Taken before scheduling, to show that the update itself asks the platform for a frame.
    size_t requests = f.native->frame_requests;
    f.in_window([&](Window& window, App& app) {
      window.platform_window().set_input_handler(
          std::make_unique<WindowInputHandler>(AsyncWindowContext(window.id(), app.async_handle()), field));
      window.schedule_ime_position_update();
    });
    EXPECT_GT(f.native->frame_requests, requests) << c.name;
    EXPECT_TRUE(f.native->ime_positions.empty()) << c.name << ": not before the frame";
    // Called outside in_window, because the frame callback needs the App free.
    f.native->on_request_frame.call(FrameRequest{});
    EXPECT_EQ(f.native->ime_positions, c.expected) << c.name;
    // The handler must still be with the native window after the frame, or later text input would
    // have nowhere to go.
    EXPECT_NE(f.native->input_handler, nullptr) << c.name << ": the handler is put back";
  }
}

// Without an input handler the frame must neither tell a position nor leave a handler behind.
TEST(WindowImePositionTest, WithoutATextFieldNothingIsTold) {
  Fixture f;
  f.in_window([](Window& window, App&) { window.schedule_ime_position_update(); });
  f.native->on_request_frame.call(FrameRequest{});
  EXPECT_TRUE(f.native->ime_positions.empty());
  EXPECT_EQ(f.native->input_handler, nullptr);
}

}  // namespace
}  // namespace brix
