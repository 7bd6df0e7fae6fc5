// The built program on a desktop of its own: a private X server, the demo service as its site,
// and for the tray a real tray host. What a user sees is checked from outside: the log, the
// root window, the saved state, the reports the site receives.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/testing/temp_dir.h"
#include "host/shell/testing/screen_user.h"
#include "host/shell/tray_test_support.h"
#include "host/shell/wallpaper_testing.h"
#include "tests/e2e/program_e2e_support.h"
#include "tools/demo_service/demo_service.h"

namespace kivora::e2e {
namespace {

using base::testing::read_file;
using host::shell::testing::read_pixel;
using host::shell::testing::Rgb;
using testing::line_index;
using testing::UserFolders;

constexpr const char* kRefreshed = "INFO  kivora::sync: refresh: 3/3 feeds";
constexpr const char* kWallpaperSet = "INFO  kivora::app: wallpaper: ";

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = host::shell::testing::TestDisplay::start("1280x720x24");
    ASSERT_TRUE(display_) << "Xvfb did not start";
    auto started = demo::DemoService::start();
    ASSERT_TRUE(started) << started.error().to_string();
    service_ = std::move(started).take();
  }

  // A first run that follows the demo's designer and two of its channels.
  void write_config(const UserFolders& folders) const {
    std::filesystem::create_directories(folders.config_file().parent_path());
    base::testing::write_file(folders.config_file(), R"({"site_url": ")" + service_->url() +
                                                         R"(", "designer": "aurora",)"
                                                         R"( "subscriptions": ["aurora-world", "aurora-tech"]})");
  }

  // The pixel at (x, y) of the root window and of the root pixmap, the pair equal once the
  // pixmap is the root's background.
  std::pair<std::optional<Rgb>, std::optional<Rgb>> root_and_pixmap_pixel(int16_t x, int16_t y) const {
    std::optional<xcb_pixmap_t> pixmap = display_->root_pixmap();
    if (!pixmap) return {};
    return {read_pixel(display_->peer(), display_->root(), x, y), read_pixel(display_->peer(), *pixmap, x, y)};
  }

  std::unique_ptr<host::shell::testing::TestDisplay> display_;
  std::unique_ptr<demo::DemoService> service_;
};

// How the session ends: SIGTERM, or the X server going away.
class ProgramSessionEndTest : public ProgramTest, public ::testing::WithParamInterface<bool> {
 protected:
  std::optional<int> end_session(Program& program) {
    if (!GetParam()) return program.terminate();
    display_.reset();
    return program.wait_for_end();
  }
};

TEST_P(ProgramSessionEndTest, TheFirstRefreshSetsTheWallpaperAndTheSessionEndSavesTheCurrentItem) {
  UserFolders folders;
  write_config(folders);
  // Left of the settings window, which a first start opens centred on the screen.
  const int16_t cx = 100, cy = 360;
  const std::optional<Rgb> background = read_pixel(display_->peer(), display_->root(), cx, cy);
  ASSERT_TRUE(background);
  ASSERT_FALSE(display_->root_pixmap());

  Program program(folders);
  ASSERT_TRUE(program.started());
  // The wallpaper is set as soon as the refresh brings its first picture, before its summary.
  ASSERT_TRUE(eventually([&] { return count_lines(folders, kRefreshed) >= 1; }))
      << ::testing::PrintToString(folders.log_lines());
  std::vector<std::string> lines = folders.log_lines();
  ASSERT_NE(line_index(lines, kWallpaperSet), -1) << ::testing::PrintToString(lines);

  // The picture is the root's background: the root shows the pixmap that the property names,
  // no longer the server's own background.
  auto [root, pixmap] = root_and_pixmap_pixel(cx, cy);
  ASSERT_TRUE(root && pixmap);
  EXPECT_EQ(root, pixmap);
  EXPECT_NE(root, background);

  EXPECT_EQ(end_session(program), 0);
  lines = folders.log_lines();
  EXPECT_NE(line_index(lines, "INFO  kivora: quit"), -1) << ::testing::PrintToString(lines);
  if (GetParam()) {
    EXPECT_NE(line_index(lines, "ERROR host::win::x11: the connection to the X server broke"), -1)
        << ::testing::PrintToString(lines);
  }
  const std::string wallpaper = lines[line_index(lines, kWallpaperSet)];
  // "wallpaper: <title> (<item id>)"
  const std::string id = wallpaper.substr(wallpaper.rfind('(') + 1, wallpaper.size() - wallpaper.rfind('(') - 2);
  ASSERT_FALSE(id.empty());
  EXPECT_NE(read_file(folders.state_file()).find(R"("current":")" + id + '"'), std::string::npos)
      << id << " in " << read_file(folders.state_file());
}

INSTANTIATE_TEST_SUITE_P(Endings, ProgramSessionEndTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "XServerGone" : "Signal";
                         });

