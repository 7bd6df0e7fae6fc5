// A kit select in a window on a private X server, opened, filtered and chosen from with the
// pointer and the keys of the server's test extension.
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/elements/div/div.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework_windows/testing/run_loop_until.h"
#include "framework_windows/testing/x_server_app_test.h"
#include "kit/select/select.h"
#include "kit/theme/theme.h"

namespace kit_gallery {
namespace {

using brix_windows::testing::run_loop_until;

// The labels decide what the filter test sees: an r occurs in "Least shown first" and "Random" but
// not in "Newest to oldest", and "ran" only in "Random". Each value equals its item's index.
struct Choice {
  brix::SharedString label;
  uint64_t value = 0;
};
using State = brix_kit::SelectState<Choice>;

struct SelectView {
  brix::Entity<State> state;
  brix::AnyElement render(brix::Window& window, brix::Context<SelectView>& cx) {
    // The padding puts the select at 20,20, so with its 188 pixels of width it ends at x 208.
    brix::Div page = brix::div();
    page.style().padding.top = brix::DefiniteLength::pixels(20);
    page.style().padding.left = brix::DefiniteLength::pixels(20);
    page.style().size.width = brix::Length::fraction(1);
    page.style().size.height = brix::Length::fraction(1);
    return brix::AnyElement(
        std::move(page).child(brix_kit::Select(state).width(brix::Pixels(188)).render(window, cx.app())));
  }
};

// Each test calls open_select, then click_select, and waits for drawn_open before it touches a row
// or sends a key. Input travels through the X server and takes effect only while the loop runs, so
// results are awaited with run_loop_until before they are checked.
class SelectX11Test : public brix_windows::testing::XServerAppTest<> {
 protected:
  void open_select() {
    ASSERT_NO_FATAL_FAILURE(start_app());
    ASSERT_NO_FATAL_FAILURE(open_window());
    // With the focus following the pointer, the keys go to the window under it.
    xcb_set_input_focus(peer, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    xcb_flush(peer);
    // click_select aims by the anchor's bounds, which have no width until a frame has laid the
    // select out.
    ASSERT_TRUE(run_loop_until([&] { return select().anchor().size.width.value > 0; })) << "the select is drawn";
  }

  void open_window() {
    brix::AppMut borrowed = app->borrow_mut();
    borrowed->update([](brix::App& app) { brix_kit::Theme::install_default(app); });
    brix::WindowParams params;
    params.bounds = brix::WindowBounds::windowed(
        brix::Bounds<brix::Pixels>{{brix::Pixels(0), brix::Pixels(0)}, {brix::Pixels(320), brix::Pixels(300)}});
    base::Result<brix::AnyWindowHandle> handle =
        borrowed->open_window<SelectView>(params, [&](brix::Window& window, brix::App& app) {
          // The state needs the window to be made, so it is built inside this callback and handed
          // to the fixture, which reads it from then on.
          brix::Entity<State> select = app.new_entity<State>([&](brix::Context<State>& cx) {
            State made(window, cx);
            made.set_items({{"Least shown first", 0}, {"Newest to oldest", 1}, {"Random", 2}}, window, cx);
            return made;
          });
          state = select;
          // The callback holds the fixture's this and stays subscribed through confirms. std::get
          // throws for an event of any kind but Confirm.
          confirms = app.subscribe<brix_kit::SelectEvent>(
              select, [this](brix::Entity<State>, const brix_kit::SelectEvent& event, brix::App&) {
                confirmed.push_back(std::get<brix_kit::select_event::Confirm>(event).value);
              });
          return app.new_entity<SelectView>([&](brix::Context<SelectView>&) { return SelectView{select}; });
        });
    ASSERT_TRUE(handle) << handle.error().to_string();
    opened = *handle;
  }

  void TearDown() override {
    // The subscription and the entity handle are let go first, so the fixture holds neither while
    // the base class cleans up.
    confirms = brix::Subscription();
    state.reset();
    XServerAppTest::TearDown();
  }

  const State& select() { return app->borrow_mut()->read_entity(*state); }
  // Matches are indexes into the items given to set_items, not labels or values: after "ran" the
  // result is {2}.
  std::vector<size_t> shown() {
    brix::AppMut borrowed = app->borrow_mut();
    return borrowed->read_entity(borrowed->read_entity(*state).list()).model().matches();
  }
  // The state opens at once; the drop-down hears the pointer and the keys once a frame drew it.
  bool drawn_open() {
    return run_loop_until([&] {
      bool drawn = false;
      (void)app->borrow_mut()->update_window(opened->id, [&](brix::AnyView, brix::Window& window, brix::App& app) {
        const State& s = app.read_entity(*state);
        brix::Entity<brix_kit::InputState> query = app.read_entity(s.list()).query_input();
        // The focus compared is the one in the last rendered frame, so an open state whose query
        // input has not yet been drawn with focus counts as not ready.
        drawn = s.is_open() && window.rendered_frame().focus == app.read_entity(query).focus_handle().id();
      });
      return drawn;
    });
  }
  std::optional<size_t> highlighted() {
    brix::AppMut borrowed = app->borrow_mut();
    return borrowed->read_entity(borrowed->read_entity(*state).list()).model().highlighted_item();
  }
  std::optional<brix::Bounds<brix::Pixels>> row(size_t index) {
    brix::AppMut borrowed = app->borrow_mut();
    return borrowed->read_entity(borrowed->read_entity(*state).list()).scroll_handle().bounds_for_item(index);
  }

  // Window coordinates to the screen's; the server places the window where it likes.
  std::pair<int16_t, int16_t> on_screen(brix::Point<brix::Pixels> at) {
    // The origin is read afresh for each click: with the window at 100,50 the point 300,280
    // becomes 400,330. The cast drops fractions of a pixel.
    brix::Point<brix::Pixels> origin;
    (void)app->borrow_mut()->update_window(opened->id, [&](brix::AnyView, brix::Window& window, brix::App&) {
      origin = window.window_bounds().bounds.origin;
    });
    return {static_cast<int16_t>((origin.x + at.x).value), static_cast<int16_t>((origin.y + at.y).value)};
  }
  bool hovered() {
    bool hovered = false;
    (void)app->borrow_mut()->update_window(
        opened->id, [&](brix::AnyView, brix::Window& window, brix::App&) { hovered = window.is_hovered(); });
    return hovered;
  }
  void click(brix::Point<brix::Pixels> at) {
    auto [x, y] = on_screen(at);
    xcb_test_fake_input(peer, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XCB_NONE, x, y, 0);
    xcb_flush(peer);
    // A press the window takes before it knows the pointer is over it finds nothing hovered.
    ASSERT_TRUE(run_loop_until([&] { return hovered(); }));
    // The press and release carry no position of their own: the server puts them where the motion
    // left the pointer, so the motion has to come first.
    xcb_test_fake_input(peer, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(peer, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(peer);
  }
  void key(uint8_t keycode) {
    xcb_test_fake_input(peer, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(peer, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(peer);
  }
  // A key pressed again until it took effect: under load the server may hand a key to the
  // window before the window's last frame is ready for it.
  bool press_until(uint8_t keycode, const std::function<bool()>& done) {
    // The condition is tested before each press, so nothing is sent when it already holds. Each
    // press then gets two seconds to work before the key is sent again. A letter sent twice would
    // change the filter, so the tests type letters with key instead.
    return run_loop_until([&] {
      if (done()) return true;
      key(keycode);
      return run_loop_until(done, std::chrono::seconds(2));
    });
  }
  void click_select() {
    brix::Bounds<brix::Pixels> box = select().anchor();
    click({box.origin.x + brix::Pixels(20), box.origin.y + box.size.height * 0.5f});
  }

  std::optional<brix::Entity<State>> state;
  brix::Subscription confirms;
  // One entry for each Confirm event, in order, so comparing the whole vector also shows that no
  // second one came.
  std::vector<std::optional<uint64_t>> confirmed;
};

// The keys in the server's evdev keymap.
constexpr uint8_t kR = 27, kA = 38, kN = 57, kDown = 116, kReturn = 36, kEscape = 9;

TEST_F(SelectX11Test, TypingFiltersTheOpenListAndEnterChooses) {
  ASSERT_NO_FATAL_FAILURE(open_select());
  click_select();
  ASSERT_TRUE(drawn_open());
  key(kR);
  ASSERT_TRUE(run_loop_until([&] { return shown().size() == 2; }));
  key(kA);
  key(kN);
  ASSERT_TRUE(run_loop_until([&] { return shown() == std::vector<size_t>{2}; }));
  ASSERT_TRUE(press_until(kReturn, [&] { return !confirmed.empty(); }));
  EXPECT_EQ(confirmed, (std::vector<std::optional<uint64_t>>{2}));
  EXPECT_EQ(select().selected_index(), 2u);
  EXPECT_FALSE(select().is_open());
}

TEST_F(SelectX11Test, ThePointerChoosesARowAndAClickOutsideCloses) {
  ASSERT_NO_FATAL_FAILURE(open_select());
  click_select();
  ASSERT_TRUE(drawn_open());
  brix::Bounds<brix::Pixels> second = *row(1);
  click({second.origin.x + brix::Pixels(10), second.origin.y + second.size.height * 0.5f});
  ASSERT_TRUE(run_loop_until([&] { return !confirmed.empty(); }));
  EXPECT_EQ(confirmed, (std::vector<std::optional<uint64_t>>{1}));
  EXPECT_FALSE(select().is_open());

  click_select();
  ASSERT_TRUE(drawn_open());
  // This point is inside the 320 by 300 window but to the right of the select.
  click({brix::Pixels(300), brix::Pixels(280)});
  ASSERT_TRUE(run_loop_until([&] { return !select().is_open(); }));
  // Still the one entry from the row: closing by a click outside confirms nothing.
  EXPECT_EQ(confirmed.size(), 1u);
}

TEST_F(SelectX11Test, DownAndEscapeWorkFromTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(open_select());
  click_select();
  ASSERT_TRUE(drawn_open());
  // Escape closes the list without a Confirm and must leave the focus on the select, or the next
  // Down would not reach it.
  ASSERT_TRUE(press_until(kEscape, [&] { return !select().is_open(); }));
  EXPECT_TRUE(confirmed.empty());
  ASSERT_TRUE(press_until(kDown, [&] { return select().is_open(); })) << "Down opens the focused select";
  // If opening already highlighted the first item, this sends no key; otherwise Down is pressed
  // until item 0 is highlighted.
  ASSERT_TRUE(press_until(kDown, [&] { return highlighted() == 0u; }));
  ASSERT_TRUE(press_until(kReturn, [&] { return !confirmed.empty(); }));
  EXPECT_EQ(confirmed, (std::vector<std::optional<uint64_t>>{0}));
}

}  // namespace
}  // namespace kit_gallery
