// A new user's first run, as they would go through it: a fresh profile that knows only the
// site, a desktop of two monitors with a window manager and a tray, and the user's own
// pointer. The settings window greets them on the Designers page; closed too soon, the
// widget's headline brings it back; they open a designer and use it; its picture covers
// both monitors, the widget shows its news and its hotspots come up as cards; the tray moves
// on to the next picture, whose news the widget then shows; a second start brings the
// settings window back; quitting from the tray saves and ends the program cleanly. The run
// goes once on a light desktop and once on a dark one.
//
// What the screen shows at each step is kept as PNG files in the folder the test names in
// its output, to be looked at.

#include <gtest/gtest.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "host/shell/registry.h"
#include "host/shell/testing/screen_user.h"
#include "host/shell/tray_test_support.h"
#include "host/shell/wallpaper_testing.h"
#include "host/win/openbox_peer.h"
#include "host/win/x11_test_support.h"
#include "tests/e2e/program_e2e_support.h"
#include "tools/demo_service/demo_service.h"

namespace kivora::e2e {
namespace {

using base::testing::read_file;
using host::shell::testing::read_pixel;
using host::shell::testing::Rgb;
using host::shell::testing::ScreenBounds;
using testing::UserFolders;

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Two monitors side by side, of different shapes, the left one primary.
constexpr ScreenBounds kLeftMonitor{0, 0, 1280, 800};
constexpr ScreenBounds kRightMonitor{1280, 0, 1024, 768};

// Where things stand in the settings window at its first size (860 x 640 at 96 DPI), in its
// own coordinates: the first designer's tile, the page beside it, and the left edge of
// "Use this designer" on the designer's page.
constexpr int16_t kFirstTileX = 530, kFirstTileY = 312;
constexpr int16_t kPageBesideTileX = 215;
constexpr int16_t kUseDesignerX = 676, kUseDesignerY = 423;
// The widget's headline, from the widget's bottom left corner.
constexpr int16_t kHeadlineX = 60, kHeadlineAboveBottom = 68;

constexpr const char* kWallpaperLine = "INFO  kivora::app: wallpaper: ";

// The id of the last wallpaper set, from its log line "wallpaper: <title> (<item id>)".
std::string last_wallpaper_id(const UserFolders& folders) {
  std::string id;
  for (const std::string& line : folders.log_lines()) {
    if (line.rfind(kWallpaperLine, 0) != 0 || line.empty() || line.back() != ')') continue;
    const size_t open = line.rfind('(');
    if (open != std::string::npos) id = line.substr(open + 1, line.size() - open - 2);
  }
  return id;
}

// What the run logged at error level: a user's normal run logs nothing there.
std::vector<std::string> error_lines(const UserFolders& folders) {
  std::vector<std::string> errors;
  for (std::string& line : folders.log_lines()) {
    if (line.rfind("ERROR", 0) == 0) errors.push_back(std::move(line));
  }
  return errors;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<uint8_t> property(xcb_connection_t* c, xcb_window_t window, const char* name) {
  Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom(c, name), XCB_ATOM_ANY, 0, 4096), nullptr),
      &std::free);
  if (!reply) return {};
  const auto* bytes = static_cast<const uint8_t*>(xcb_get_property_value(reply.get()));
  return {bytes, bytes + xcb_get_property_value_length(reply.get())};
}

// Every window under `window`, depth first.
void each_window(xcb_connection_t* c, xcb_window_t window, const std::function<void(xcb_window_t)>& visit) {
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
  if (!tree) return;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    visit(children[i]);
    each_window(c, children[i], visit);
  }
}

