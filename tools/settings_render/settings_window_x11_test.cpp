// The settings window on a private X server under openbox: opened once whatever asks, raised
// when asked again, its rail clicked through the server's test extension, closed by the window
// manager's close and opened afresh.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/testing/temp_dir.h"
#include "framework/app/app.h"
#include "framework/app/app_cell.h"
#include "framework/app/context.h"
#include "framework/window/window.h"
#include "framework_windows/platform.h"
#include "framework_windows/testing/assistive_tool.h"
#include "framework_windows/testing/private_x_server_test.h"
#include "framework_windows/testing/run_loop_until.h"
#include "framework_windows/testing/windowed_platform.h"
#include "framework_windows/window.h"
#include "host/win/message_loop.h"
#include "host/win/openbox_peer.h"
#include "host/win/window.h"
#include "kit/input/input_state.h"
#include "kit/root/root.h"
#include "src/app/feed_import.h"
#include "src/app/ui_snapshot.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/settings_window.h"
#include "src/ui/state/store_test_support.h"
#include "src/ui/state/store_updates.h"
#include "src/ui/state/ui_store.h"
#include "tools/demo_service/demo_service.h"

namespace settings_render {
namespace {

namespace win = host::win;
namespace settings = kivora::ui::settings;
namespace state = kivora::ui::state;
using brix_windows::testing::run_loop_until;

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

class SettingsWindowX11Test : public brix_windows::testing::PrivateXServerTest<state::testing::StoreTest> {
 protected:
  void SetUp() override {
    state::testing::StoreTest::SetUp();
    PrivateXServerTest::SetUp();
    if (!ready()) return;
    manager = win::testing::Openbox::start(server->display(), folder.path());
    KIVORA_REQUIRE_PEER(manager, "openbox");
    root = xcb_setup_roots_iterator(xcb_get_setup(peer)).data->root;
    start();
    auto made = brix_windows::testing::windowed_platform();
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    platform = std::shared_ptr<brix_windows::WindowsPlatform>(std::move(made).take());
    app = brix::App::with_quit_mode(brix::App::create(platform), brix::App::QuitMode::KeepRunningWithoutWindows);
    brix::AppMut borrowed = app->borrow_mut();
    borrowed->refresh_displays();
    state::create_ui_store(*borrowed, shared);
  }

  void TearDown() override {
    if (app) {
      const std::vector<brix::WindowId> ids = app->borrow_mut()->window_ids();
      for (brix::WindowId id : ids)
        (void)app->borrow_mut()->update_window(id, [](brix::AnyView, brix::Window& w, brix::App&) { w.remove(); });
    }
    while (auto m = win::peek_message()) win::dispatch_message(*m);
    app.reset();
    platform.reset();
    while (win::peek_message()) {
    }
    manager.reset();
    PrivateXServerTest::TearDown();
    state::testing::StoreTest::TearDown();
  }

  void open() { settings::open_settings_window(shared, std::nullopt, {}, *app->borrow_mut()); }
  std::optional<brix::AnyWindowHandle> remembered() {
    brix::AppMut a = app->borrow_mut();
    return a->read_entity(state::UiStoreHandle::lookup(*a)->store).settings_window;
  }
  // The X window of the remembered settings window, and its view.
  xcb_window_t surface() {
    xcb_window_t found = XCB_NONE;
    const brix::WindowId id = remembered()->id;
    (void)app->borrow_mut()->update_window(id, [&](brix::AnyView, brix::Window& w, brix::App&) {
      auto& native = dynamic_cast<brix_windows::WindowsWindow&>(w.platform_window());
      found = win::native_surface(native.state()->hwnd)->x_window;
    });
    return found;
  }
  settings::SettingsPage page() {
    const brix::WindowId id = remembered()->id;
    brix::AppMut a = app->borrow_mut();
    settings::SettingsPage shown{};
    (void)a->update_window(id, [&](brix::AnyView root, brix::Window&, brix::App& inner) {
      shown = inner
                  .read_entity(
                      *inner.read_entity(*root.downcast<brix_kit::Root>()).view().downcast<settings::SettingsView>())
                  .page;
    });
    return shown;
  }

