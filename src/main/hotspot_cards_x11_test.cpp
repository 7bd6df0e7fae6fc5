// The hotspot cards on a private X server with two RandR monitors: their pictures over the
// wallpaper, a click on a card opening the article while a click beside it reaches the window
// below, the groups taking turns on an injected clock, and a new monitor laying them out again.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/testing/temp_dir.h"
#include "framework_windows/testing/run_loop_until.h"
#include "framework_windows/testing/x_server_app_test.h"
#include "framework_windows/testing/x_window_pixels.h"
#include "host/win/monitors.h"
#include "host/win/openbox_peer.h"
#include "host/win/window.h"
#include "src/desktop/platform/shell_open.h"
#include "src/main/hotspot_surfaces.h"
#include "src/ui/hotspots/hotspot_cards.h"
#include "src/ui/hotspots/overlay_state.h"
#include "tools/scene_render/png_image.h"

namespace kivora::hotspots {
namespace {

namespace fs = std::filesystem;
using brix_windows::testing::run_loop_until;
using Clock = HotspotOverlayState::Clock;
using namespace std::chrono_literals;

constexpr const char* kArticle = "https://news.example.test/story";
// The two monitors side by side: a landscape one, and a narrower one that crops the image.
const host::win::Rect kLeft{0, 0, 960, 540};
const host::win::Rect kRight{960, 0, 480, 540};
constexpr uint32_t kSheetWidth = 1440, kSheetHeight = 540;

struct Mode {
  const char* name;
  bool dark;
  Language language;
  std::vector<FeedHotspot> hotspots;
};

std::vector<FeedHotspot> english() {
  return {{250, 300, "Harbour lights", "The old port of Genoa at dusk, where the ferries leave for Sardinia."},
          {700, 600, "Fishing boats", "Their colours tell which family each boat belongs to."},
          {1200, -50, "Beyond the frame", "A point outside the picture stays on its monitor."},
          {500, 500, "Second group", "Shown when the first group has had its seconds."}};
}
std::vector<FeedHotspot> japanese() {
  return {{250, 300, "港の灯り", "夕暮れのジェノヴァ旧港。サルデーニャ行きのフェリーが出ていく。"},
          {700, 600, "漁船", "船の色でどの家族の船かがわかる。"},
          {1200, -50, "画面の外", "画像の外の点もモニターの中に留まる。"},
          {500, 500, "次のグループ", "最初のグループの時間が過ぎると表示される。"}};
}
std::vector<FeedHotspot> chinese() {
  return {{250, 300, "港口灯火", "黄昏时分的热那亚老港，开往撒丁岛的渡轮正在启航。"},
          {700, 600, "渔船", "船的颜色表明它属于哪个家庭。"},
          {1200, -50, "画面之外", "图片之外的点仍留在显示器上。"},
          {500, 500, "第二组", "第一组的时间到了之后显示。"}};
}

app::HotspotOverlayData overlay(const Mode& mode) {
  app::HotspotOverlayData data;
  data.hotspots = mode.hotspots;
  data.current_id = std::string("item-") + mode.name;
  data.source_size = {{1920, 1080}};
  data.dark = mode.dark;
  data.language = mode.language;
  data.dark_accent = platform::Rgb{96, 205, 255};
  data.light_accent = platform::Rgb{0, 95, 184};
  return data;
}

// The wallpaper's colour at a point of the image, in thousandths: a sky over a sea.
void wallpaper_at(double u, double v, uint8_t* bgra) {
  const bool sea = v > 0.55;
  bgra[0] = uint8_t(sea ? 120 + 60 * v : 200 - 80 * v);
  bgra[1] = uint8_t(sea ? 90 + 40 * u : 150 + 60 * u);
  bgra[2] = uint8_t(sea ? 30 : 230 - 120 * v);
  bgra[3] = 255;
}

class HotspotCardsTest : public brix_windows::testing::XServerAppTest<> {
 protected:
  void SetUp() override {
    XServerAppTest::SetUp();
    if (!ready()) return;
    ASSERT_NO_FATAL_FAILURE(start_app());
    // The left monitor takes the server's one output, whose own monitor over the whole screen
    // it replaces.
    std::unique_ptr<xcb_randr_get_screen_resources_current_reply_t, decltype(&std::free)> resources(
        xcb_randr_get_screen_resources_current_reply(
            peer,
            xcb_randr_get_screen_resources_current(peer, xcb_setup_roots_iterator(xcb_get_setup(peer)).data->root),
            nullptr),
        &std::free);
    ASSERT_TRUE(resources && xcb_randr_get_screen_resources_current_outputs_length(resources.get()) > 0);
    ASSERT_TRUE(host::win::testing::add_monitor(peer, "LEFT", int16_t(kLeft.x), int16_t(kLeft.y), uint16_t(kLeft.width),
                                                uint16_t(kLeft.height), true,
                                                xcb_randr_get_screen_resources_current_outputs(resources.get())[0]));
    ASSERT_TRUE(host::win::testing::add_monitor(peer, "RIGHT", int16_t(kRight.x), int16_t(kRight.y),
                                                uint16_t(kRight.width), uint16_t(kRight.height), false));
    ASSERT_TRUE(run_loop_until([] {
      base::Result<std::vector<host::win::Monitor>> monitors = host::win::monitors();
      return monitors.ok() && monitors->size() == 2 && monitors->front().bounds == kLeft;
    })) << "the monitors were not split";
    t0 = Clock::now();
    install_overlay_state(false, t0);
    brix::AppMut a = app->borrow_mut();
    create_hotspot_cards({
        .text_system = a->text_system(),
        .surfaces = hotspot_card_surfaces(),
        .open_article = [] { platform::shell_open(kArticle); },
        .foreground = a->foreground_executor(),
        .timers = a->background_executor(),
    });
  }

