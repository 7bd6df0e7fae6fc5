// The Custom page on a private X server under openbox, signed in against the demo service with
// the coordinator running: two news sources ticked and subscribed, one subscription paused and
// one deleted, each by the pointer through the server's test extension, while the service sees
// the requests and the page follows the view data they bring back.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "framework/app/app.h"
#include "framework/app/app_cell.h"
#include "framework/app/context.h"
#include "framework/window/window.h"
#include "framework_windows/platform.h"
#include "framework_windows/testing/private_x_server_test.h"
#include "framework_windows/testing/run_loop_until.h"
#include "framework_windows/testing/windowed_platform.h"
#include "framework_windows/window.h"
#include "host/win/message_loop.h"
#include "host/win/openbox_peer.h"
#include "host/win/window.h"
#include "lib/json/json.h"
#include "src/app/coordinator_test_support.h"
#include "src/ui/settings/custom_source_choices.h"
#include "src/ui/settings/settings_window.h"
#include "src/ui/state/store_updates.h"
#include "src/ui/state/ui_store.h"
#include "tools/settings_render/store_ui.h"

namespace settings_render {
namespace {

namespace win = host::win;
namespace settings = kivora::ui::settings;
namespace state = kivora::ui::state;
namespace app = kivora::app;
using brix_windows::testing::run_loop_until;

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

using testing::StoreUi;

class CustomPageX11Test : public brix_windows::testing::PrivateXServerTest<app::testing::DemoServiceTest> {
 protected:
  void SetUp() override {
    DemoServiceTest::SetUp();
    PrivateXServerTest::SetUp();
    if (!ready()) return;
    manager = win::testing::Openbox::start(server->display(), folder.path());
    KIVORA_REQUIRE_PEER(manager, "openbox");
    root = xcb_setup_roots_iterator(xcb_get_setup(peer)).data->root;
    auto made = brix_windows::testing::windowed_platform();
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    platform = std::shared_ptr<brix_windows::WindowsPlatform>(std::move(made).take());
    ui_app = brix::App::with_quit_mode(brix::App::create(platform), brix::App::QuitMode::KeepRunningWithoutWindows);
    ui_app->borrow_mut()->refresh_displays();
  }

  void TearDown() override {
    if (ui_app) {
      const std::vector<brix::WindowId> ids = ui_app->borrow_mut()->window_ids();
      // The tree asked for by the test is no longer wanted: the window goes as a window no tool
      // read does.
      for (brix::WindowId id : ids) {
        (void)ui_app->borrow_mut()->update_window(id, [](brix::AnyView, brix::Window& w, brix::App&) {
          w.accessibility().requested()->store(false);
          w.remove();
        });
      }
    }
    while (auto m = win::peek_message()) win::dispatch_message(*m);
    ui_app.reset();
    platform.reset();
    while (win::peek_message()) {
    }
    manager.reset();
    PrivateXServerTest::TearDown();
    DemoServiceTest::TearDown();
  }

  // The coordinator's posts so far, into the store, as the launch's receiver runs them.
  void pump_bridge() {
    brix::AppMut a = ui_app->borrow_mut();
    while (auto message = app::testing::bridge().try_recv()) {
      a->update([&](brix::App& inner) {
        StoreUi ui(inner);
        (*message)(ui);
      });
    }
  }
  // Runs the window's loop, with the bridge, until the condition holds.
  bool until(const std::function<bool()>& condition) {
    return run_loop_until([&] {
      pump_bridge();
      return condition();
    });
  }

  app::UiSnapshot snapshot() {
    brix::AppMut a = ui_app->borrow_mut();
    return a->read_entity(state::UiStoreHandle::lookup(*a)->store).snapshot;
  }

  brix::WindowId window_id() {
    brix::AppMut a = ui_app->borrow_mut();
    return a->read_entity(state::UiStoreHandle::lookup(*a)->store).settings_window->id;
  }
  xcb_window_t surface() {
    const brix::WindowId id = window_id();
    xcb_window_t found = XCB_NONE;
    (void)ui_app->borrow_mut()->update_window(id, [&](brix::AnyView, brix::Window& w, brix::App&) {
      auto& native = dynamic_cast<brix_windows::WindowsWindow&>(w.platform_window());
      found = win::native_surface(native.state()->hwnd)->x_window;
    });
    return found;
  }

