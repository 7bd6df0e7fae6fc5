#include "framework_windows/display.h"

#include <gtest/gtest.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include "framework/testing/log_capture.h"
#include "framework_windows/platform.h"
#include "framework_windows/testing/private_x_server_test.h"
#include "host/win/message_loop.h"
#include "host/win/test_support.h"
#include "host/win/window_system.h"
#include "host/win/x11_test_support.h"

namespace brix_windows {
namespace {

namespace win = host::win;
using brix::Bounds;
using brix::Pixels;

Bounds<Pixels> bounds(float x, float y, float w, float h) { return {{Pixels(x), Pixels(y)}, {Pixels(w), Pixels(h)}}; }

win::Monitor monitor(uint64_t handle, const char* name, win::Rect rect, uint32_t dpi = 96, bool primary = false,
                     uint32_t hz = 60) {
  return {.handle = {handle}, .name = name, .bounds = rect, .work_area = rect, .primary = primary, .refresh_hz = hz,
          .dpi = dpi};
}

TEST(BrixWindowsDisplayTest, ARecordScalesTheMonitorByItsDpi) {
  WindowsDisplay display(monitor(7, "DP-1", {0, 0, 2560, 1440}, 144));
  EXPECT_EQ(display.id().value, 7u);
  EXPECT_FLOAT_EQ(display.scale_factor(), 1.5f);
  EXPECT_FLOAT_EQ(display.bounds().size.width.value, 2560.0f / 1.5f);
  EXPECT_FLOAT_EQ(display.bounds().size.height.value, 960.0f);
  EXPECT_EQ(display.physical_bounds(), (PhysicalBounds{0, 0, 2560, 1440}));
}

TEST(BrixWindowsDisplayTest, DefaultBoundsAreCentredAndShrunkToTheDisplay) {
  struct Case {
    win::Rect monitor;
    Bounds<Pixels> expected;
  };
  const Case cases[] = {
      {{0, 0, 2560, 1440}, bounds(512, 172.5, 1536, 1095)},
      {{0, 0, 1280, 720}, bounds(0, 0, 1280, 720)},
      {{-1920, 0, 1920, 1080}, bounds(-1728, 0, 1536, 1080)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowsDisplay(monitor(1, "A", c.monitor)).default_bounds(), c.expected)
        << c.monitor.x << "," << c.monitor.width;
  }
}

TEST(BrixWindowsDisplayTest, TheUuidFollowsTheOutputNameAlone) {
  EXPECT_EQ(uuid_string(display_uuid("LEFT-1")), "aa6d7f69-c0c5-5a00-8b01-0fe545dae0fd");
  WindowsDisplay first(monitor(1, "screen", {0, 0, 800, 600}));
  WindowsDisplay later(monitor(99, "screen", {0, 0, 1024, 768}, 144));
  EXPECT_EQ(uuid_string(first.uuid()), "8b6cd64f-75c0-529d-9aa6-436d4a9cffdb");
  EXPECT_EQ(first.uuid(), later.uuid());
  EXPECT_NE(first.uuid(), display_uuid("screen2"));
  // A name longer than the field keeps its first 31 units.
  EXPECT_EQ(display_uuid(std::string(40, 'x')), display_uuid(std::string(31, 'x')));
}

class BrixWindowsHeadlessDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win::use_window_system(win::WindowSystem::headless).ok());
    brix::testing::LogCapture::installed().take();
  }
  void TearDown() override { win::set_headless_monitors({}); }
};

TEST_F(BrixWindowsHeadlessDisplayTest, NoMonitorsGiveNoDisplays) {
  win::set_headless_monitors({});
  EXPECT_TRUE(displays().empty());
  EXPECT_FALSE(primary_display());
  bool logged = false;
  for (auto& line : brix::testing::LogCapture::installed().take()) {
    logged |= line.target == "brix_windows::display" && line.message.starts_with("can not find the primary monitor: ");
  }
  EXPECT_TRUE(logged);
}