  void TearDown() override {
    // The cards go with their layer, before the App and the server.
    install_overlay_state(false);
    create_hotspot_cards({});
    XServerAppTest::TearDown();
  }

  std::vector<host::win::Rect> card_rects() {
    std::vector<host::win::Rect> rects;
    for (host::win::WindowHandle w : hotspot_card_windows()) rects.push_back(*host::win::window_rect(w));
    return rects;
  }

  // The screen as a compositing desktop shows it: the wallpaper covering each monitor, the
  // cards' own pixels (premultiplied) laid over it.
  scene_render::Picture screenshot() {
    scene_render::Picture sheet{kSheetWidth, kSheetHeight,
                                std::vector<uint8_t>(size_t{kSheetWidth} * kSheetHeight * 4)};
    for (const host::win::Rect& m : {kLeft, kRight}) {
      const double scale = std::max(m.width / 1920.0, m.height / 1080.0);
      const double left = m.x + (m.width - 1920 * scale) / 2, top = m.y + (m.height - 1080 * scale) / 2;
      for (int32_t y = m.y; y < m.y + m.height; ++y)
        for (int32_t x = m.x; x < m.x + m.width; ++x)
          wallpaper_at((x - left) / (1920 * scale), (y - top) / (1080 * scale),
                       &sheet.pixels[(size_t(y) * kSheetWidth + size_t(x)) * 4]);
    }
    for (host::win::WindowHandle w : hotspot_card_windows()) {
      const host::win::Rect r = *host::win::window_rect(w);
      const std::vector<uint8_t> card = brix_windows::testing::read_window_pixels(peer, w, r.width, r.height);
      if (card.size() != size_t(r.width) * size_t(r.height) * 4) {
        ADD_FAILURE() << "the server refused a card's pixels";
        continue;
      }
      for (int32_t y = 0; y < r.height; ++y)
        for (int32_t x = 0; x < r.width; ++x) {
          const uint8_t* src = &card[(size_t(y) * size_t(r.width) + size_t(x)) * 4];
          uint8_t* dst = &sheet.pixels[(size_t(r.y + y) * kSheetWidth + size_t(r.x + x)) * 4];
          for (int c = 0; c < 3; ++c) dst[c] = uint8_t(std::min(255, src[c] + dst[c] * (255 - src[3]) / 255));
        }
    }
    return sheet;
  }