  std::vector<xcb_window_t> words(xcb_window_t window, const char* name, xcb_atom_t type) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(peer, xcb_get_property(peer, 0, window, atom(name), type, 0, 1024), nullptr),
        &std::free);
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
  }
  std::vector<xcb_window_t> clients() { return words(root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW); }
  bool managed_and_focused(xcb_window_t window) {
    std::vector<xcb_window_t> listed = clients();
    return std::count(listed.begin(), listed.end(), window) == 1 &&
           words(root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW) == std::vector<xcb_window_t>{window};
  }
  // A message to the window manager about the window, as a taskbar or pager sends it.
  void tell_window_manager(xcb_window_t window, const char* type) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(type);
    message.data.data32[0] = 2;  // from a pager
    xcb_send_event(peer, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(peer);
  }
  // A click at a point of the window, through the server as the user's pointer makes it.
  void click(xcb_window_t window, int16_t x, int16_t y) {
    Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(peer, xcb_translate_coordinates(peer, window, root, x, y), nullptr),
        &std::free);
    ASSERT_TRUE(at);
    xcb_test_fake_input(peer, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, at->dst_x, at->dst_y, 0);
    xcb_test_fake_input(peer, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(peer, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(peer);
  }

  // The keys of Tab and Return in the server's evdev keymap.
  static constexpr uint8_t kTab = 23, kReturn = 36;
  void key(uint8_t keycode) {
    xcb_test_fake_input(peer, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(peer, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(peer);
  }

  // The keycode and shift state that type the character in the server's keymap.
  std::optional<std::pair<uint8_t, bool>> key_for(char c) {
    const xcb_setup_t* setup = xcb_get_setup(peer);
    const uint8_t first = setup->min_keycode;
    const uint8_t count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> map(
        xcb_get_keyboard_mapping_reply(peer, xcb_get_keyboard_mapping(peer, first, count), nullptr), &std::free);
    if (!map) return std::nullopt;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const uint8_t per = map->keysyms_per_keycode;
    for (uint8_t k = 0; k < count; ++k) {
      for (uint8_t column = 0; column < std::min<uint8_t>(per, 2); ++column) {
        if (syms[k * per + column] == static_cast<xcb_keysym_t>(static_cast<unsigned char>(c)))
          return std::pair<uint8_t, bool>{static_cast<uint8_t>(first + k), column == 1};
      }
    }
    return std::nullopt;
  }
  // Types the text as the keyboard would, key by key.
  void type(std::string_view text) {
    static constexpr uint8_t kShift = 50;
    for (char c : text) {
      std::optional<std::pair<uint8_t, bool>> found = key_for(c);
      ASSERT_TRUE(found) << "no key types " << c;
      if (found->second) xcb_test_fake_input(peer, XCB_KEY_PRESS, kShift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
      key(found->first);
      if (found->second) xcb_test_fake_input(peer, XCB_KEY_RELEASE, kShift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_flush(peer);
  }
  // The settings view's state, read in its window.
  template <class F>
  auto with_view(F&& f) {
    const brix::WindowId id = remembered()->id;
    brix::AppMut a = app->borrow_mut();
    std::optional<std::invoke_result_t<F&, const settings::SettingsView&, brix::Window&, brix::App&>> result;
    (void)a->update_window(id, [&](brix::AnyView root, brix::Window& window, brix::App& inner) {
      const auto view = *inner.read_entity(*root.downcast<brix_kit::Root>()).view().downcast<settings::SettingsView>();
      result.emplace(f(inner.read_entity(view), window, inner));
    });
    return *result;
  }

  base::testing::TempDir folder;
  std::unique_ptr<win::testing::Openbox> manager;
  xcb_window_t root = XCB_NONE;
  std::shared_ptr<brix_windows::WindowsPlatform> platform;
  std::shared_ptr<brix::AppCell> app;
};

TEST_F(SettingsWindowX11Test, OpensOnceSwitchesPagesFromTheRailAndClosesCleanly) {
  open();
  ASSERT_TRUE(remembered());
  const xcb_window_t first = surface();
  ASSERT_TRUE(run_loop_until([&] { return managed_and_focused(first); }));

  // A second request (the tray, a second start) raises the same window.
  const size_t listed = clients().size();
  open();
  EXPECT_TRUE(run_loop_until([&] { return managed_and_focused(first); }));
  EXPECT_EQ(clients().size(), listed);
  EXPECT_EQ(surface(), first);

  // The rail's entries: General is the fourth of the top group, About the last at the bottom.
  EXPECT_EQ(page(), settings::SettingsPage::Designers);
  click(first, 100, 34 + 10 + 3 * 40 + 18);
  EXPECT_TRUE(run_loop_until([&] { return page() == settings::SettingsPage::General; }));
  click(first, 100, 640 - 10 - 18);
  EXPECT_TRUE(run_loop_until([&] { return page() == settings::SettingsPage::About; }));

  // From the keyboard: Tab's round starts at the rail's first entry; Enter shows its page.
  key(kTab);
  key(kReturn);
  EXPECT_TRUE(run_loop_until([&] { return page() == settings::SettingsPage::Designers; }));
  key(kTab);
  key(kTab);
  key(kReturn);
  EXPECT_TRUE(run_loop_until([&] { return page() == settings::SettingsPage::Feeds; }));

  // The window manager's close: the store forgets it and the window goes.
  tell_window_manager(first, "_NET_CLOSE_WINDOW");
  EXPECT_TRUE(run_loop_until([&] {
    std::vector<xcb_window_t> now = clients();
    return !remembered() && std::find(now.begin(), now.end(), first) == now.end();
  }));

  // Asked again, a fresh window opens on the first page.
  open();
  ASSERT_TRUE(remembered());
  const xcb_window_t second = surface();
  EXPECT_NE(second, first);
  EXPECT_TRUE(run_loop_until([&] { return managed_and_focused(second); }));
  EXPECT_EQ(page(), settings::SettingsPage::Designers);
}

// A feed imported as the user does it: the address typed into the Feeds page's input and its
// import button pressed; the coordinator's part is played by the test, which hands the import the command the
// page sent and the window the view data the import published.
TEST_F(SettingsWindowX11Test, AFeedTypedIntoTheFeedsPageIsImportedAndShownAsABundleCard) {
  auto started = kivora::demo::DemoService::start();
  ASSERT_TRUE(started.ok()) << started.error().to_string();
  std::unique_ptr<kivora::demo::DemoService> service = std::move(started).take();
  settings::open_settings_window(shared, settings::SettingsPage::Feeds, {}, *app->borrow_mut());
  ASSERT_TRUE(remembered());
  const xcb_window_t window = surface();
  ASSERT_TRUE(run_loop_until([&] { return managed_and_focused(window); }));
  ASSERT_TRUE(run_loop_until([&] { return page() == settings::SettingsPage::Feeds; }));

  // A click in the address input gives it the keyboard.
  auto input_focused = [&] {
    return with_view([](const settings::SettingsView& v, brix::Window& w, brix::App& a) {
      return a.read_entity(*v.feed_url_input).is_focused(w);
    });
  };
  ASSERT_TRUE(run_loop_until([&] {
    return with_view([](const settings::SettingsView& v, brix::Window&, brix::App& a) {
      return a.read_entity(*v.feed_url_input).geometry()->line_bounds.size.width.value > 0;
    });
  }));
  const brix::Bounds<brix::Pixels> line = with_view([](const settings::SettingsView& v, brix::Window&, brix::App& a) {
    return a.read_entity(*v.feed_url_input).geometry()->line_bounds;
  });
  click(window, static_cast<int16_t>(line.origin.x.value + 8),
        static_cast<int16_t>(line.origin.y.value + line.size.height.value / 2));
  ASSERT_TRUE(run_loop_until(input_focused));

  const std::string address = service->url() + "/feeds/thumb.json";
  type(address);
  ASSERT_TRUE(run_loop_until([&] {
    return with_view([&](const settings::SettingsView& v, brix::Window&, brix::App& a) {
      return a.read_entity(*v.feed_url_input).value() == address;
    });
  }));
  // The import button, enabled by what was typed, is the next stop of Tab's round.
  key(kTab);
  key(kReturn);

  std::vector<uint8_t> expected{15};
  expected.insert(expected.end(), address.begin(), address.end());
  std::vector<std::vector<uint8_t>> commands;
  ASSERT_TRUE(run_loop_until([&] {
    for (std::vector<uint8_t>& command : sent()) commands.push_back(std::move(command));
    return !commands.empty();
  }));
  EXPECT_EQ(commands, (std::vector<std::vector<uint8_t>>{expected}));
  EXPECT_TRUE(with_view([](const settings::SettingsView& v, brix::Window&, brix::App& a) {
    return a.read_entity(*v.feed_url_input).value().empty();
  })) << "the input empties once the address is sent";

  kivora::app::request_import_feed(shared, address);
  ASSERT_TRUE(run_loop_until([&] {
    auto import = shared->import_status.lock();
    return !import->busy && !import->result.empty();
  }));
  kivora::app::publish_ui_snapshot(*shared);
  std::optional<kivora::app::UiSnapshot> published;
  ASSERT_TRUE(run_loop_until([&] {
    for (kivora::app::UiSnapshot& snapshot : ui().snapshots) published = std::move(snapshot);
    ui().snapshots.clear();
    return published && !published->feed_bundles.empty();
  }));
  state::take_snapshot(*app->borrow_mut(), *published);

  // The card of the lone bundle opens expanded; config.json holds the bundle, switched on.
  ASSERT_TRUE(run_loop_until([&] {
    return with_view(
        [](const settings::SettingsView& v, brix::Window&, brix::App&) { return v.expanded_bundles.size() == 1; });
  }));
  EXPECT_TRUE(with_view([&](const settings::SettingsView& v, brix::Window&, brix::App&) {
    return v.expanded_bundles.contains(published->feed_bundles[0].id);
  }));
  const std::string feeds = saved("external_feeds");
  EXPECT_NE(feeds.find("\"url\":\"" + address + "\""), std::string::npos) << feeds;
  EXPECT_NE(feeds.find("\"kind\":\"bundle\""), std::string::npos) << feeds;
  EXPECT_NE(feeds.find("\"enabled\":true"), std::string::npos) << feeds;
}

// A server that takes the connection and never answers: while the import waits on it, the
// page shows the import running and the window goes on answering the user; when the server
// goes, the page shows the failure and nothing of the feed was saved.
TEST_F(SettingsWindowX11Test, AnImportFromASilentServerLeavesTheWindowAnswering) {
  const int silent = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(silent, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(listen(silent, 4), 0);
  socklen_t length = sizeof at;
  ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&at), &length), 0);
  const std::string address = "http://127.0.0.1:" + std::to_string(ntohs(at.sin_port)) + "/feed.json";

  settings::open_settings_window(shared, settings::SettingsPage::Feeds, {}, *app->borrow_mut());
  ASSERT_TRUE(remembered());
  const xcb_window_t window = surface();
  ASSERT_TRUE(run_loop_until([&] { return managed_and_focused(window); }));
  // The coordinator's part: the import, and its view data handed to the window.
  auto show_published = [&] {
    kivora::app::publish_ui_snapshot(*shared);
    std::optional<kivora::app::UiSnapshot> published;
    EXPECT_TRUE(run_loop_until([&] {
      for (kivora::app::UiSnapshot& snapshot : ui().snapshots) published = std::move(snapshot);
      ui().snapshots.clear();
      return published.has_value();
    }));
    if (published) state::take_snapshot(*app->borrow_mut(), *published);
  };
  kivora::app::request_import_feed(shared, address);
  show_published();
  auto snapshot = [&] {
    brix::AppMut a = app->borrow_mut();
    return a->read_entity(state::UiStoreHandle::lookup(*a)->store).snapshot;
  };
  EXPECT_TRUE(snapshot().import_busy);

  // The rail still switches pages while the import waits.
  click(window, 100, 34 + 10 + 3 * 40 + 18);
  EXPECT_TRUE(run_loop_until([&] { return page() == settings::SettingsPage::General; }));
  click(window, 100, 34 + 10 + 2 * 40 + 18);
  EXPECT_TRUE(run_loop_until([&] { return page() == settings::SettingsPage::Feeds; }));
  EXPECT_TRUE(shared->import_status.lock()->busy);

  close(silent);
  ASSERT_TRUE(run_loop_until([&] { return !shared->import_status.lock()->busy; }, std::chrono::seconds(60)));
  show_published();
  EXPECT_FALSE(snapshot().import_busy);
  EXPECT_TRUE(std::string(snapshot().import_error.view()).starts_with("Could not reach feed: "))
      << snapshot().import_error.view();
  EXPECT_EQ(saved("external_feeds").find("feed.json"), std::string::npos) << saved("external_feeds");
}

// What an assistive tool reads of the window over the accessibility bus: its title and the
// rail's entries by their names, each a stop of the keyboard's round.
TEST_F(SettingsWindowX11Test, AnAssistiveToolReadsTheWindowAndItsRail) {
  KIVORA_REQUIRE_ASSISTIVE_TOOL();
  const char* source = std::getenv("KIVORA_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "KIVORA_SOURCE_DIR names the source tree";
  open();
  ASSERT_TRUE(remembered());
  // The gallery's reader reads any window of a process the same way.
  auto tool =
      brix_windows::testing::AssistiveTool::start(std::string(source) + "/tools/kit_gallery/read_gallery_tree.py");
  ASSERT_TRUE(tool);
  ASSERT_TRUE(tool->pump_until_said("done")) << tool->report();
  std::vector<std::string> lines = tool->lines();
  for (const char* expected : {
           "window\tkivora settings\tframe",
           "node\tDesigners\tpush button\tfocusable",
           "node\tCustom\tpush button\tfocusable",
           "node\tFeeds\tpush button\tfocusable",
           "node\tGeneral\tpush button\tfocusable",
           "node\tProfile\tpush button\tfocusable",
           "node\tAbout\tpush button\tfocusable",
       }) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << tool->report();
  }
}

}  // namespace
}  // namespace settings_render