// The desktop as the user sees it, and the user's pointer on it.
class FirstRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = host::shell::testing::TestDisplay::start("2304x800x24");
    ASSERT_TRUE(display_) << "Xvfb did not start";
    peer_ = display_->peer();
    // The left monitor takes the server's one output, whose own monitor over the whole screen
    // it replaces: two monitors, as two screens side by side give.
    Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(
            peer_, xcb_randr_get_screen_resources_current(peer_, display_->root()), nullptr),
        &std::free);
    ASSERT_TRUE(resources && xcb_randr_get_screen_resources_current_outputs_length(resources.get()) > 0);
    ASSERT_TRUE(host::win::testing::add_monitor(peer_, "LEFT", kLeftMonitor.x, kLeftMonitor.y, kLeftMonitor.width,
                                                kLeftMonitor.height, true,
                                                xcb_randr_get_screen_resources_current_outputs(resources.get())[0]));
    ASSERT_TRUE(host::win::testing::add_monitor(peer_, "RIGHT", kRightMonitor.x, kRightMonitor.y, kRightMonitor.width,
                                                kRightMonitor.height, false));
    manager_ = host::win::testing::Openbox::start(std::getenv("DISPLAY"), openbox_folder_.path());
    ASSERT_TRUE(manager_) << "openbox did not take the screen";
    tray_host_ = host::shell::testing::TrayHost::start();
    ASSERT_TRUE(tray_host_) << "trayer did not take the system tray";
    user_.emplace();
    auto started = demo::DemoService::start();
    ASSERT_TRUE(started) << started.error().to_string();
    service_ = std::move(started).take();
    // The settings window at its natural size, whatever the server says of its millimetres.
    setenv("KIVORA_DPI", "96", 1);
    screenshots_ = std::filesystem::current_path() / "first_run_screenshots" /
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(screenshots_);
    std::filesystem::create_directories(screenshots_);
    std::cout << "screenshots of the first run: " << screenshots_.string() << std::endl;
  }
  void TearDown() override { unsetenv("KIVORA_DPI"); }

  // The screen's rectangle, cut to the screen, as a PNG in the screenshots' folder.
  void screenshot(const std::string& name, ScreenBounds at) const {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(peer_)).data;
    const int32_t right = std::min<int32_t>(at.x + at.width, screen->width_in_pixels);
    const int32_t bottom = std::min<int32_t>(at.y + at.height, screen->height_in_pixels);
    at.x = std::max(at.x, 0);
    at.y = std::max(at.y, 0);
    at.width = right - at.x;
    at.height = bottom - at.y;
    Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(peer_,
                            xcb_get_image(peer_, XCB_IMAGE_FORMAT_Z_PIXMAP, display_->root(),
                                          static_cast<int16_t>(at.x), static_cast<int16_t>(at.y),
                                          static_cast<uint16_t>(at.width), static_cast<uint16_t>(at.height), ~0u),
                            nullptr),
        &std::free);
    ASSERT_TRUE(image) << name << " at " << at.x << "," << at.y << " " << at.width << "x" << at.height;
    ASSERT_GE(xcb_get_image_data_length(image.get()), at.width * at.height * 4) << name;
    const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
    host::shell::testing::save_picture(
        host::shell::testing::make_picture(
            static_cast<uint32_t>(at.width), static_cast<uint32_t>(at.height),
            [&](uint32_t x, uint32_t y) {
              const uint32_t p = pixels[y * static_cast<uint32_t>(at.width) + x];
              return Rgb{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
            }),
        screenshots_ / (name + ".png"));
  }

  // A managed, shown window whose name is `name`.
  std::optional<xcb_window_t> client_named(const std::string& name) {
    const std::vector<uint8_t> listed = property(peer_, display_->root(), "_NET_CLIENT_LIST");
    for (size_t i = 0; i + 4 <= listed.size(); i += 4) {
      xcb_window_t window;
      std::memcpy(&window, listed.data() + i, 4);
      const std::vector<uint8_t> title = property(peer_, window, "_NET_WM_NAME");
      if (std::string(title.begin(), title.end()) == name && user_->viewable(window)) return window;
    }
    return std::nullopt;
  }

  // The desktop widget: the shown window that stays below the others.
  std::optional<xcb_window_t> widget() {
    const xcb_atom_t below = atom(peer_, "_NET_WM_STATE_BELOW");
    std::optional<xcb_window_t> found;
    each_window(peer_, display_->root(), [&](xcb_window_t window) {
      if (found || !user_->viewable(window)) return;
      const std::vector<uint8_t> states = property(peer_, window, "_NET_WM_STATE");
      for (size_t i = 0; i + 4 <= states.size(); i += 4) {
        xcb_atom_t state;
        std::memcpy(&state, states.data() + i, 4);
        if (state == below) found = window;
      }
    });
    return found;
  }

  // The tray's menu: the topmost shown override-redirect window without alpha that lies on
  // the screen (the hotspot cards have alpha; other programs keep windows of their own
  // off-screen).
  std::optional<ScreenBounds> tray_menu() {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(peer_, xcb_query_tree(peer_, display_->root()), nullptr),
                                       &std::free);
    if (!tree) return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(peer_)).data;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
      Reply<xcb_get_window_attributes_reply_t> a(
          xcb_get_window_attributes_reply(peer_, xcb_get_window_attributes(peer_, children[i]), nullptr), &std::free);
      Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(peer_, xcb_get_geometry(peer_, children[i]), nullptr),
                                        &std::free);
      if (!a || !g || !a->override_redirect || a->map_state != XCB_MAP_STATE_VIEWABLE || g->depth == 32) continue;
      if (g->x < 0 || g->y < 0 || g->x + g->width > screen->width_in_pixels ||
          g->y + g->height > screen->height_in_pixels)
        continue;
      return ScreenBounds{g->x, g->y, g->width, g->height};
    }
    return std::nullopt;
  }

  // The widget's bounds once it stands on the screen: it may first be mapped where the window
  // manager puts it, and moved after.
  std::optional<ScreenBounds> widget_in_view() {
    std::optional<ScreenBounds> bounds;
    const bool shown = eventually([&] {
      const std::optional<xcb_window_t> window = widget();
      bounds = window ? std::optional<ScreenBounds>(user_->bounds(*window)) : std::nullopt;
      return bounds && user_->in_view(*bounds);
    });
    return shown ? bounds : std::nullopt;
  }

  std::optional<Rgb> pixel_of(xcb_window_t window, int16_t x, int16_t y) {
    const ScreenBounds b = user_->bounds(window);
    return read_pixel(peer_, display_->root(), static_cast<int16_t>(b.x + x), static_cast<int16_t>(b.y + y));
  }

  // The tray menu opened from the icon, and a click on its row that `row_y` finds from the
  // menu's bounds.
  void choose_from_tray(const std::function<int32_t(const ScreenBounds&)>& row_y, const std::string& picture) {
    std::optional<xcb_window_t> icon;
    std::optional<ScreenBounds> at;
    ASSERT_TRUE(eventually([&] { return (icon = user_->docked_icon()) && (at = user_->docked_in_view(*icon)); }));
    user_->click(at->centre_x(), at->centre_y(), 3);
    std::optional<ScreenBounds> menu;
    ASSERT_TRUE(eventually([&] { return (menu = tray_menu()).has_value(); }));
    // Drawn, in the desktop's look: its frame around its background (inside the frame, right
    // of the first row's label), where the window alone showed the background only.
    ASSERT_TRUE(eventually([&] {
      const std::optional<Rgb> inside = read_pixel(
          peer_, display_->root(), static_cast<int16_t>(menu->x + menu->width - 4), static_cast<int16_t>(menu->y + 4));
      const std::optional<Rgb> frame =
          read_pixel(peer_, display_->root(), static_cast<int16_t>(menu->x), static_cast<int16_t>(menu->y));
      return inside == menu_background_ && frame && frame != inside;
    })) << "the tray menu is not drawn in the desktop's look";
    screenshot(picture, *menu);
    // As a person's pointer does, it rests on the row until the row lights up, and only then
    // clicks: the menu has then seen the pointer arrive, and the click cannot land in between.
    const int32_t y = row_y(*menu);
    user_->move_to(menu->x + 40, y);
    ASSERT_TRUE(eventually([&] {
      const std::optional<Rgb> row =
          read_pixel(peer_, display_->root(), static_cast<int16_t>(menu->x + menu->width - 4), static_cast<int16_t>(y));
      return row && row != menu_background_;
    })) << "the tray menu's row under the pointer does not light up";
    user_->click(menu->x + 40, y, 1);
    ASSERT_TRUE(eventually([&] { return !tray_menu(); }));
  }

  std::unique_ptr<host::shell::testing::TestDisplay> display_;
  xcb_connection_t* peer_ = nullptr;
  base::testing::TempDir openbox_folder_;
  std::unique_ptr<host::win::testing::Openbox> manager_;
  std::unique_ptr<host::shell::testing::TrayHost> tray_host_;
  std::unique_ptr<demo::DemoService> service_;
  std::filesystem::path screenshots_;
  // The tray menu's background in the desktop's look.
  Rgb menu_background_{0xF4, 0xF4, 0xF4};
  // On the test's X server, once it runs.
  std::optional<host::shell::testing::ScreenUser> user_;
};