  // The window's last accessibility tree: every node, as an assistive tool would read it.
  std::vector<host::a11y::Node> nodes() {
    std::vector<host::a11y::Node> all;
    const brix::WindowId id = window_id();
    (void)ui_app->borrow_mut()->update_window(id, [&](brix::AnyView, brix::Window& w, brix::App&) {
      const std::optional<brix::A11yLastUpdate>& last = w.accessibility().last_update();
      if (!last) return;
      for (const auto& [id, node] : last->update.nodes) all.push_back(node);
    });
    return all;
  }
  // The nodes of the role and name, top to bottom.
  std::vector<host::a11y::Node> named(host::a11y::Role role, const std::string& name) {
    std::vector<host::a11y::Node> found;
    for (const host::a11y::Node& node : nodes())
      if (node.role == role && node.name == name && node.bounds) found.push_back(node);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.bounds->y0 < b.bounds->y0; });
    return found;
  }
  size_t count(host::a11y::Role role, const std::string& name) { return named(role, name).size(); }
  // The named nodes with their tops, for a failure's message.
  std::string described() {
    std::string seen;
    for (const host::a11y::Node& node : nodes()) {
      if (!node.name.empty() && node.bounds) seen += node.name + "@" + std::to_string(int(node.bounds->y0)) + " ";
    }
    return seen;
  }

