#include "src/tray/tray.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <optional>

#include "host/shell/tray_test_support.h"
#include "host/win/test_support.h"
#include "host/win/window_system.h"
#include "host/win/x11_test_support.h"

// Fontconfig, under the menu's text rendering, keeps its configuration for the life of the
// process and never frees it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace kivora::tray {
namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

struct Calls {
  int next_wallpaper = 0;
  int refresh_now = 0;
  int open_settings = 0;
  int quit = 0;
};

TrayCallbacks counting(Calls& calls) {
  TrayCallbacks callbacks;
  callbacks.on_next_wallpaper = [&calls] { ++calls.next_wallpaper; };
  callbacks.on_refresh_now = [&calls] { ++calls.refresh_now; };
  callbacks.on_open_settings = [&calls] { ++calls.open_settings; };
  callbacks.on_quit = [&calls] { ++calls.quit; };
  return callbacks;
}

// A second client that looks at the screen and drives the pointer and keyboard as a user.
class Desktop {
 public:
  Desktop() : c_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~Desktop() { xcb_disconnect(c_); }

  xcb_window_t parent(xcb_window_t window) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr), &std::free);
    return tree ? tree->parent : 0;
  }
  xcb_window_t root() const { return root_; }

  bool viewable(xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr), &std::free);
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
  }

  // The window's bounds on the screen.
  host::win::Rect bounds(xcb_window_t window) {
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr), &std::free);
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr), &std::free);
    if (!g || !t) return {};
    return {t->dst_x, t->dst_y, g->width, g->height};
  }

  // The popup menu: a mapped override-redirect window at the top of the stack.
  std::optional<host::win::Rect> menu() {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr), &std::free);
    if (!tree) return std::nullopt;
    xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
      Reply<xcb_get_window_attributes_reply_t> a(
          xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr), &std::free);
      if (a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE) return bounds(children[i]);
    }
    return std::nullopt;
  }

  void click(int32_t x, int32_t y, uint8_t button) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(c_);
  }
  void press_key(uint8_t keycode) {
    xcb_test_fake_input(c_, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(c_);
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_;
};

class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host window has no surface: the window layer need not follow each test's server.
    ASSERT_TRUE(host::win::use_window_system(host::win::WindowSystem::headless));
    server_ = host::win::testing::PrivateXServer::start();
    ASSERT_TRUE(server_);
    tray_host_ = host::shell::testing::TrayHost::start();
    ASSERT_TRUE(tray_host_) << "trayer did not take the system tray";
    desktop_.emplace();
    app::TrayMenuModel model;
    auto created = tray_create(model, counting(calls_));
    ASSERT_TRUE(created) << created.error().to_string();
    handle_ = std::move(*created);
    const xcb_window_t icon = handle_->icon->window();
    // Docked: the tray host took the icon into its own window and shows it.
    ASSERT_TRUE(host::win::testing::pump_until(
        [&] { return desktop_->parent(icon) != desktop_->root() && desktop_->viewable(icon); }));
    icon_ = desktop_->bounds(icon);
    ASSERT_GT(icon_.width, 0);
  }
  void TearDown() override {
    if (handle_) tray_remove(std::move(handle_));
  }

  host::win::Rect open_menu() {
    desktop_->click(icon_.x + icon_.width / 2, icon_.y + icon_.height / 2, 3);
    std::optional<host::win::Rect> menu;
    EXPECT_TRUE(host::win::testing::pump_until([&] { return (menu = desktop_->menu()).has_value(); }));
    return menu.value_or(host::win::Rect{});
  }

  std::unique_ptr<host::win::testing::PrivateXServer> server_;
  std::unique_ptr<host::shell::testing::TrayHost> tray_host_;
  std::optional<Desktop> desktop_;
  Calls calls_;
  std::unique_ptr<TrayHandle> handle_;
  host::win::Rect icon_;
};

TEST_F(TrayTest, RightClickOpensTheMenuAndNextWallpaperRunsItsCallback) {
  host::win::Rect menu = open_menu();
  // The first row, below the one-pixel frame.
  desktop_->click(menu.x + 40, menu.y + 14, 1);
  EXPECT_TRUE(host::win::testing::pump_until([&] { return calls_.next_wallpaper == 1; }));
  EXPECT_TRUE(host::win::testing::pump_until([&] { return !desktop_->menu(); }));
  EXPECT_EQ(calls_.refresh_now + calls_.open_settings + calls_.quit, 0);
}

TEST_F(TrayTest, LeftClickOpensTheSettings) {
  desktop_->click(icon_.x + icon_.width / 2, icon_.y + icon_.height / 2, 1);
  EXPECT_TRUE(host::win::testing::pump_until([&] { return calls_.open_settings == 1; }));
  EXPECT_FALSE(desktop_->menu());
}

TEST_F(TrayTest, EscapeOrAClickOutsideClosesTheMenuWithoutACommand) {
  open_menu();
  desktop_->press_key(9);  // Escape in the server's default keymap
  EXPECT_TRUE(host::win::testing::pump_until([&] { return !desktop_->menu(); }));

  host::win::Rect menu = open_menu();
  desktop_->click(menu.x > 20 ? menu.x - 10 : menu.x + menu.width + 10, menu.y + 5, 1);
  EXPECT_TRUE(host::win::testing::pump_until([&] { return !desktop_->menu(); }));
  EXPECT_EQ(calls_.next_wallpaper + calls_.refresh_now + calls_.open_settings + calls_.quit, 0);
}

TEST_F(TrayTest, ANewTrayHostTakesTheIconAgain) {
  const xcb_window_t icon = handle_->icon->window();
  const xcb_window_t first_parent = desktop_->parent(icon);
  tray_host_.reset();
  EXPECT_TRUE(host::win::testing::pump_until([&] { return !desktop_->viewable(icon); }));
  tray_host_ = host::shell::testing::TrayHost::start();
  ASSERT_TRUE(tray_host_);
  EXPECT_TRUE(host::win::testing::pump_until([&] {
    const xcb_window_t parent = desktop_->parent(icon);
    return parent != desktop_->root() && parent != first_parent && desktop_->viewable(icon);
  }));
  icon_ = desktop_->bounds(icon);
  host::win::Rect menu = open_menu();
  desktop_->click(menu.x + 40, menu.y + 14, 1);
  EXPECT_TRUE(host::win::testing::pump_until([&] { return calls_.next_wallpaper == 1; }));
}

TEST(TrayStartTest, WithoutATrayHostCreationFails) {
  auto server = host::win::testing::PrivateXServer::start();
  ASSERT_TRUE(server);
  Calls calls;
  auto created = tray_create({}, counting(calls));
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().outermost(), "no system tray");
}

}  // namespace
}  // namespace kivora::tray