// The desktop's look: the same first run on a light desktop and on a dark one.
enum class Look { light, dark };

void PrintTo(Look look, std::ostream* out) { *out << (look == Look::dark ? "dark" : "light"); }

class FirstRunLookTest : public FirstRunTest, public ::testing::WithParamInterface<Look> {
 protected:
  void SetUp() override {
    FirstRunTest::SetUp();
    if (GetParam() == Look::dark) menu_background_ = Rgb{0x2B, 0x2B, 0x2B};
    // The articles the program opens reach a stand-in browser, which lists them.
    const std::filesystem::path browser = opened_folder_.path() / "xdg-open";
    base::testing::write_file(browser, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + opened_file().string() + "\"\n");
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    setenv("PATH", (opened_folder_.path().string() + ":" + saved_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    FirstRunTest::TearDown();
  }

  std::filesystem::path opened_file() const { return opened_folder_.path() / "opened.txt"; }
  bool opened(const std::string& address) const {
    if (!std::filesystem::exists(opened_file())) return false;
    return read_file(opened_file()).find(address + "\n") != std::string::npos;
  }

  // A dark desktop: the user's choice of dark applications, where the program reads it.
  static void choose_look(const UserFolders& folders, Look look) {
    if (look != Look::dark) return;
    host::shell::Registry registry(folders.config_file().parent_path() / "registry",
                                   folders.root() / "roaming" / "autostart");
    ASSERT_TRUE(registry
                    .write(host::shell::RegistryRoot::CurrentUser,
                           "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", "AppsUseLightTheme", 0u)
                    .ok());
  }

  // A background in the desktop's look.
  void expect_in_look(const std::optional<Rgb>& background, const char* what) const {
    ASSERT_TRUE(background) << what;
    if (GetParam() == Look::dark) {
      EXPECT_LT((*background)[1], 80) << what << " should be dark";
    } else {
      EXPECT_GT((*background)[1], 200) << what << " should be light";
    }
  }

  // A click on the widget's headline, which opens the current picture's article.
  void click_headline(const ScreenBounds& widget) {
    user_->click(widget.x + kHeadlineX, widget.y + widget.height - kHeadlineAboveBottom, 1);
  }

  base::testing::TempDir opened_folder_;
  std::string saved_path_;
};

INSTANTIATE_TEST_SUITE_P(Looks, FirstRunLookTest, ::testing::Values(Look::light, Look::dark),
                         [](const ::testing::TestParamInfo<Look>& info) {
                           return info.param == Look::dark ? "Dark" : "Light";
                         });

TEST_P(FirstRunLookTest, ANewUserPicksADesignerAndGetsItsWallpaperNewsAndHotspots) {
  UserFolders folders;
  std::filesystem::create_directories(folders.config_file().parent_path());
  base::testing::write_file(folders.config_file(), R"({"site_url": ")" + service_->url() + R"("})");
  choose_look(folders, GetParam());
  const std::optional<Rgb> server_background = read_pixel(peer_, display_->root(), 10, 10);
  ASSERT_TRUE(server_background);

  Program program(folders);
  ASSERT_TRUE(program.started());
  auto log = [&] { return ::testing::PrintToString(folders.log_lines()); };

  // The settings window opens by itself on the Designers page, whose tiles come once the
  // service's designers have arrived.
  std::optional<xcb_window_t> settings;
  ASSERT_TRUE(eventually([&] { return (settings = client_named("kivora settings")).has_value(); })) << log();
  ASSERT_TRUE(eventually([&] {
    std::optional<Rgb> tile = pixel_of(*settings, kFirstTileX, kFirstTileY);
    std::optional<Rgb> page = pixel_of(*settings, kPageBesideTileX, kFirstTileY);
    return tile && page && *tile != *page;
  })) << log();
  ScreenBounds window = user_->bounds(*settings);
  screenshot("1_settings_designers", window);
  expect_in_look(pixel_of(*settings, kPageBesideTileX, kFirstTileY), "the settings page");

  // The user closes it before choosing. The widget says what is missing, and a click on its
  // headline brings the settings back.
  user_->click(window.x + window.width - 24, window.y + 16, 1);
  ASSERT_TRUE(eventually([&] { return !client_named("kivora settings"); })) << log();
  std::optional<ScreenBounds> waiting_widget = widget_in_view();
  ASSERT_TRUE(waiting_widget) << log();
  screenshot("2_widget_without_designer", *waiting_widget);
  ASSERT_TRUE(eventually([&] {
    click_headline(*waiting_widget);
    return eventually([&] { return (settings = client_named("kivora settings")).has_value(); }, 3s);
  })) << log();
  ASSERT_TRUE(eventually([&] {
    std::optional<Rgb> tile = pixel_of(*settings, kFirstTileX, kFirstTileY);
    std::optional<Rgb> page = pixel_of(*settings, kPageBesideTileX, kFirstTileY);
    return tile && page && *tile != *page;
  })) << log();
  window = user_->bounds(*settings);

  // The first designer's page, and its "Use this designer" in the accent's blue.
  user_->click(window.x + kFirstTileX, window.y + kFirstTileY, 1);
  ASSERT_TRUE(eventually([&] {
    std::optional<Rgb> button = pixel_of(*settings, kUseDesignerX, kUseDesignerY);
    return button && (*button)[2] > 150 && (*button)[2] > (*button)[0] + 60;
  })) << log();
  screenshot("3_settings_designer_page", window);
  const int wallpapers = count_lines(folders, kWallpaperLine);
  user_->click(window.x + kUseDesignerX, window.y + kUseDesignerY, 1);

  // The choice is saved, and the designer's picture becomes the wallpaper of both monitors.
  ASSERT_TRUE(eventually([&] {
    return read_file(folders.config_file()).find(R"("designer": ")") != std::string::npos;
  })) << read_file(folders.config_file());
  ASSERT_TRUE(eventually([&] { return count_lines(folders, kWallpaperLine) > wallpapers; }, 60s)) << log();
  ASSERT_TRUE(eventually([&] { return display_->root_pixmap().has_value(); })) << log();
  for (const ScreenBounds& monitor : {kLeftMonitor, kRightMonitor}) {
    SCOPED_TRACE(::testing::Message() << "monitor at " << monitor.x);
    // A corner no window covers: the picture there, as the root shows it.
    const int16_t x = static_cast<int16_t>(monitor.x + 8), y = static_cast<int16_t>(monitor.y + 8);
    std::optional<Rgb> root = read_pixel(peer_, display_->root(), x, y);
    std::optional<Rgb> pixmap = read_pixel(peer_, *display_->root_pixmap(), x, y);
    ASSERT_TRUE(root && pixmap);
    EXPECT_EQ(*root, *pixmap);
    EXPECT_NE(*root, *server_background);
  }
  screenshot("4_desktop", {0, 0, kRightMonitor.x + kRightMonitor.width, kLeftMonitor.height});

  // The user closes the settings window. On the desktop the widget shows the news of that
  // picture, and the picture's two hotspots are cards on each monitor.
  user_->click(window.x + window.width - 24, window.y + 16, 1);
  ASSERT_TRUE(eventually([&] { return !client_named("kivora settings"); })) << log();
  EXPECT_TRUE(eventually([&] { return hotspot_cards(peer_, display_->root()) == 4; }))
      << hotspot_cards(peer_, display_->root()) << " cards; " << log();
  const std::optional<ScreenBounds> shown_widget = widget_in_view();
  ASSERT_TRUE(shown_widget) << log();
  const ScreenBounds widget_bounds = *shown_widget;
  screenshot("5_widget", widget_bounds);
  screenshot("6_desktop_with_cards", {0, 0, kRightMonitor.x + kRightMonitor.width, kLeftMonitor.height});
  // Its headline is the picture's story: a click opens that picture's article.
  const std::string first = last_wallpaper_id(folders);
  ASSERT_FALSE(first.empty()) << log();
  // The story a click on the widget opens, tried again until the widget has it. A click
  // that comes with the pointer's first move onto the headline, as the test's do, lands
  // while the story's card unfolds and may be lost; a user's pointer is there first.
  auto widget_opens = [&](const std::string& item) {
    return eventually([&] {
      click_headline(widget_bounds);
      return eventually([&] { return opened(service_->url() + "/articles/" + item); }, 3s);
    });
  };
  auto opened_so_far = [&] {
    return std::filesystem::exists(opened_file()) ? read_file(opened_file()) : std::string("nothing opened");
  };
  EXPECT_TRUE(widget_opens(first)) << opened_so_far();

  // "Next wallpaper", the menu's first row: another picture, and the widget with its news.
  choose_from_tray([](const ScreenBounds& menu) { return menu.y + 1 + 13; }, "7_tray_menu");
  std::string next;
  ASSERT_TRUE(eventually([&] {
    next = last_wallpaper_id(folders);
    return next != first;
  })) << log();
  // The widget shows the new picture's story once its data has come.
  EXPECT_TRUE(widget_opens(next)) << opened_so_far();
  screenshot("8_widget_next_picture", widget_bounds);

  // The menu's switches: rows of 26 pixels below a one-pixel frame, separators of 9.
  choose_from_tray([](const ScreenBounds& menu) { return menu.y + 1 + 26 * 3 + 9 + 13; }, "9_tray_menu");
  EXPECT_TRUE(eventually([&] { return hotspot_cards(peer_, display_->root()) == 0; })) << log();
  EXPECT_TRUE(eventually([&] {
    return read_file(folders.config_file()).find(R"("show_hotspots": false)") != std::string::npos;
  })) << read_file(folders.config_file());
  choose_from_tray([](const ScreenBounds& menu) { return menu.y + 1 + 26 * 2 + 9 + 13; }, "10_tray_menu_no_hotspots");
  EXPECT_TRUE(eventually([&] { return !widget(); })) << log();
  EXPECT_TRUE(eventually([&] {
    return read_file(folders.config_file()).find(R"("show_widget": false)") != std::string::npos;
  })) << read_file(folders.config_file());

  // A left click on the icon brings the settings window back.
  std::optional<ScreenBounds> icon_at;
  ASSERT_TRUE(eventually([&] {
    std::optional<xcb_window_t> icon = user_->docked_icon();
    return icon && (icon_at = user_->docked_in_view(*icon));
  }));
  user_->click(icon_at->centre_x(), icon_at->centre_y(), 1);
  ASSERT_TRUE(eventually([&] { return (settings = client_named("kivora settings")).has_value(); })) << log();

  // Closed again, it comes back when the user starts the program a second time: the second
  // start hands over to the running one and ends.
  const ScreenBounds reopened = user_->bounds(*settings);
  user_->click(reopened.x + reopened.width - 24, reopened.y + 16, 1);
  ASSERT_TRUE(eventually([&] { return !client_named("kivora settings"); })) << log();
  {
    Program second(folders);
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.wait_for_end(), 0) << log();
  }
  EXPECT_TRUE(eventually([&] { return client_named("kivora settings").has_value(); })) << log();

  // "Quit", the menu's last row: the program saves and ends.
  choose_from_tray([](const ScreenBounds& menu) { return menu.y + menu.height - 1 - 13; }, "11_tray_menu_quit");
  EXPECT_EQ(program.wait_for_end(), 0) << log();
  const std::vector<std::string> lines = folders.log_lines();
  EXPECT_NE(testing::line_index(lines, "INFO  kivora: quit"), -1) << log();
  EXPECT_EQ(error_lines(folders), std::vector<std::string>{});
  const std::string state = read_file(folders.state_file());
  EXPECT_NE(state.find(R"("current":")" + next + "\""), std::string::npos) << state;
}

// A start at login with a designer to show stays out of the way: the wallpaper, the widget and
// the tray, no settings window.
TEST_F(FirstRunTest, AStartAtLoginWithASourceOpensNoSettingsWindow) {
  UserFolders folders;
  std::filesystem::create_directories(folders.config_file().parent_path());
  base::testing::write_file(
      folders.config_file(),
      R"({"site_url": ")" + service_->url() + R"(", "designer": "aurora", "subscriptions": ["aurora-world"]})");
  Program program(folders, {"--autostart"});
  ASSERT_TRUE(program.started());
  auto log = [&] { return ::testing::PrintToString(folders.log_lines()); };
  ASSERT_TRUE(eventually([&] { return count_lines(folders, kWallpaperLine) >= 1; }, 60s)) << log();
  ASSERT_TRUE(eventually([&] { return widget().has_value() && user_->docked_icon().has_value(); })) << log();
  EXPECT_FALSE(client_named("kivora settings"));
  EXPECT_EQ(program.terminate(), 0);
  EXPECT_EQ(error_lines(folders), std::vector<std::string>{});
}

}  // namespace
}  // namespace kivora::e2e
