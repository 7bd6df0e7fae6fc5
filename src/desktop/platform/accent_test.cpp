#include "src/desktop/platform/accent.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "host/shell/registry.h"
#include "host/shell/testing/desktop_peers.h"
#include "host/shell/testing/scoped_env.h"

namespace kivora::platform {
namespace {

using base::testing::TempDir;
using host::shell::RegistryRoot;
using host::shell::testing::ScopedEnv;

constexpr std::string_view kAccentKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Accent";

struct FreshUser {
  TempDir home;
  ScopedEnv home_variable{"HOME", home.path().string()};
  ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
  host::shell::Registry registry{home / "config/kivora/registry", home / "config/autostart"};
};

std::vector<uint8_t> palette_bytes(std::initializer_list<Rgb> entries) {
  std::vector<uint8_t> bytes;
  for (Rgb colour : entries) bytes.insert(bytes.end(), {colour.r, colour.g, colour.b, 0xFF});
  return bytes;
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kOne{0x99, 0xEB, 0xFF};
constexpr Rgb kThree{0x00, 0x5A, 0x9E};
constexpr Rgb kFour{0x00, 0x42, 0x75};

TEST(AccentPaletteTest, SecondaryColourDependsOnTheValuesLength) {
  FreshUser user;
  EXPECT_EQ(accent_palette(), kFallbackAccentPalette) << "nothing stored";

  struct Case {
    std::vector<uint8_t> bytes;
    Rgb secondary;
  } cases[] = {
      {palette_bytes({kBlack, kOne, kBlack, kThree, kFour}), kFour},
      {palette_bytes({kBlack, kOne, kBlack, kThree, kBlack}), kThree},
      {palette_bytes({kBlack, kOne, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}), kOne},
      {palette_bytes({kBlack, kOne, kBlack, kThree}), kThree},  // exactly 16 bytes
      {palette_bytes({kBlack, kOne, kBlack, kBlack}), kOne},
      {palette_bytes({kBlack, kOne}), kOne},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(user.registry.write(RegistryRoot::CurrentUser, kAccentKey, "AccentPalette", c.bytes).ok());
    EXPECT_EQ(accent_palette(), accent_colors(kOne, c.secondary)) << c.bytes.size() << " bytes";
    EXPECT_NE(accent_colors(kOne, c.secondary), accent_colors(kOne, kFour == c.secondary ? kThree : kFour));
  }
}

TEST(AccentPaletteTest, UnusablePalettesFallBackToTheMenuColourThenTheBuiltInPalette) {
  FreshUser user;
  ASSERT_TRUE(user.registry.write(RegistryRoot::CurrentUser, kAccentKey, "AccentColorMenu", 0xFF9E5A00u).ok());
  const Rgb menu{0x00, 0x5A, 0x9E};  // red in the lowest byte
  // A black entry 1 makes the palette unusable however the rest is set; so do a value too
  // short to hold entry 1 and one too long for the 32-byte buffer.
  const std::vector<uint8_t> unusable[] = {
      palette_bytes({kOne, kBlack, kOne, kOne, kOne}),
      {0x10, 0x20, 0x30, 0xFF, 0x10, 0x20, 0x30},
      palette_bytes({kBlack, kOne, kBlack, kThree, kFour, kOne, kOne, kOne, kOne}),
  };
  for (const auto& bytes : unusable) {
    ASSERT_TRUE(user.registry.write(RegistryRoot::CurrentUser, kAccentKey, "AccentPalette", bytes).ok());
    EXPECT_EQ(accent_palette(), accent_colors(menu, menu)) << bytes.size() << " bytes";
  }
  ASSERT_TRUE(user.registry.write(RegistryRoot::CurrentUser, kAccentKey, "AccentColorMenu", 0xFF000000u).ok());
  EXPECT_EQ(accent_palette(), kFallbackAccentPalette) << "a menu colour of black counts as none";
}

TEST(AccentColorsTest, ABrightAccentIsKeptAndTintedTowardsWhite) {
  // The built-in palette is this computation's result for its own accent.
  AccentPalette palette = accent_colors(kFallbackAccentPalette.accent, kFallbackAccentPalette.light_theme_accent);
  EXPECT_EQ(palette, kFallbackAccentPalette);
}

TEST(AccentColorsTest, ADarkAccentIsLightenedJustEnough) {
  const Rgb navy{0x00, 0x00, 0x80};
  Rgb accent = accent_colors(navy, navy).accent;
  EXPECT_GE(relative_luminance(accent), 0.35f);
  EXPECT_LT(relative_luminance(accent), 0.36f) << "lightened no further than needed";
  EXPECT_EQ(accent.r, accent.g) << "red and green move alike";
  EXPECT_GT(accent.b, accent.r);
}

TEST(DeepAccentTest, ColoursInTheBandWithLowOrHighSaturationStay) {
  const Rgb kept[] = {{0x00, 0x5F, 0xB8}, {0x6A, 0x6A, 0x6A}, {0xB0, 0x00, 0x00}};
  for (Rgb colour : kept) {
    float y = relative_luminance(colour);
    ASSERT_TRUE(y >= 0.06f && y <= 0.2f) << y;
    EXPECT_EQ(deep_accent(colour), colour);
  }
}

TEST(DeepAccentTest, NoColourEndsAboveTheBandAndDarkColoursAreLiftedIntoIt) {
  for (int r = 0; r < 256; r += 15) {
    for (int g = 0; g < 256; g += 15) {
      for (int b = 0; b < 256; b += 15) {
        Rgb colour{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
        float before = relative_luminance(colour);
        float after = relative_luminance(deep_accent(colour));
        ASSERT_LE(after, 0.2f) << r << "," << g << "," << b;
        if (before < 0.06f) {
          ASSERT_GE(after, 0.06f) << r << "," << g << "," << b;
        }
      }
    }
  }
}

TEST(ThemeTest, DarkOnlyWhenAppsUseLightThemeIsZero) {
  FreshUser user;
  EXPECT_FALSE(apps_use_dark_theme()) << "a missing value means light";
  constexpr std::string_view key = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  ASSERT_TRUE(user.registry.write(RegistryRoot::CurrentUser, key, "AppsUseLightTheme", 0u).ok());
  EXPECT_TRUE(apps_use_dark_theme());
  ASSERT_TRUE(user.registry.write(RegistryRoot::CurrentUser, key, "AppsUseLightTheme", 1u).ok());
  EXPECT_FALSE(apps_use_dark_theme());
}

TEST(ThemeTest, TheDesktopPortalsChoicesComeBeforeTheRegistrysValues) {
  FreshUser user;
  constexpr std::string_view key = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  ASSERT_TRUE(user.registry.write(RegistryRoot::CurrentUser, key, "AppsUseLightTheme", 0u).ok());
  ASSERT_TRUE(user.registry.write(RegistryRoot::CurrentUser, kAccentKey, "AccentColorMenu", 0xFF9E5A00u).ok());
  host::shell::testing::PrivateSessionBus bus;
  host::shell::testing::DesktopPortalSettings portal(
      bus.address(), {{"org.freedesktop.appearance color-scheme", g_variant_new_uint32(2)},
                      {"org.freedesktop.appearance accent-color", g_variant_new("(ddd)", 0.6, 0.92, 1.0)}});
  ASSERT_TRUE(portal.ready());
  EXPECT_FALSE(apps_use_dark_theme());
  EXPECT_EQ(accent_palette(), accent_colors(kOne, kOne));
}

}  // namespace
}  // namespace kivora::platform