  // A click on the centre of the nth such node, by the pointer's press and release as the
  // server makes them, once the tree has it; the wheel scrolls the page until it is in view.
  void click_node(host::a11y::Role role, const std::string& name, size_t nth = 0) {
    std::optional<host::a11y::Rect> bounds;
    for (int turns = 0; turns < 20; ++turns) {
      ASSERT_TRUE(until([&] {
        std::vector<host::a11y::Node> found = named(role, name);
        if (found.size() > nth) bounds = *found[nth].bounds;
        return bounds.has_value();
      })) << name
          << " #" << nth << " among " << described();
      if (bounds->y1 < kViewportHeight - 8) break;
      // One notch down, then the page drawn where it scrolled to.
      const double was = bounds->y0;
      pointer(surface(), 500, 400);
      button(5);
      ASSERT_TRUE(until([&] {
        std::vector<host::a11y::Node> found = named(role, name);
        return found.size() > nth && found[nth].bounds->y0 != was;
      })) << name
          << " does not scroll into view";
      bounds.reset();
    }
    ASSERT_LT(bounds->y1, kViewportHeight - 8) << name << " stays below the window";
    pointer(surface(), static_cast<int16_t>((bounds->x0 + bounds->x1) / 2),
            static_cast<int16_t>((bounds->y0 + bounds->y1) / 2));
    button(1);
  }
  void pointer(xcb_window_t window, int16_t x, int16_t y) {
    Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(peer, xcb_translate_coordinates(peer, window, root, x, y), nullptr),
        &std::free);
    ASSERT_TRUE(at);
    xcb_test_fake_input(peer, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, at->dst_x, at->dst_y, 0);
    xcb_flush(peer);
  }
  void button(uint8_t which) {
    xcb_test_fake_input(peer, XCB_BUTTON_PRESS, which, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(peer, XCB_BUTTON_RELEASE, which, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(peer);
  }

  static constexpr double kViewportHeight = 640;

  base::testing::TempDir folder;
  std::unique_ptr<win::testing::Openbox> manager;
  xcb_window_t root = XCB_NONE;
  std::shared_ptr<brix_windows::WindowsPlatform> platform;
  std::shared_ptr<brix::AppCell> ui_app;
};

TEST_F(CustomPageX11Test, SubscribesToTwoSourcesPausesOneAndDeletesOne) {
  launch(kivora::account::testing::demo_session(*service), service->url());
  // The start loads the catalogue and the list, and reads the account, which loads them again.
  ASSERT_TRUE(app::testing::eventually(
      [&] {
        return service->requests_to("/api/custom-subscriptions/catalog").size() == 2 &&
               !shared->custom_form.lock()->busy && shared->state->lock()->account.has_value();
      },
      "both loads"));
  settle();
  {
    brix::AppMut a = ui_app->borrow_mut();
    state::create_ui_store(*a, shared);
  }
  pump_bridge();
  settings::open_settings_window(shared, settings::SettingsPage::Custom, {}, *ui_app->borrow_mut());
  // What an assistive tool asks for: the window's tree, with each control's bounds.
  const brix::WindowId id = window_id();
  (void)ui_app->borrow_mut()->update_window(id, [](brix::AnyView, brix::Window& w, brix::App&) {
    w.accessibility().requested()->store(true);
    w.refresh();
  });
  // Tall enough for the form and the list at once, through the window manager.
  ASSERT_TRUE(until([&] { return count(host::a11y::Role::button, "Subscribe selected") == 1; }));

  // Two sources that can be ordered, ticked by the pointer.
  std::vector<app::CustomSourceRow> open;
  for (const app::CustomSourceRow& choice : snapshot().custom_sources)
    if (!choice.subscribed && !choice.locked) open.push_back(choice);
  ASSERT_GE(open.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    click_node(host::a11y::Role::check_box, settings::custom_source_label(open[i]));
    ASSERT_TRUE(until([&] { return snapshot().custom_selected_count == i + 1; })) << "tick " << i;
  }
  // The page follows: both chips ticked, the order button enabled.
  EXPECT_TRUE(until([&] {
    for (size_t i = 0; i < 2; ++i) {
      std::vector<host::a11y::Node> chip = named(host::a11y::Role::check_box, settings::custom_source_label(open[i]));
      if (chip.empty() || chip[0].properties.toggled != host::a11y::Toggled::on) return false;
    }
    return true;
  }));

  click_node(host::a11y::Role::button, "Subscribe selected");
  ASSERT_TRUE(until([&] {
    const app::UiSnapshot now = snapshot();
    return now.custom_subscriptions.size() == 2 && !now.custom_busy && count(host::a11y::Role::button, "Delete") == 2;
  })) << "subscriptions "
      << snapshot().custom_subscriptions.size() << ", message " << snapshot().custom_message.view() << ", orders "
      << service->requests_to("/api/custom-subscriptions/batch").size() << ", Delete buttons "
      << count(host::a11y::Role::button, "Delete");
  std::vector<kivora::demo::RecordedRequest> batch = service->requests_to("/api/custom-subscriptions/batch");
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(batch[0].method, "POST");
  auto body = json::json_parse_value(batch[0].body);
  ASSERT_TRUE(body.ok());
  const json::JsonValue* sources = body->find("source_ids");
  ASSERT_NE(sources, nullptr);
  std::vector<int64_t> ordered{open[0].id, open[1].id};
  std::sort(ordered.begin(), ordered.end());
  ASSERT_EQ(sources->as_array().size(), 2u);
  EXPECT_EQ(sources->as_array()[0].as_number().u, static_cast<uint64_t>(ordered[0]));
  EXPECT_EQ(sources->as_array()[1].as_number().u, static_cast<uint64_t>(ordered[1]));
  EXPECT_EQ(service->subscriptions().size(), 2u);
  EXPECT_EQ(snapshot().custom_selected_count, 0u) << "a successful order empties the selection";

  // The first row paused: the service is asked, the row offers Resume.
  const int64_t first = snapshot().custom_subscriptions[0].id;
  click_node(host::a11y::Role::button, "Pause", 0);
  ASSERT_TRUE(until([&] {
    const app::UiSnapshot now = snapshot();
    return !now.custom_busy && !now.custom_subscriptions[0].enabled && count(host::a11y::Role::button, "Resume") == 1;
  }));
  std::vector<kivora::demo::RecordedRequest> patched =
      service->requests_to("/api/custom-subscriptions/" + std::to_string(first));
  ASSERT_EQ(patched.size(), 1u);
  EXPECT_EQ(patched[0].method, "PATCH");
  EXPECT_NE(patched[0].body.find(R"("enabled":false)"), std::string::npos) << patched[0].body;

  // The second row deleted: one row and one subscription are left.
  const int64_t second = snapshot().custom_subscriptions[1].id;
  click_node(host::a11y::Role::button, "Delete", 1);
  ASSERT_TRUE(until(
      [&] { return snapshot().custom_subscriptions.size() == 1 && count(host::a11y::Role::button, "Delete") == 1; }));
  std::vector<kivora::demo::RecordedRequest> deleted =
      service->requests_to("/api/custom-subscriptions/" + std::to_string(second));
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].method, "DELETE");
  ASSERT_EQ(service->subscriptions().size(), 1u);
  EXPECT_EQ(service->subscriptions()[0].id, first);
  EXPECT_FALSE(service->subscriptions()[0].enabled);
}

}  // namespace
}  // namespace settings_render
