/*
 * Exercises reading the color scheme, accent color and animation setting from a settings portal,
 * and the watch that reports changes. A private session bus comes first, then a portal on its
 * address, preloaded with values keyed by namespace and key. A portal's ready() is asserted before
 * anything is expected of its values.
 */
#include "host/shell/desktop_settings.h"

#include <gtest/gtest.h>

#include <mutex>

#include "base/testing/temp_dir.h"
#include "host/shell/testing/desktop_peers.h"
#include "host/shell/testing/eventually.h"

namespace host::shell {
namespace {

using testing::DesktopPortalSettings;
using testing::PrivateSessionBus;

TEST(HostShellDesktopSettingsTest, ReadsTheColorSchemeThePortalReports) {
  struct Case {
    uint32_t value;
    ColorScheme scheme;
  };
  // Values 0 to 2 each have a meaning; 7 stands for a value outside them, which must read as no
  // preference and not as an error.
  for (Case c : {Case{0, ColorScheme::no_preference},
                 {1, ColorScheme::dark},
                 {2, ColorScheme::light},
                 {7, ColorScheme::no_preference}}) {
    PrivateSessionBus bus;
    DesktopPortalSettings portal(bus.address(),
                                 {{"org.freedesktop.appearance color-scheme", g_variant_new_uint32(c.value)}});
    ASSERT_TRUE(portal.ready());
    base::Result<ColorScheme> scheme = portal_color_scheme();
    ASSERT_TRUE(scheme.ok()) << scheme.error().to_string();
    EXPECT_EQ(*scheme, c.scheme) << c.value;
  }
}

TEST(HostShellDesktopSettingsTest, ReadsTheAccentWhenTheUserChoseOne) {
  PrivateSessionBus bus;
  {
    // The inner scope takes this portal off the bus before the second one starts there.
    DesktopPortalSettings portal(bus.address(),
                                 {{"org.freedesktop.appearance accent-color", g_variant_new("(ddd)", 0.2, 0.4, 1.0)}});
    ASSERT_TRUE(portal.ready());
    base::Result<std::optional<AccentColor>> accent = portal_accent_color();
    ASSERT_TRUE(accent.ok()) << accent.error().to_string();
    EXPECT_EQ(*accent, (AccentColor{0.2, 0.4, 1.0}));
  }
  // A color channel runs from 0 to 1, so -1.0 gives a successful result holding an empty optional.
  DesktopPortalSettings unset(bus.address(),
                              {{"org.freedesktop.appearance accent-color", g_variant_new("(ddd)", -1.0, -1.0, -1.0)}});
  ASSERT_TRUE(unset.ready());
  base::Result<std::optional<AccentColor>> accent = portal_accent_color();
  ASSERT_TRUE(accent.ok());
  EXPECT_EQ(*accent, std::nullopt) << "out of range means none chosen";
}

TEST(HostShellDesktopSettingsTest, FailsWithoutAPortalOrAKeyOrAValueOfTheRightKind) {
  PrivateSessionBus bus;
  EXPECT_FALSE(portal_color_scheme().ok()) << "no portal";
  DesktopPortalSettings portal(bus.address(),
                               {{"org.freedesktop.appearance color-scheme", g_variant_new_string("dark")}});
  ASSERT_TRUE(portal.ready());
  EXPECT_FALSE(portal_color_scheme().ok()) << "a text";
  // A missing key is an error, unlike the unset accent above, which is a valid answer.
  EXPECT_FALSE(portal_accent_color().ok()) << "no such key";
}

TEST(HostShellDesktopSettingsTest, AnimationsFollowThePortalThenGtkThenStayOn) {
  base::testing::TempDir root;
  // Points the GTK lookup at an empty folder, so the settings of whoever runs the test cannot leak
  // in.
  testing::ScopedEnv config("XDG_CONFIG_HOME", root.path().string());
  PrivateSessionBus bus;
  EXPECT_TRUE(animations_enabled()) << "nothing says otherwise";
  std::filesystem::create_directories(root / "gtk-3.0");
  // The entry under [Other] is a decoy: a reader that ignored sections would find true first. The
  // spaces around the equals sign must be accepted too.
  base::testing::write_file(root / "gtk-3.0" / "settings.ini",
                            "[Other]\ngtk-enable-animations=true\n[Settings]\ngtk-theme-name=Adwaita\n"
                            "gtk-enable-animations = false\n");
  EXPECT_FALSE(animations_enabled()) << "GTK's setting";
  // The GTK file still says false here, so a true answer can only come from the portal.
  DesktopPortalSettings portal(bus.address(),
                               {{"org.gnome.desktop.interface enable-animations", g_variant_new_boolean(TRUE)}});
  ASSERT_TRUE(portal.ready());
  EXPECT_TRUE(animations_enabled()) << "the portal's setting comes first";
}

TEST(HostShellDesktopSettingsTest, ReportsEachChangedSetting) {
  PrivateSessionBus bus;
  DesktopPortalSettings portal(bus.address(), {});
  ASSERT_TRUE(portal.ready());
  // The mutex and the list are declared before the watch and so outlive it, since its callback
  // refers to both.
  std::mutex mutex;
  std::vector<std::string> changed;
  base::Result<std::unique_ptr<DesktopSettingsWatch>> watch =
      DesktopSettingsWatch::start([&](const std::string& name_space, const std::string& key) {
        std::lock_guard lock(mutex);
        changed.push_back(name_space + " " + key);
      });
  ASSERT_TRUE(watch.ok()) << watch.error().to_string();
  portal.announce_change("org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(1));
  // The change arrives asynchronously. Each poll holds the lock only briefly, so the callback can
  // append in between.
  testing::eventually([&] {
    std::lock_guard lock(mutex);
    return !changed.empty();
  });
  std::lock_guard lock(mutex);
  EXPECT_EQ(changed, std::vector<std::string>{"org.freedesktop.appearance color-scheme"});
}

}  // namespace
}  // namespace host::shell
