#include "framework_windows/appearance_watch.h"

#include "framework_windows/testing/window_fixture.h"
#include "host/shell/testing/desktop_peers.h"
#include "host/win/test_support.h"

namespace brix_windows {
namespace {

using host::shell::testing::DesktopPortalSettings;
using host::shell::testing::PrivateSessionBus;

class BrixWindowsAppearanceWatchTest : public BrixWindowsWindowTest {
 protected:
  PrivateSessionBus bus;
};

TEST_F(BrixWindowsAppearanceWatchTest, OpenWindowsFollowTheDesktopsColorScheme) {
  DesktopPortalSettings portal(bus.address(), {{"org.freedesktop.appearance color-scheme", g_variant_new_uint32(2)}});
  ASSERT_TRUE(portal.ready());
  WindowsWindow& window = open(request());
  ASSERT_EQ(window.appearance(), brix::WindowAppearance::Light);
  int changes = 0;
  window.on_appearance_changed([&] { ++changes; });
  auto list = std::make_shared<WindowHandleList>();
  list->append(
      std::make_unique<WindowHandleEntry>(window.state(), window.state()->frame_request_handle, window.state()->hwnd));
  auto watch = watch_color_scheme(list);
  ASSERT_TRUE(watch.ok()) << watch.error().to_string();

  portal.announce_change("org.freedesktop.appearance", "accent-color", g_variant_new("(ddd)", 1.0, 0.0, 0.0));
  portal.change("org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(1));
  ASSERT_TRUE(win::testing::pump_until([&] { return changes == 1; }));
  EXPECT_EQ(window.appearance(), brix::WindowAppearance::Dark);
  portal.change("org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(2));
  ASSERT_TRUE(win::testing::pump_until([&] { return changes == 2; }));
  EXPECT_EQ(window.appearance(), brix::WindowAppearance::Light);
}

}  // namespace
}  // namespace brix_windows
