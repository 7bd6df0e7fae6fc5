// The General page on a private X server under openbox, driven through the server's test
// extension as the user's keys and pointer drive it: a number typed and stepped, a switch
// turned, and config.json following each.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "base/testing/temp_dir.h"
#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/window/window.h"
#include "framework_windows/testing/run_loop_until.h"
#include "framework_windows/testing/x_server_app_test.h"
#include "framework_windows/window.h"
#include "host/win/openbox_peer.h"
#include "host/win/window.h"
#include "kit/input/input_state.h"
#include "kit/root/root.h"
#include "kit/select/select_state.h"
#include "src/app/ui_snapshot.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/settings_window.h"
#include "src/ui/state/store_test_support.h"
#include "src/ui/state/store_updates.h"
#include "src/ui/state/ui_store.h"

namespace settings_render {
namespace {

namespace settings = kivora::ui::settings;
namespace state = kivora::ui::state;
using brix_windows::testing::run_loop_until;
using Input = brix::Entity<brix_kit::InputState>;

class GeneralPageX11Test : public brix_windows::testing::XServerAppTest<state::testing::StoreTest> {
 protected:
  void SetUp() override {
    state::testing::StoreTest::SetUp();
    XServerAppTest::SetUp();
    if (!ready()) return;
    manager = host::win::testing::Openbox::start(server->display(), folder.path());
    KIVORA_REQUIRE_PEER(manager, "openbox");
    root = xcb_setup_roots_iterator(xcb_get_setup(peer)).data->root;
    ASSERT_NO_FATAL_FAILURE(start_app());
    start();
    brix::AppMut a = app->borrow_mut();
    a->refresh_displays();
    state::create_ui_store(*a, shared);
    settings::open_settings_window(shared, settings::SettingsPage::General, {}, *a);
    opened = a->read_entity(state::UiStoreHandle::lookup(*a)->store).settings_window;
    ASSERT_TRUE(opened);
    (void)a->update_window(opened->id, [&](brix::AnyView view, brix::Window& w, brix::App& inner) {
      auto& native = dynamic_cast<brix_windows::WindowsWindow&>(w.platform_window());
      surface = host::win::native_surface(native.state()->hwnd)->x_window;
      const brix::Entity<settings::SettingsView> found =
          *inner.read_entity(*view.downcast<brix_kit::Root>()).view().downcast<settings::SettingsView>();
      const settings::SettingsView& v = inner.read_entity(found);
      refresh_input = *v.refresh_minutes_input;
      hotspot_input = *v.hotspot_seconds_input;
      language_select = *v.language_select;
      strategy_select = *v.strategy_select;
    });
  }

  void TearDown() override {
    refresh_input.reset();
    hotspot_input.reset();
    language_select.reset();
    strategy_select.reset();
    XServerAppTest::TearDown();
    manager.reset();
    state::testing::StoreTest::TearDown();
  }

  bool active() {
    using Reply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;
    Reply reply(xcb_get_property_reply(
                    peer, xcb_get_property(peer, 0, root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr),
                &std::free);
    return reply && xcb_get_property_value_length(reply.get()) == 4 &&
           *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get())) == surface;
  }

  // Where the last frame drew the input's line, in the window; empty before it was drawn.
  brix::Bounds<brix::Pixels> line_of(const Input& input) {
    return app->borrow_mut()->read_entity(input).geometry()->line_bounds();
  }
  bool focused(const Input& input) {
    bool held = false;
    (void)app->borrow_mut()->update_window(
        opened->id, [&](brix::AnyView, brix::Window& w, brix::App& a) { held = a.read_entity(input).is_focused(w); });
    return held;
  }
  std::string text(const Input& input) { return app->borrow_mut()->read_entity(input).text(); }

