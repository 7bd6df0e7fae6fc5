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
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/window/window.h"
#include "framework_windows/testing/assistive_tool.h"
#include "framework_windows/testing/run_loop_until.h"
#include "framework_windows/testing/windowed_platform.h"
#include "framework_windows/window.h"
#include "host/win/message_loop.h"
#include "host/win/openbox_peer.h"
#include "host/win/window.h"
#include "kit/input/input_state.h"
#include "kit/root/root.h"
#include "lib/json/date_time.h"
#include "lib/json/json.h"
#include "src/app/designer_view.h"
#include "src/app/feed_import.h"
#include "src/app/ui_snapshot.h"
#include "src/feeds/sync/read_bundle.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/settings_window.h"
#include "src/ui/state/store_test_support.h"
#include "src/ui/state/store_updates.h"
#include "src/ui/state/ui_store.h"
#include "tools/demo_service/demo_service.h"
#include "tools/demo_service/documents.h"
#include "tools/settings_render/settings_x11_fixture.h"

namespace settings_render {
namespace {

namespace win = host::win;
namespace settings = kivora::ui::settings;
namespace state = kivora::ui::state;
using brix_windows::testing::run_loop_until;

class SettingsWindowX11Test : public testing::SettingsX11Test<state::testing::StoreTest> {
 protected:
  void SetUp() override {
    state::testing::StoreTest::SetUp();
    XServer::SetUp();
    if (!ready()) return;
    start_window_manager();
    if (!ready()) return;
    start();
    start_app();
  }

