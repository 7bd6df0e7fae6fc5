#pragma once

// What the settings window's tests on a private X server share: openbox managing the
// server's windows, the real platform and an App on it with the UI store, the settings
// window's X window, and the user's pointer and keyboard through the server's test extension.

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "base/testing/temp_dir.h"
#include "framework/app/app.h"
#include "framework/app/app_cell.h"
#include "framework/window/window.h"
#include "framework_windows/platform.h"
#include "framework_windows/testing/private_x_server_test.h"
#include "framework_windows/testing/windowed_platform.h"
#include "framework_windows/window.h"
#include "host/win/message_loop.h"
#include "host/win/openbox_peer.h"
#include "host/win/window.h"
#include "kit/root/root.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/state/ui_store.h"

namespace settings_render::testing {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// `Base` gives the shared context (`shared`) and its own set-up and tear-down, which this
// fixture's run around the X server's.
template <class Base>
class SettingsX11Test : public brix_windows::testing::PrivateXServerTest<Base> {
 protected:
  using XServer = brix_windows::testing::PrivateXServerTest<Base>;

  // After the X server's set-up, once ready(): the window manager.
  void start_window_manager() {
    manager = host::win::testing::Openbox::start(this->server->display(), folder.path());
    KIVORA_REQUIRE_PEER(manager, "openbox");
    root = xcb_setup_roots_iterator(xcb_get_setup(this->peer)).data->root;
  }

  // Once the shared context exists: the platform, an App that outlives its windows, and the
  // UI store over the context.
  void start_app() {
    auto made = brix_windows::testing::windowed_platform();
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    platform = std::shared_ptr<brix_windows::WindowsPlatform>(std::move(made).take());
    app = brix::App::with_quit_mode(brix::App::create(platform), brix::App::QuitMode::KeepRunningWithoutWindows);
    brix::AppMut borrowed = app->borrow_mut();
    borrowed->refresh_displays();
    kivora::ui::state::create_ui_store(*borrowed, this->shared);
  }

  void TearDown() override {
    if (app) {
      const std::vector<brix::WindowId> ids = app->borrow_mut()->window_ids();
      for (brix::WindowId id : ids)
        (void)app->borrow_mut()->update_window(id, [](brix::AnyView, brix::Window& w, brix::App&) { w.remove(); });
    }
    while (auto m = host::win::peek_message()) host::win::dispatch_message(*m);
    app.reset();
    platform.reset();
    while (host::win::peek_message()) {
    }
    manager.reset();
    XServer::TearDown();
    Base::TearDown();
  }

  std::optional<brix::AnyWindowHandle> remembered() {
    brix::AppMut a = app->borrow_mut();
    return a->read_entity(kivora::ui::state::UiStoreHandle::lookup(*a)->store).settings_window;
  }
  // The X window of the remembered settings window.
  xcb_window_t surface() {
    xcb_window_t found = XCB_NONE;
    const brix::WindowId id = remembered()->id;
    (void)app->borrow_mut()->update_window(id, [&](brix::AnyView, brix::Window& w, brix::App&) {
      auto& native = dynamic_cast<brix_windows::WindowsWindow&>(w.platform_window());
      found = host::win::native_surface(native.state()->hwnd)->x_window;
    });
    return found;
  }

  // The page the remembered settings window shows.
  kivora::ui::settings::SettingsPage settings_page() {
    const brix::WindowId id = remembered()->id;
    brix::AppMut a = app->borrow_mut();
    kivora::ui::settings::SettingsPage page{};
    (void)a->update_window(id, [&](brix::AnyView root, brix::Window&, brix::App& inner) {
      page = inner
                 .read_entity(*inner.read_entity(*root.downcast<brix_kit::Root>())
                                   .view()
                                   .downcast<kivora::ui::settings::SettingsView>())
                 .page;
    });
    return page;
  }

  std::vector<xcb_window_t> words(xcb_window_t window, const char* name, xcb_atom_t type) {
    xcb_connection_t* peer = this->peer;
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(peer, xcb_get_property(peer, 0, window, this->atom(name), type, 0, 1024), nullptr),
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

  // The pointer moved to a point of the window, through the server.
  void point(xcb_window_t window, int16_t x, int16_t y) {
    xcb_connection_t* peer = this->peer;
    Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(peer, xcb_translate_coordinates(peer, window, root, x, y), nullptr),
        &std::free);
    ASSERT_TRUE(at);
    xcb_test_fake_input(peer, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, at->dst_x, at->dst_y, 0);
    xcb_flush(peer);
  }
  // A click at a point of the window, through the server as the user's pointer makes it.
  void click(xcb_window_t window, int16_t x, int16_t y) {
    point(window, x, y);
    xcb_connection_t* peer = this->peer;
    xcb_test_fake_input(peer, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(peer, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(peer);
  }

  base::testing::TempDir folder;
  std::unique_ptr<host::win::testing::Openbox> manager;
  xcb_window_t root = XCB_NONE;
  std::shared_ptr<brix_windows::WindowsPlatform> platform;
  std::shared_ptr<brix::AppCell> app;
};

}  // namespace settings_render::testing