TEST_F(ProgramTest, TheTrayMenuShowsTheNextWallpaperAndRefreshes) {
  auto tray_host = host::shell::testing::TrayHost::start();
  ASSERT_TRUE(tray_host) << "trayer did not take the system tray";
  UserFolders folders;
  write_config(folders);
  Program program(folders);
  ASSERT_TRUE(program.started());
  host::shell::testing::ScreenUser desktop;
  std::optional<xcb_window_t> icon;
  std::optional<host::shell::testing::ScreenBounds> at;
  ASSERT_TRUE(eventually([&] { return (icon = desktop.docked_icon()) && (at = desktop.docked_in_view(*icon)); }))
      << ::testing::PrintToString(folders.log_lines());
  // Once refreshed there are pictures to move on to and "Refresh now" is enabled again.
  ASSERT_TRUE(eventually([&] { return count_lines(folders, kRefreshed) >= 1; }))
      << ::testing::PrintToString(folders.log_lines());

  auto choose_row = [&](int row) {
    desktop.click(at->centre_x(), at->centre_y(), 3);
    std::optional<host::shell::testing::ScreenBounds> menu;
    ASSERT_TRUE(eventually([&] { return (menu = desktop.menu()).has_value(); }));
    // Rows of 26 pixels below a one-pixel frame.
    desktop.click(menu->x + 40, menu->y + 1 + 26 * row + 13, 1);
    ASSERT_TRUE(eventually([&] { return !desktop.menu(); }));
  };

  const int wallpapers = count_lines(folders, kWallpaperSet);
  choose_row(0);  // "Next wallpaper"
  EXPECT_TRUE(eventually([&] { return count_lines(folders, kWallpaperSet) > wallpapers; }))
      << ::testing::PrintToString(folders.log_lines());

  const int refreshes = count_lines(folders, "INFO  kivora::sync: refresh: ");
  choose_row(1);  // "Refresh now"
  EXPECT_TRUE(eventually([&] { return count_lines(folders, "INFO  kivora::sync: refresh: ") > refreshes; }))
      << ::testing::PrintToString(folders.log_lines());
  EXPECT_EQ(program.terminate(), 0);
}

// Started at login the program says so in its usage report; started by hand it does not.
TEST_F(ProgramTest, TheUsageReportTellsAStartAtLogin) {
  for (const bool at_login : {true, false}) {
    SCOPED_TRACE(at_login ? "--autostart" : "by hand");
    service_->clear_requests();
    UserFolders folders;
    write_config(folders);
    Program program(folders, at_login ? std::vector<std::string>{"--autostart"} : std::vector<std::string>{});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(eventually([&] { return !service_->telemetry_reports().empty(); }))
        << ::testing::PrintToString(folders.log_lines());
    const std::string report = service_->telemetry_reports().front();
    EXPECT_NE(report.find(std::string(R"("launched_at_login":)") + (at_login ? "true" : "false")), std::string::npos)
        << report;
    EXPECT_EQ(program.terminate(), 0);
  }
}

// The current wallpaper's hotspots show as cards on the desktop.
TEST_F(ProgramTest, TheWallpapersHotspotsShowAsCards) {
  UserFolders folders;
  write_config(folders);
  Program program(folders, {"--autostart"});
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(eventually([&] { return count_lines(folders, kWallpaperSet) >= 1; }))
      << ::testing::PrintToString(folders.log_lines());
  // Every demo picture has two.
  EXPECT_TRUE(eventually([&] { return hotspot_cards(display_->peer(), display_->root()) == 2; }))
      << hotspot_cards(display_->peer(), display_->root()) << " cards; "
      << ::testing::PrintToString(folders.log_lines());
  EXPECT_EQ(program.terminate(), 0);
}

}  // namespace
}  // namespace kivora::e2e
