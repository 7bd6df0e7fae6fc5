#include "src/app/tray/tray.h"

#include <gtest/gtest.h>

#include <optional>

#include "host/shell/testing/screen_user.h"
#include "host/shell/tray_test_support.h"
#include "host/win/test_support.h"
#include "host/win/window_system.h"
#include "host/win/x11_test_support.h"

// Fontconfig, under the menu's text rendering, keeps its configuration for the life of the
// process and never frees it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace kivora::tray {
namespace {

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
    // Docked: the tray host took the icon into its own window and shows it where a click reaches it.
    std::optional<host::shell::testing::ScreenBounds> docked;
    ASSERT_TRUE(host::win::testing::pump_until([&] { return (docked = desktop_->docked_in_view(icon)).has_value(); }));
    icon_ = *docked;
  }
  void TearDown() override {
    if (handle_) tray_remove(std::move(handle_));
  }

  host::shell::testing::ScreenBounds open_menu() {
    desktop_->click(icon_.centre_x(), icon_.centre_y(), 3);
    std::optional<host::shell::testing::ScreenBounds> menu;
    EXPECT_TRUE(host::win::testing::pump_until([&] { return (menu = desktop_->menu()).has_value(); }));
    return menu.value_or(host::shell::testing::ScreenBounds{});
  }

  std::unique_ptr<host::win::testing::PrivateXServer> server_;
  std::unique_ptr<host::shell::testing::TrayHost> tray_host_;
  std::optional<host::shell::testing::ScreenUser> desktop_;
  Calls calls_;
  std::unique_ptr<TrayHandle> handle_;
  host::shell::testing::ScreenBounds icon_;
};

TEST_F(TrayTest, RightClickOpensTheMenuAndNextWallpaperRunsItsCallback) {
  host::shell::testing::ScreenBounds menu = open_menu();
  // The first row, below the one-pixel frame.
  desktop_->click(menu.x + 40, menu.y + 14, 1);
  EXPECT_TRUE(host::win::testing::pump_until([&] { return calls_.next_wallpaper == 1; }));
  EXPECT_TRUE(host::win::testing::pump_until([&] { return !desktop_->menu(); }));
  EXPECT_EQ(calls_.refresh_now + calls_.open_settings + calls_.quit, 0);
}

TEST_F(TrayTest, LeftClickOpensTheSettings) {
  desktop_->click(icon_.centre_x(), icon_.centre_y(), 1);
  EXPECT_TRUE(host::win::testing::pump_until([&] { return calls_.open_settings == 1; }));
  EXPECT_FALSE(desktop_->menu());
}

TEST_F(TrayTest, EscapeOrAClickOutsideClosesTheMenuWithoutACommand) {
  open_menu();
  desktop_->press_key(9);  // Escape in the server's default keymap
  EXPECT_TRUE(host::win::testing::pump_until([&] { return !desktop_->menu(); }));

  host::shell::testing::ScreenBounds menu = open_menu();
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
  std::optional<host::shell::testing::ScreenBounds> docked;
  ASSERT_TRUE(host::win::testing::pump_until(
      [&] { return desktop_->parent(icon) != first_parent && (docked = desktop_->docked_in_view(icon)).has_value(); }));
  icon_ = *docked;
  host::shell::testing::ScreenBounds menu = open_menu();
  desktop_->click(menu.x + 40, menu.y + 14, 1);
  EXPECT_TRUE(host::win::testing::pump_until([&] { return calls_.next_wallpaper == 1; }));
}

// At login the panel that hosts the tray often starts after the program: the icon waits for it
// and docks when it comes, and its menu works.
TEST(TrayStartTest, ATrayHostThatStartsLaterTakesTheIcon) {
  ASSERT_TRUE(host::win::use_window_system(host::win::WindowSystem::headless));
  auto server = host::win::testing::PrivateXServer::start();
  ASSERT_TRUE(server);
  Calls calls;
  auto created = tray_create({}, counting(calls));
  ASSERT_TRUE(created) << created.error().to_string();
  std::unique_ptr<TrayHandle> handle = std::move(*created);
  EXPECT_FALSE(handle->icon->has_tray_host());
  host::shell::testing::ScreenUser desktop;
  const xcb_window_t icon = handle->icon->window();
  EXPECT_FALSE(desktop.viewable(icon)) << "undocked, the icon shows no window of its own";

  auto tray_host = host::shell::testing::TrayHost::start();
  ASSERT_TRUE(tray_host) << "trayer did not take the system tray";
  std::optional<host::shell::testing::ScreenBounds> docked;
  ASSERT_TRUE(host::win::testing::pump_until([&] { return (docked = desktop.docked_in_view(icon)).has_value(); }));
  EXPECT_TRUE(handle->icon->has_tray_host());
  desktop.click(docked->centre_x(), docked->centre_y(), 1);
  EXPECT_TRUE(host::win::testing::pump_until([&] { return calls.open_settings == 1; }));
  tray_remove(std::move(handle));
}

}  // namespace
}  // namespace kivora::tray
