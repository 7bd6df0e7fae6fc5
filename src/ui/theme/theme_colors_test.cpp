/*
 * Checks theme_colors on facts written by hand, so no App, store or desktop takes part. One test
 * walks a table of modes, builds and settings for the two flags and the backgrounds that hang on
 * them; the other follows the accent from the palette entry to the colour.
 */
#include "src/ui/theme/theme_colors.h"

#include <gtest/gtest.h>

#include "kit/theme/rgb.h"

namespace kivora::ui {
namespace {

using brix_kit::rgb;

// Mode × system choice × build × high contrast: the dark and translucent flags and the two
// cells that depend on translucency.
TEST(ThemeColorsTest, DarkAndTranslucentFollowTheModeTheBuildAndHighContrast) {
  struct Case {
    uint8_t mode;
    bool system_dark;
    uint32_t build;
    std::optional<bool> high_contrast;
    bool dark;
    bool translucent;
  };
  // The first two rows have a new enough build and still stay opaque, because their mode is fixed.
  // The rest use the system's mode: high contrast or a build below 22621 (22000, or 0 for unknown)
  // turns translucency off, while an unanswered high-contrast setting leaves it on.
  const Case cases[] = {
      {0, true, 22621, false, false, false},        {1, false, 22621, false, true, false},
      {2, false, 22621, false, false, true},        {2, true, 22621, false, true, true},
      {2, true, 22621, true, true, false},          {2, true, 22621, std::nullopt, true, true},
      {2, true, 22000, false, true, false},         {2, false, 0, std::nullopt, false, false},
      {2, false, 26100, std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    // An unanswered high-contrast setting prints as off.
    SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " system dark " << c.system_dark << " build "
                                      << c.build << " high contrast " << c.high_contrast.value_or(false));
    const ThemeColors colors = theme_colors({.mode = c.mode,
                                             .accent = platform::kFallbackAccentPalette,
                                             .system_dark = c.system_dark,
                                             .build = c.build,
                                             .high_contrast = c.high_contrast});
    EXPECT_EQ(colors.is_dark, c.dark);
    EXPECT_EQ(colors.translucent, c.translucent);
    if (c.dark) {
      EXPECT_EQ(colors.window_background, rgb(0x202020));
      EXPECT_EQ(colors.surface_background, c.translucent ? brix_kit::grey(58 / 255.0f, 76 / 255.0f) : rgb(0x272727));
      // The same in both dark cases: only the light palette changes its cards with translucency.
      EXPECT_EQ(colors.card_background, brix_kit::white(13 / 255.0f));
    } else {
      EXPECT_EQ(colors.window_background, rgb(0xF3F3F3));
      EXPECT_EQ(colors.surface_background, c.translucent ? brix_kit::white(128 / 255.0f) : rgb(0xFBFBFB));
      EXPECT_EQ(colors.card_background, c.translucent ? brix_kit::white(179 / 255.0f) : brix_kit::white());
    }
  }
}

TEST(ThemeColorsTest, TheAccentComesFromThePaletteEntryOfTheMode) {
  // Four different colours, so that a mixed-up entry shows. The second is not used by any colour
  // of the palette.
  const platform::AccentPalette palette{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
  ThemeFacts facts;
  facts.accent = palette;
  facts.mode = 0;
  const ThemeColors light = theme_colors(facts);
  // Only the mode changes between the two calls, so the differing accents come from it alone.
  facts.mode = 1;
  const ThemeColors dark = theme_colors(facts);
  EXPECT_EQ(light.accent, brix_kit::hsla_from_rgb(100, 110, 120));
  EXPECT_EQ(dark.accent, brix_kit::hsla_from_rgb(70, 80, 90));
  EXPECT_EQ(light.accent_bright, brix_kit::hsla_from_rgb(10, 20, 30));
  EXPECT_EQ(dark.accent_bright, brix_kit::hsla_from_rgb(10, 20, 30));
  EXPECT_EQ(light.on_accent, brix_kit::white());
  // Written out as numbers to check the conversion too. 0x090D16 has channels 9, 13 and 22:
  // saturation 13 / 31 = 0.419, lightness 31 / 510 = 0.0608.
  EXPECT_EQ(dark.on_accent, (brix::Hsla{0.61538464f, 0.41935483f, 0.060784318f, 1.0f}));
  EXPECT_EQ(dark.text, brix_kit::white());
  EXPECT_EQ(light.text, brix_kit::black(228 / 255.0f));
  EXPECT_EQ(light.text_secondary, brix_kit::black(158 / 255.0f));
  EXPECT_EQ(dark.text_secondary, brix_kit::white(197 / 255.0f));
}

}  // namespace
}  // namespace kivora::ui
