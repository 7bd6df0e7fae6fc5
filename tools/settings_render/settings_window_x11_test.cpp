// The settings window on a private X server under openbox: opened once whatever asks, raised
// when asked again, its rail clicked through the server's test extension, closed by the window
// manager's close and opened afresh.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/window/window.h"
#include "framework_windows/testing/assistive_tool.h"
#include "framework_windows/testing/run_loop_until.h"
#include "kit/root/root.h"
#include "lib/json/date_time.h"
#include "lib/json/json.h"
#include "src/app/designer_view.h"
#include "src/feeds/sync/read_bundle.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/settings_window.h"
#include "src/ui/state/store_test_support.h"
#include "src/ui/state/ui_store.h"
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