  void move_to(int16_t x, int16_t y) {
    using Reply = std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)>;
    Reply at(xcb_translate_coordinates_reply(peer, xcb_translate_coordinates(peer, surface, root, x, y), nullptr),
             &std::free);
    ASSERT_TRUE(at);
    xcb_test_fake_input(peer, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, at->dst_x, at->dst_y, 0);
  }
  void press(uint8_t button) {
    xcb_test_fake_input(peer, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(peer, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(peer);
  }
  // Clicks the middle of the bounds until the click tells. Wheel turns the server had already
  // sent when the bounds came into view can still move the page between reading the bounds
  // and the press landing; a click that missed is made again where the bounds are then.
  template <class Bounds, class Done>
  bool click_until(Bounds bounds, Done done) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      const brix::Bounds<brix::Pixels> at = bounds();
      move_to(static_cast<int16_t>(at.origin.x.value + at.size.width.value / 2),
              static_cast<int16_t>(at.origin.y.value + at.size.height.value / 2));
      press(1);
      if (run_loop_until(done, std::chrono::seconds(4))) return true;
    }
    return false;
  }
  // A click in the middle of the input's line, once it is drawn.
  void click_into(const Input& input) {
    ASSERT_TRUE(run_loop_until([&] { return active() && line_of(input).size.width.value > 0; }));
    ASSERT_TRUE(click_until([&] { return line_of(input); }, [&] { return focused(input); }))
        << line_of(input).origin.x.value << "," << line_of(input).origin.y.value;
  }
  void key(uint8_t keycode) {
    xcb_test_fake_input(peer, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(peer, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(peer);
  }
  // The keys in the server's evdev keymap.
  static constexpr uint8_t kDigit9 = 18, kBackspace = 22, kTab = 23, kReturn = 36, kSpace = 65, kDown = 116;

  // Wheels the page until the bounds lie inside the page, below its header.
  template <class Bounds>
  bool wheel_until_shown(Bounds bounds) {
    auto shown = [&] {
      const brix::Bounds<brix::Pixels> at = bounds();
      return at.size.width.value > 0 && at.origin.y.value > 108 && at.origin.y.value < 560;
    };
    return run_loop_until([&] {
      if (!shown()) press(kWheelDown);
      return shown();
    });
  }
  static constexpr uint8_t kWheelDown = 5;

  base::testing::TempDir folder;
  std::unique_ptr<host::win::testing::Openbox> manager;
  xcb_window_t root = XCB_NONE;
  xcb_window_t surface = XCB_NONE;
  std::optional<Input> refresh_input;
  std::optional<Input> hotspot_input;
  std::optional<settings::ChoiceSelect> language_select;
  std::optional<settings::ChoiceSelect> strategy_select;
};

TEST_F(GeneralPageX11Test, TypedAndSteppedNumbersAndASwitchReachConfigJson) {
  // Typed past the range and entered: the input and config.json hold the range's end.
  ASSERT_NO_FATAL_FAILURE(click_into(*refresh_input));
  for (int i = 0; i < 4; ++i) key(kBackspace);
  key(kDigit9);
  key(kDigit9);
  ASSERT_TRUE(run_loop_until([&] { return text(*refresh_input) == "99"; })) << text(*refresh_input);
  EXPECT_EQ(saved("refresh_minutes"), "(absent)") << "typing alone stores nothing";
  key(kReturn);
  EXPECT_TRUE(run_loop_until([&] { return saved("refresh_minutes") == "60"; })) << saved("refresh_minutes");
  EXPECT_EQ(text(*refresh_input), "60");
  // Down steps by five.
  key(kDown);
  EXPECT_TRUE(run_loop_until([&] { return saved("refresh_minutes") == "55"; })) << saved("refresh_minutes");
  EXPECT_TRUE(run_loop_until([&] { return text(*refresh_input) == "55"; })) << text(*refresh_input);

  // The page scrolled down to the hotspot cycle, below the first screen.
  move_to(static_cast<int16_t>(line_of(*refresh_input).origin.x.value), 300);
  ASSERT_TRUE(wheel_until_shown([&] { return line_of(*hotspot_input); })) << line_of(*hotspot_input).origin.y.value;
  ASSERT_NO_FATAL_FAILURE(click_into(*hotspot_input));
  for (int i = 0; i < 4; ++i) key(kBackspace);
  key(kDigit9);
  ASSERT_TRUE(run_loop_until([&] { return text(*hotspot_input) == "9"; })) << text(*hotspot_input);
  // Leaving the input commits it; the keyboard's round then reaches "Start at login" and the
  // usage statistics' switch, which Space turns off.
  key(kTab);
  EXPECT_TRUE(run_loop_until([&] { return saved("hotspot_seconds") == "9"; }))
      << saved("hotspot_seconds") << " " << text(*hotspot_input) << " " << focused(*hotspot_input);
  EXPECT_EQ(saved("send_telemetry"), "true");
  key(kTab);
  key(kSpace);
  EXPECT_TRUE(run_loop_until([&] { return saved("send_telemetry") == "false"; })) << saved("send_telemetry");
}

TEST_F(GeneralPageX11Test, ChoosingJapaneseSwitchesTheWholePage) {
  ASSERT_TRUE(run_loop_until([&] { return active() && line_of(*refresh_input).size.width.value > 0; }));
  auto anchor = [&] { return app->borrow_mut()->read_entity(*language_select).anchor(); };
  move_to(static_cast<int16_t>(line_of(*refresh_input).origin.x.value), 300);
  ASSERT_TRUE(wheel_until_shown(anchor)) << anchor().origin.y.value;
  ASSERT_TRUE(click_until(anchor, [&] { return app->borrow_mut()->read_entity(*language_select).is_open(); }));
  // Keys go to the drop-down's query input, which holds the focus once the drop-down is drawn.
  const Input query = [&] {
    brix::AppMut a = app->borrow_mut();
    return a->read_entity(a->read_entity(*language_select).list()).query_input();
  }();
  ASSERT_TRUE(run_loop_until([&] { return line_of(query).size.width.value > 0; }));
  // The drop-down opens on "English"; the third row is "日本語".
  key(kDown);
  key(kDown);
  key(kReturn);
  // What the select held, for a failure to tell.
  auto held = [&] {
    std::string said = std::string("query focused ") + (focused(query) ? "yes" : "no");
    brix::AppMut a = app->borrow_mut();
    const auto& select = a->read_entity(*language_select);
    said += std::string(", open ") + (select.is_open() ? "yes" : "no") + ", selected " +
            std::to_string(select.selected_index().value_or(99)) + ", highlighted " +
            std::to_string(a->read_entity(select.list()).model().highlighted_item().value_or(99));
    return said;
  };
  ASSERT_TRUE(run_loop_until([&] { return saved("language") == "\"ja\""; })) << saved("language") << " " << held();

  // The coordinator, told the sources changed, publishes the view data in the new language;
  // the UI bridge brings it to the store.
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{3, 0}}));
  kivora::app::publish_ui_snapshot(*shared);
  ASSERT_TRUE(run_loop_until([&] { return !ui().snapshots.empty() && ui().snapshots.back().language == 2; }));
  kivora::app::UiSnapshot published = ui().snapshots.back();
  app->borrow_mut()->update([&](brix::App& a) { state::take_snapshot(a, std::move(published)); });
  EXPECT_TRUE(run_loop_until([&] {
    const auto& items = app->borrow_mut()->read_entity(*strategy_select).items();
    return items.size() == 3 && items[0].label == brix::SharedString("表示回数の少ない順");
  }));
  const auto& languages = app->borrow_mut()->read_entity(*language_select).items();
  ASSERT_EQ(languages.size(), 3u);
  EXPECT_EQ(languages[2].label, brix::SharedString("日本語"));
  EXPECT_EQ(app->borrow_mut()->read_entity(*language_select).selected_index(), std::optional<size_t>(2));
}

}  // namespace
}  // namespace settings_render