  std::vector<uint32_t> words(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(peer, xcb_get_property(peer, 0, window, name, type, 0, 1024), nullptr), &std::free);
    const auto* w = reply ? static_cast<const uint32_t*>(xcb_get_property_value(reply.get())) : nullptr;
    return w ? std::vector<uint32_t>(w, w + xcb_get_property_value_length(reply.get()) / 4) : std::vector<uint32_t>{};
  }
  bool has_state(xcb_window_t window, const char* state) {
    const std::vector<uint32_t> states = words(window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    return std::find(states.begin(), states.end(), atom(state)) != states.end();
  }

  Clock::time_point t0;
};

fs::path testdata() { return fs::path(__FILE__).parent_path() / "testdata"; }

TEST_F(HotspotCardsTest, CardsOnTheWallpaperMatchTheirPictures) {
  // A compositing manager blends the cards in: the test owns its selection.
  const xcb_window_t compositor = xcb_generate_id(peer);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
  xcb_create_window(peer, XCB_COPY_FROM_PARENT, compositor, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, 0, nullptr);
  xcb_set_selection_owner(peer, compositor, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
  xcb_flush(peer);
  ASSERT_TRUE(run_loop_until([&] {
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(peer, xcb_get_selection_owner(peer, atom("_NET_WM_CM_S0")), nullptr), &std::free);
    return owner && owner->owner == compositor;
  }));
  // No timed steps: the dots stay where the test puts them.
  {
    brix::AppMut a = app->borrow_mut();
    create_hotspot_cards({.text_system = a->text_system(),
                          .surfaces = hotspot_card_surfaces(),
                          .open_article = [] {},
                          .foreground = std::nullopt,
                          .timers = std::nullopt});
  }
  const Mode modes[] = {{"light_en", false, Language::English, english()},
                        {"dark_en", true, Language::English, english()},
                        {"light_ja", false, Language::Japanese, japanese()},
                        {"dark_zh", true, Language::SimplifiedChinese, chinese()}};
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    take_overlay_data(overlay(mode), t0);
    // The first group's three cards on both monitors, the one outside the image pulled in.
    const std::vector<host::win::Rect> rects = card_rects();
    ASSERT_EQ(rects.size(), 6u);
    for (const host::win::Rect& r : rects) {
      const host::win::Rect& m = r.x < kRight.x ? kLeft : kRight;
      EXPECT_TRUE(r.x >= m.x && r.y >= m.y && r.x + r.width <= m.x + m.width && r.y + r.height <= m.y + m.height)
          << r.x << "," << r.y << " " << r.width << "x" << r.height << " leaves its monitor";
    }
    // The dots at the start of their breath; read once the server shows the same twice.
    step_hotspot_cards(t0);
    scene_render::Picture shown;
    ASSERT_TRUE(run_loop_until([&] {
      scene_render::Picture again = screenshot();
      const bool settled = again.pixels == shown.pixels;
      shown = std::move(again);
      return settled;
    }));
    const fs::path reference = testdata() / fmt::format("hotspot_cards_{}.png", mode.name);
    const std::string written = ::testing::TempDir() + fmt::format("hotspot_cards_{}.png", mode.name);
    ASSERT_TRUE(scene_render::write_png(written, shown).ok());
    base::Result<scene_render::Picture> expected = scene_render::read_png(reference.string());
    if (!expected.ok()) {
      ADD_FAILURE() << "no reference " << reference << "; this run drew " << written;
      continue;
    }
    EXPECT_LE(scene_render::count_differing(shown, *expected, 24), 600u) << "compare " << written;
  }
}

// The rectangles where the window takes the mouse, or where it shows.
std::vector<xcb_rectangle_t> shape_of(xcb_connection_t* peer, host::win::WindowHandle window, xcb_shape_kind_t kind) {
  const uint32_t x_window = host::win::native_surface(window)->x_window;
  std::unique_ptr<xcb_shape_get_rectangles_reply_t, decltype(&std::free)> reply(
      xcb_shape_get_rectangles_reply(peer, xcb_shape_get_rectangles(peer, x_window, kind), nullptr), &std::free);
  if (!reply) return {};
  const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply.get());
  return {r, r + reply->rectangles_len};
}