  void open() { settings::open_settings_window(shared, std::nullopt, {}, *app->borrow_mut()); }
  // Runs `f` on the settings view, which then renders again.
  template <class F>
  void with_view(F&& f) {
    const brix::WindowId id = remembered()->id;
    brix::AppMut a = app->borrow_mut();
    (void)a->update_window(id, [&](brix::AnyView root, brix::Window&, brix::App& inner) {
      brix::Entity<settings::SettingsView> view =
          *inner.read_entity(*root.downcast<brix_kit::Root>()).view().downcast<settings::SettingsView>();
      inner.update_entity(view, [&](settings::SettingsView& v, brix::Context<settings::SettingsView>& cx) {
        f(v);
        cx.notify();
      });
    });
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
    testing::Reply<xcb_get_keyboard_mapping_reply_t> map(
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
  auto read_view(F&& f) {
    const brix::WindowId id = remembered()->id;
    brix::AppMut a = app->borrow_mut();
    std::optional<std::invoke_result_t<F&, const settings::SettingsView&, brix::Window&, brix::App&>> result;
    (void)a->update_window(id, [&](brix::AnyView root, brix::Window& window, brix::App& inner) {
      const auto view = *inner.read_entity(*root.downcast<brix_kit::Root>()).view().downcast<settings::SettingsView>();
      result.emplace(f(inner.read_entity(view), window, inner));
    });
    return *result;
  }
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
  EXPECT_EQ(settings_page(), settings::SettingsPage::Designers);
  click(first, 100, 34 + 10 + 3 * 40 + 18);
  EXPECT_TRUE(run_loop_until([&] { return settings_page() == settings::SettingsPage::General; }));
  click(first, 100, 640 - 10 - 18);
  EXPECT_TRUE(run_loop_until([&] { return settings_page() == settings::SettingsPage::About; }));

  // From the keyboard: Tab's round starts at the rail's first entry; Enter shows its page.
  key(kTab);
  key(kReturn);
  EXPECT_TRUE(run_loop_until([&] { return settings_page() == settings::SettingsPage::Designers; }));
  key(kTab);
  key(kTab);
  key(kReturn);
  EXPECT_TRUE(run_loop_until([&] { return settings_page() == settings::SettingsPage::Feeds; }));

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
  EXPECT_EQ(settings_page(), settings::SettingsPage::Designers);
}

// The demo service's bundle as the last refresh stored it, no designer in use yet: the
// page of its first designer offers it, and the button makes it the one in use.
TEST_F(SettingsWindowX11Test, ADesignersPageMakesItTheDesignerInUse) {
  const std::string origin = "http://127.0.0.1:9";
  auto document = json::json_parse_value(kivora::demo::bundle_json(origin, "en", json::UtcTime::now()));
  ASSERT_TRUE(document.ok());
  shared->config.lock()->designer.reset();
  kivora::app::DesignerViews views;
  {
    auto locked = shared->state->lock();
    locked->thumb = kivora::sync::read_bundle(std::move(*document), origin + "/feeds/thumb.json");
    views = kivora::app::build_designer_views(*locked, *shared->config.lock(), {}, {}, folder.path());
  }
  ASSERT_FALSE(views.designers.empty());
  const kivora::app::DesignerCard& offered = views.designers.front();
  ASSERT_FALSE(offered.locked);
  ASSERT_FALSE(offered.is_current);
  {
    brix::AppMut a = app->borrow_mut();
    a->update_entity(state::UiStoreHandle::lookup(*a)->store,
                     [&](state::UiStore& store, brix::Context<state::UiStore>& cx) {
                       store.snapshot.designers = views.designers;
                       store.snapshot.designer_previews = views.previews;
                       store.snapshot.designer_sources = views.sources;
                       store.snapshot.designer_groups = views.groups;
                       store.snapshot.has_designers = true;
                       cx.notify();
                     });
  }
  open();
  ASSERT_TRUE(remembered());
  const xcb_window_t window = surface();
  ASSERT_TRUE(run_loop_until([&] { return managed_and_focused(window); }));
  with_view([&](settings::SettingsView& view) { view.open_designer = offered.name; });

  // The button stands 20 px in from the banner's right and 16 px up from its bottom, as the
  // reference pictures of the page draw it in a window of this size. The pointer comes onto
  // the banner first, as a hand brings it, and the banner hears it.
  EXPECT_EQ(saved("designer"), "(absent)");
  point(window, 738, 423);
  bool over_banner = false;
  EXPECT_TRUE(run_loop_until([&] {
    with_view([&](settings::SettingsView& view) { over_banner = view.designer_busy; });
    return over_banner;
  }));
  click(window, 738, 423);
  EXPECT_TRUE(run_loop_until([&] { return saved("designer") == "\"" + std::string(offered.name.view()) + "\""; }))
      << saved("designer");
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
  ASSERT_TRUE(run_loop_until([&] { return settings_page() == settings::SettingsPage::Feeds; }));

  // A click in the address input gives it the keyboard.
  auto input_focused = [&] {
    return read_view([](const settings::SettingsView& v, brix::Window& w, brix::App& a) {
      return a.read_entity(*v.feed_url_input).is_focused(w);
    });
  };
  ASSERT_TRUE(run_loop_until([&] {
    return read_view([](const settings::SettingsView& v, brix::Window&, brix::App& a) {
      return a.read_entity(*v.feed_url_input).geometry()->line_bounds().size.width.value > 0;
    });
  }));
  const brix::Bounds<brix::Pixels> line = read_view([](const settings::SettingsView& v, brix::Window&, brix::App& a) {
    return a.read_entity(*v.feed_url_input).geometry()->line_bounds();
  });
  click(window, static_cast<int16_t>(line.origin.x.value + 8),
        static_cast<int16_t>(line.origin.y.value + line.size.height.value / 2));
  ASSERT_TRUE(run_loop_until(input_focused));

  const std::string address = service->url() + "/feeds/thumb.json";
  type(address);
  ASSERT_TRUE(run_loop_until([&] {
    return read_view([&](const settings::SettingsView& v, brix::Window&, brix::App& a) {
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
  EXPECT_TRUE(read_view([](const settings::SettingsView& v, brix::Window&, brix::App& a) {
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
    return read_view(
        [](const settings::SettingsView& v, brix::Window&, brix::App&) { return v.expanded_bundles.size() == 1; });
  }));
  EXPECT_TRUE(read_view([&](const settings::SettingsView& v, brix::Window&, brix::App&) {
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
  EXPECT_TRUE(run_loop_until([&] { return settings_page() == settings::SettingsPage::General; }));
  click(window, 100, 34 + 10 + 2 * 40 + 18);
  EXPECT_TRUE(run_loop_until([&] { return settings_page() == settings::SettingsPage::Feeds; }));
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
