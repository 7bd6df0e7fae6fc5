// A kit select in a window on a private X server, opened, filtered and chosen from with the
// pointer and the keys of the server's test extension.
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/elements/div/div.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework_windows/testing/run_loop_until.h"
#include "kit/select/select.h"
#include "kit/theme/theme.h"
#include "tools/kit_gallery/kit_x11_test.h"

namespace kit_gallery {
namespace {

using brix_windows::testing::run_loop_until;

struct Choice {
  brix::SharedString label;
  uint64_t value = 0;
};
using State = brix_kit::SelectState<Choice>;

struct SelectView {
  brix::Entity<State> state;
  brix::AnyElement render(brix::Window& window, brix::Context<SelectView>& cx) {
    brix::Div page = brix::div();
    page.style().padding.top = brix::DefiniteLength::pixels(20);
    page.style().padding.left = brix::DefiniteLength::pixels(20);
    page.style().size.width = brix::Length::fraction(1);
    page.style().size.height = brix::Length::fraction(1);
    return brix::AnyElement(
        std::move(page).child(brix_kit::Select(state).width(brix::Pixels(188)).render(window, cx.app())));
  }
};

class SelectX11Test : public KitX11Test {
 protected:
  void open_select() {
    ASSERT_NO_FATAL_FAILURE(open_window());
    focus_follows_pointer();
    ASSERT_TRUE(run_loop_until([&] { return select().anchor()->size.width.value > 0; })) << "the select is drawn";
  }

  void open_window() {
    brix::AppMut borrowed = app->borrow_mut();
    borrowed->update([](brix::App& app) { brix_kit::Theme::install_default(app); });
    brix::WindowParams params;
    params.bounds = brix::WindowBounds::windowed(
        brix::Bounds<brix::Pixels>{{brix::Pixels(0), brix::Pixels(0)}, {brix::Pixels(320), brix::Pixels(300)}});
    base::Result<brix::AnyWindowHandle> handle =
        borrowed->open_window<SelectView>(params, [&](brix::Window& window, brix::App& app) {
          brix::Entity<State> select = app.new_entity<State>([&](brix::Context<State>& cx) {
            State made(window, cx);
            made.set_items({{"Least shown first", 0}, {"Newest to oldest", 1}, {"Random", 2}}, window, cx);
            return made;
          });
          state = select;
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
    confirms = brix::Subscription();
    state.reset();
    KitX11Test::TearDown();
  }

  const State& select() { return app->borrow_mut()->read_entity(*state); }
  std::vector<size_t> shown() {
    brix::AppMut borrowed = app->borrow_mut();
    return borrowed->read_entity(borrowed->read_entity(*state).list()).model().matches();
  }
  std::optional<brix::Bounds<brix::Pixels>> row(size_t index) {
    brix::AppMut borrowed = app->borrow_mut();
    return borrowed->read_entity(borrowed->read_entity(*state).list()).scroll_handle().bounds_for_item(index);
  }

  // Window coordinates to the screen's; the server places the window where it likes.
  std::pair<int16_t, int16_t> on_screen(brix::Point<brix::Pixels> at) {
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
    xcb_test_fake_input(peer, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(peer, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(peer);
  }
  void click_select() {
    brix::Bounds<brix::Pixels> box = *select().anchor();
    click({box.origin.x + brix::Pixels(20), box.origin.y + box.size.height * 0.5f});
  }

  std::optional<brix::Entity<State>> state;
  brix::Subscription confirms;
  std::vector<std::optional<uint64_t>> confirmed;
};

// The keys in the server's evdev keymap.
constexpr uint8_t kR = 27, kA = 38, kN = 57, kDown = 116, kReturn = 36, kEscape = 9;

TEST_F(SelectX11Test, TypingFiltersTheOpenListAndEnterChooses) {
  ASSERT_NO_FATAL_FAILURE(open_select());
  click_select();
  ASSERT_TRUE(run_loop_until([&] { return select().is_open(); }));
  // The query takes keys once a frame drew it focused: until then, type again.
  ASSERT_TRUE(run_loop_until([&] {
    if (shown().size() == 1) return true;
    key(kR);
    return run_loop_until([&] { return shown().size() < 3; }, std::chrono::milliseconds(200));
  }));
  key(kA);
  key(kN);
  ASSERT_TRUE(run_loop_until([&] { return shown() == std::vector<size_t>{2}; }));
  key(kReturn);
  ASSERT_TRUE(run_loop_until([&] { return !confirmed.empty(); }));
  EXPECT_EQ(confirmed, (std::vector<std::optional<uint64_t>>{2}));
  EXPECT_EQ(select().selected_index(), 2u);
  EXPECT_FALSE(select().is_open());
}

TEST_F(SelectX11Test, ThePointerChoosesARowAndAClickOutsideCloses) {
  ASSERT_NO_FATAL_FAILURE(open_select());
  click_select();
  ASSERT_TRUE(run_loop_until([&] { return select().is_open() && row(1).has_value(); }));
  brix::Bounds<brix::Pixels> second = *row(1);
  click({second.origin.x + brix::Pixels(10), second.origin.y + second.size.height * 0.5f});
  ASSERT_TRUE(run_loop_until([&] { return !confirmed.empty(); }));
  EXPECT_EQ(confirmed, (std::vector<std::optional<uint64_t>>{1}));
  EXPECT_FALSE(select().is_open());

  click_select();
  ASSERT_TRUE(run_loop_until([&] { return select().is_open(); }));
  click({brix::Pixels(300), brix::Pixels(280)});
  ASSERT_TRUE(run_loop_until([&] { return !select().is_open(); }));
  EXPECT_EQ(confirmed.size(), 1u);
}

TEST_F(SelectX11Test, DownAndEscapeWorkFromTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(open_select());
  click_select();
  ASSERT_TRUE(run_loop_until([&] { return select().is_open(); }));
  key(kEscape);
  ASSERT_TRUE(run_loop_until([&] { return !select().is_open(); }));
  EXPECT_TRUE(confirmed.empty());
  key(kDown);
  ASSERT_TRUE(run_loop_until([&] { return select().is_open(); })) << "Down opens the focused select";
  key(kDown);
  key(kReturn);
  ASSERT_TRUE(run_loop_until([&] { return !confirmed.empty(); }));
  EXPECT_EQ(confirmed, (std::vector<std::optional<uint64_t>>{0}));
}

}  // namespace
}  // namespace kit_gallery