void click_at(int32_t x, int32_t y) {
  ASSERT_EQ(std::system(fmt::format("xdotool mousemove {} {} click 1", x, y).c_str()), 0);
}

TEST_F(HotspotCardsTest, ACardOpensTheArticleAndClicksBesideItReachTheWindowBelow) {
  base::testing::TempDir folder;
  const fs::path record = folder.path() / "opened";
  {
    std::ofstream opener(folder.path() / "xdg-open");
    opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << record.string() << "\"\n";
  }
  ::chmod((folder.path() / "xdg-open").c_str(), 0755);
  ::setenv("PATH", (folder.path().string() + ":" + std::getenv("PATH")).c_str(), 1);

  take_overlay_data(overlay({"light_en", false, Language::English, english()}), t0);
  // Another program's window under the cards, listening for clicks.
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
  const xcb_window_t below = xcb_generate_id(peer);
  const uint32_t mask = XCB_EVENT_MASK_BUTTON_PRESS;
  xcb_create_window(peer, XCB_COPY_FROM_PARENT, below, screen->root, 0, 0, uint16_t(kSheetWidth),
                    uint16_t(kSheetHeight), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                    &mask);
  xcb_map_window(peer, below);
  const uint32_t lowest = XCB_STACK_MODE_BELOW;
  xcb_configure_window(peer, below, XCB_CONFIG_WINDOW_STACK_MODE, &lowest);
  xcb_flush(peer);

  const std::vector<host::win::WindowHandle> cards = hotspot_card_windows();
  ASSERT_FALSE(cards.empty());
  const host::win::Rect window = *host::win::window_rect(cards[0]);
  const std::vector<xcb_rectangle_t> region = shape_of(peer, cards[0], XCB_SHAPE_SK_INPUT);
  ASSERT_EQ(region.size(), 1u) << "the card's box alone takes the mouse";
  EXPECT_GT(region[0].x, 0) << "the dot left of the box lets clicks through";
  // No compositing manager runs: the window shows only what it draws, its corner is not.
  const std::vector<xcb_rectangle_t> shown = shape_of(peer, cards[0], XCB_SHAPE_SK_BOUNDING);
  EXPECT_GT(shown.size(), 1u);
  EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](const xcb_rectangle_t& r) { return r.x == 0 && r.y == 0; }));

  // Out of the taskbar, and never given the keyboard.
  const uint32_t x_card = host::win::native_surface(cards[0])->x_window;
  EXPECT_TRUE(has_state(x_card, "_NET_WM_STATE_SKIP_TASKBAR"));
  const std::vector<uint32_t> hints = words(x_card, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
  ASSERT_GE(hints.size(), 2u);
  EXPECT_TRUE((hints[0] & 1) && hints[1] == 0) << "the card asks for no keyboard input";

  click_at(window.x + region[0].x + region[0].width / 2, window.y + region[0].y + region[0].height / 2);
  std::string opened;
  ASSERT_TRUE(run_loop_until([&] {
    std::ifstream in(record);
    std::getline(in, opened);
    return !opened.empty();
  })) << "the click on the card opened nothing";
  EXPECT_EQ(opened, kArticle);
  std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
      xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr), &std::free);
  EXPECT_TRUE(focus && focus->focus != x_card) << "the click gave the card the focus";

  // Beside the box, on the dot: the click belongs to the window below.
  click_at(window.x + region[0].x / 2, window.y + region[0].y + region[0].height / 2);
  bool reached = false;
  ASSERT_TRUE(run_loop_until([&] {
    while (xcb_generic_event_t* event = xcb_poll_for_event(peer)) {
      if ((event->response_type & 0x7F) == XCB_BUTTON_PRESS)
        reached = reinterpret_cast<xcb_button_press_event_t*>(event)->event == below;
      std::free(event);
    }
    return reached;
  })) << "the click beside the card did not fall through";
  std::ifstream in(record);
  std::string line;
  size_t lines = 0;
  while (std::getline(in, line)) ++lines;
  EXPECT_EQ(lines, 1u) << "the click beside the card opened the article too";
}