TEST_F(BrixWindowsHeadlessDisplayTest, DisplaysComeInTheSystemsOrderAndReadTheRefreshRateLive) {
  win::set_headless_monitors({monitor(1, "LEFT", {0, 0, 1000, 800}, 96, false, 59),
                              monitor(2, "RIGHT", {1000, 0, 1000, 800}, 96, true, 1)});
  auto list = displays();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->id().value, 1u);
  EXPECT_EQ(list[1]->id().value, 2u);
  EXPECT_EQ(list[0]->refresh_interval(), brix::Duration(0, 1'000'000'000u / 59));
  EXPECT_EQ(list[1]->refresh_interval(), std::nullopt);
  ASSERT_TRUE(primary_display());
  EXPECT_EQ(primary_display()->id().value, 2u);

  auto& left = static_cast<WindowsDisplay&>(*list[0]);
  EXPECT_TRUE(left.contains_center_of(bounds(100, 100, 200, 200)));
  EXPECT_FALSE(left.contains_center_of(bounds(1100, 100, 200, 200)));  // on the other monitor
  EXPECT_FALSE(left.contains_center_of(bounds(5000, 5000, 10, 10)));   // on none
  EXPECT_FALSE(left.contains_center_of(bounds(std::nanf(""), 5000, 10, 10)));

  // The rate is read when asked; a monitor that went away has none.
  win::set_headless_monitors({monitor(1, "LEFT", {0, 0, 1000, 800}, 96, false, 75)});
  EXPECT_EQ(list[0]->refresh_interval(), brix::Duration(0, 1'000'000'000u / 75));
  EXPECT_EQ(list[1]->refresh_interval(), std::nullopt);
}

// Against a private X server whose screen is split into RandR monitors.
class BrixWindowsX11DisplayTest : public testing::PrivateXServerTest<> {
 protected:
  void SetUp() override {
    PrivateXServerTest::SetUp();
    if (!ready()) return;
    root = xcb_setup_roots_iterator(xcb_get_setup(peer)).data->root;
  }
  void TearDown() override {
    platform.reset();
    while (win::peek_message()) {
    }
    PrivateXServerTest::TearDown();
  }

  void add_monitor(const char* name, int16_t x, uint16_t width, bool primary) {
    EXPECT_TRUE(win::testing::add_monitor(peer, name, x, 0, width, 1080, primary));
  }

  void set_root_property(const char* name, xcb_atom_t type, uint8_t format, uint32_t length, const void* data) {
    xcb_change_property(peer, XCB_PROP_MODE_REPLACE, root, atom(name), type, format, length, data);
    xcb_flush(peer);
  }

  xcb_window_t root = 0;
  std::unique_ptr<WindowsPlatform> platform;
};

TEST_F(BrixWindowsX11DisplayTest, MonitorsAddedThroughRandRBecomeDisplaysAndAnnounceTheChange) {
  auto made = WindowsPlatform::create(false);
  ASSERT_TRUE(made.ok()) << made.error().to_string();
  platform = std::move(made).take();
  int changes = 0;
  platform->on_displays_changed([&] { ++changes; });
  ASSERT_EQ(platform->displays().size(), 1u);

  add_monitor("LEFT-1", 0, 960, false);
  add_monitor("RIGHT-1", 960, 960, true);
  const uint32_t work_area[] = {0, 30, 1920, 1050};
  set_root_property("_NET_WORKAREA", XCB_ATOM_CARDINAL, 32, 4, work_area);
  const char resources[] = "Xft.dpi:\t144\n";
  set_root_property("RESOURCE_MANAGER", XCB_ATOM_STRING, 8, sizeof resources - 1, resources);
  // Xvfb's own monitor for the whole screen stays beside the two.
  auto find = [](const std::vector<std::shared_ptr<brix::PlatformDisplay>>& list, const char* name) {
    for (auto& display : list) {
      if (static_cast<WindowsDisplay&>(*display).uuid() == display_uuid(name)) return display;
    }
    return std::shared_ptr<brix::PlatformDisplay>();
  };
  std::vector<std::shared_ptr<brix::PlatformDisplay>> list;
  ASSERT_TRUE(win::testing::pump_until([&] {
    list = platform->displays();
    auto found = find(list, "RIGHT-1");
    return list.size() == 3 && found && static_cast<WindowsDisplay&>(*found).visible_bounds().origin.y.value == 20.0f;
  }));
  ASSERT_TRUE(find(list, "LEFT-1"));
  auto& left = static_cast<WindowsDisplay&>(*find(list, "LEFT-1"));
  auto& right = static_cast<WindowsDisplay&>(*find(list, "RIGHT-1"));
  EXPECT_EQ(right.scale_factor(), 1.5f);
  EXPECT_EQ(right.bounds(), bounds(640, 0, 640, 720));
  EXPECT_EQ(right.visible_bounds(), bounds(640, 20, 640, 700));
  EXPECT_EQ(right.physical_bounds(), (PhysicalBounds{960, 0, 960, 1080}));
  EXPECT_TRUE(right.contains_center_of(bounds(700, 100, 100, 100)));
  EXPECT_FALSE(left.contains_center_of(bounds(700, 100, 100, 100)));
  auto primary = platform->primary_display();
  ASSERT_TRUE(primary);
  EXPECT_EQ(primary->id(), right.id());

  // A new screen configuration (the only CRTC switched off) reaches the displays callback.
  auto* resources_reply = xcb_randr_get_screen_resources_current_reply(
      peer, xcb_randr_get_screen_resources_current(peer, root), nullptr);
  ASSERT_NE(resources_reply, nullptr);
  xcb_randr_crtc_t crtc = xcb_randr_get_screen_resources_current_crtcs(resources_reply)[0];
  free(xcb_randr_set_crtc_config_reply(
      peer,
      xcb_randr_set_crtc_config(peer, crtc, XCB_CURRENT_TIME, resources_reply->config_timestamp, 0, 0, XCB_NONE,
                                XCB_RANDR_ROTATION_ROTATE_0, 0, nullptr),
      nullptr));
  free(resources_reply);
  EXPECT_TRUE(win::testing::pump_until([&] { return changes > 0; }));
}

}  // namespace
}  // namespace brix_windows