TEST_F(HotspotCardsTest, GroupsTakeTurnsOnTheClockAndHideAsTheSettingsSay) {
  // The class is the process's: only a process that showed no card before knows it unregistered.
  const bool first_in_process = !host::win::is_class_registered(kHotspotLayerClass);
  app::HotspotOverlayData hidden = overlay({"light_en", false, Language::English, english()});
  hidden.show_hotspots = false;
  take_overlay_data(hidden, t0);
  EXPECT_TRUE(hotspot_card_windows().empty());
  if (first_in_process) {
    EXPECT_FALSE(host::win::is_class_registered(kHotspotLayerClass)) << "hidden cards need no class";
  }

  take_overlay_data(overlay({"light_en", false, Language::English, english()}), t0);
  EXPECT_TRUE(host::win::is_class_registered(kHotspotLayerClass));
  const std::vector<host::win::WindowHandle> first = hotspot_card_windows();
  ASSERT_EQ(first.size(), 6u);

  step_hotspot_cards(t0 + 9s);
  EXPECT_EQ(hotspot_card_windows(), first) << "the group keeps its seconds";
  step_hotspot_cards(t0 + 10s);
  EXPECT_EQ(overlay_state()->group, 1u);
  EXPECT_EQ(hotspot_card_windows().size(), 2u) << "the second group: one card on each monitor";
  step_hotspot_cards(t0 + 20s);
  EXPECT_EQ(overlay_state()->group, 0u);
  EXPECT_EQ(hotspot_card_windows().size(), 6u);

  app::HotspotOverlayData popup = overlay({"light_en", false, Language::English, english()});
  popup.hotspot_mode = HotspotMode::NewsPopup;
  take_overlay_data(popup, t0 + 21s);
  EXPECT_TRUE(hotspot_card_windows().empty()) << "news popup mode, and the widget not hovered";
  set_widget_region(true, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(hotspot_card_windows().size(), 6u) << "the widget hovered";
  set_widget_region(false, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_TRUE(hotspot_card_windows().empty());
}

// Under a window manager the cards stay on the desktop: below another program's window, out
// of the taskbar, where they were put.
TEST_F(HotspotCardsTest, UnderAWindowManagerTheCardsStayBelowOnEveryDesktop) {
  base::testing::TempDir folder;
  std::unique_ptr<host::win::testing::Openbox> manager =
      host::win::testing::Openbox::start(server->display(), folder.path());
  KIVORA_REQUIRE_PEER(manager, "openbox");
  // Long enough a turn that the first group stays up.
  app::HotspotOverlayData data = overlay({"light_en", false, Language::English, english()});
  data.hotspot_seconds = 30;
  take_overlay_data(data, t0);
  const std::vector<host::win::WindowHandle> cards = hotspot_card_windows();
  ASSERT_FALSE(cards.empty());
  const uint32_t x_card = host::win::native_surface(cards[0])->x_window;
  const host::win::Rect placed = *host::win::window_rect(cards[0]);

  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
  const xcb_window_t other = xcb_generate_id(peer);
  xcb_create_window(peer, XCB_COPY_FROM_PARENT, other, screen->root, 0, 0, 800, 500, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, 0, nullptr);
  xcb_map_window(peer, other);
  xcb_flush(peer);
  auto below_other = [&] {
    const std::vector<uint32_t> stack = words(screen->root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    auto card = std::find(stack.begin(), stack.end(), x_card), window = std::find(stack.begin(), stack.end(), other);
    return card != stack.end() && window != stack.end() && card < window;
  };
  // Openbox keeps no sticky state (its windows are on one desktop or all): asked for only where
  // the window manager offers it.
  const std::vector<uint32_t> supported = words(screen->root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
  const bool sticky_offered =
      std::find(supported.begin(), supported.end(), atom("_NET_WM_STATE_STICKY")) != supported.end();
  EXPECT_TRUE(run_loop_until([&] {
    return below_other() && has_state(x_card, "_NET_WM_STATE_BELOW") &&
           has_state(x_card, "_NET_WM_STATE_STICKY") == sticky_offered &&
           has_state(x_card, "_NET_WM_STATE_SKIP_TASKBAR");
  }));
  EXPECT_EQ(*host::win::window_rect(cards[0]), placed);
}

// The timed steps run as a task of the main thread: left to the loop, the group changes.
TEST_F(HotspotCardsTest, TheTimedStepsTurnTheGroupsOnTheirOwn) {
  app::HotspotOverlayData quick = overlay({"light_en", false, Language::English, english()});
  quick.hotspot_seconds = 3;
  take_overlay_data(quick, Clock::now());
  ASSERT_EQ(hotspot_card_windows().size(), 6u);
  EXPECT_TRUE(run_loop_until([] { return overlay_state()->group == 1 && hotspot_card_windows().size() == 2u; }));
}

TEST_F(HotspotCardsTest, TheCardsFollowTheMonitors) {
  take_overlay_data(overlay({"light_en", false, Language::English, english()}), t0);
  ASSERT_EQ(hotspot_card_windows().size(), 6u);
  // A third monitor; the server tells of it with the next change of its screen (the one output
  // switched off, which the left monitor outlives).
  const host::win::Rect below{0, 540, 960, 540};
  ASSERT_TRUE(host::win::testing::add_monitor(peer, "BELOW", int16_t(below.x), int16_t(below.y), uint16_t(below.width),
                                              uint16_t(below.height), false));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(peer)).data->root;
  std::unique_ptr<xcb_randr_get_screen_resources_current_reply_t, decltype(&std::free)> resources(
      xcb_randr_get_screen_resources_current_reply(peer, xcb_randr_get_screen_resources_current(peer, root), nullptr),
      &std::free);
  ASSERT_TRUE(resources && xcb_randr_get_screen_resources_current_crtcs_length(resources.get()) > 0);
  std::free(xcb_randr_set_crtc_config_reply(
      peer,
      xcb_randr_set_crtc_config(peer, xcb_randr_get_screen_resources_current_crtcs(resources.get())[0],
                                XCB_CURRENT_TIME, resources->config_timestamp, 0, 0, XCB_NONE,
                                XCB_RANDR_ROTATION_ROTATE_0, 0, nullptr),
      nullptr));
  auto inside = [](const host::win::Rect& r, const host::win::Rect& m) {
    return r.x >= m.x && r.y >= m.y && r.x + r.width <= m.x + m.width && r.y + r.height <= m.y + m.height;
  };
  EXPECT_TRUE(run_loop_until([&] {
    const std::vector<host::win::Rect> rects = card_rects();
    return rects.size() == 9u &&
           std::count_if(rects.begin(), rects.end(), [&](const host::win::Rect& r) { return inside(r, below); }) == 3;
  })) <<
      [] {
        std::string shown = std::to_string(hotspot_card_windows().size()) + " cards on";
        const std::vector<host::win::Monitor> monitors = host::win::monitors().value_or({});
        for (const host::win::Monitor& m : monitors)
          shown += fmt::format(" {} {},{} {}x{}", m.name, m.bounds.x, m.bounds.y, m.bounds.width, m.bounds.height);
        return shown;
      }();
}

}  // namespace
}  // namespace kivora::hotspots
