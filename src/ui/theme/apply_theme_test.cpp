/*
 * Runs apply_theme on a test App and reads back the kit's global theme. The fixture installs a
 * store fixed on light or dark, applies the theme inside an app update and reports how far the
 * font generation moved, which tells a font change from a mere mode change. use_mode has to come
 * before apply: without a store the palette would follow the desktop.
 */
#include "src/ui/theme/apply_theme.h"

#include <gtest/gtest.h>

#include "framework/testing/test_app.h"
#include "kit/locale/locale.h"
#include "kit/theme/rgb.h"
#include "kit/theme/theme.h"
#include "src/ui/state/ui_store.h"
#include "src/ui/theme/fixed_palette.h"

namespace kivora::ui {
namespace {

using brix_kit::Theme;

class ApplyThemeTest : public ::testing::Test {
 protected:
  // A store fixed on light (0) or dark (1), so that the desktop's choice plays no part.
  void use_mode(uint8_t mode) { install_fixed_palette_store(mode, *test.borrow()); }

  // Applies the theme and runs the deferred steps; returns how many font steps ran.
  uint64_t apply(uint8_t language) {
    brix::AppMut app = test.borrow();
    // With no theme installed yet, the count starts at 0.
    const uint64_t before = Theme::has_global(*app) ? Theme::global(*app).font_generation : 0;
    app->update([&](brix::App& inner) { apply_theme(language, inner); });
    return Theme::global(*app).font_generation - before;
  }

  brix::testing::TestApp test;
};

TEST_F(ApplyThemeTest, TheLanguageChoosesTheKitsTextsAndTheFont) {
  struct Case {
    uint8_t language;
    const char* locale;
    const char* font;
  };
  // Index 7 lies past the three languages and falls back to the first. Coming right after
  // Japanese, it also shows that the fallback writes English's texts and font instead of leaving
  // the last ones.
  const Case cases[] = {
      {0, "en", "Segoe UI Variable Text"},
      {1, "zh-CN", "Microsoft YaHei UI"},
      {2, "ja", "Yu Gothic UI"},
      {7, "en", "Segoe UI Variable Text"},
  };
  use_mode(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.language));
    apply(c.language);
    // apply borrows the App itself, so this borrow starts after it and ends with the loop pass.
    brix::AppMut app = test.borrow();
    EXPECT_EQ(brix_kit::locale(*app), brix::SharedString(c.locale));
    const Theme& theme = Theme::global(*app);
    EXPECT_EQ(theme.font_family, brix::SharedString(c.font));
    EXPECT_EQ(theme.font_size, brix::Pixels{14});
    EXPECT_EQ(theme.radius, brix::Pixels{6});
    EXPECT_EQ(theme.radius_lg, brix::Pixels{8});
  }
}

TEST_F(ApplyThemeTest, TheKitsSlotsTakeTheAppsPalette) {
  struct Case {
    uint8_t mode;
    brix::Hsla background;
    brix::Hsla primary_hover;
    brix::Hsla switch_track;
    brix::Hsla popover;
  };
  const Case cases[] = {
      {0, brix_kit::rgb(0xF3F3F3), brix_kit::rgb(0x0284C7), brix_kit::black(36 / 255.0f),
       brix_kit::grey(252 / 255.0f, 250 / 255.0f)},
      {1, brix_kit::rgb(0x202020), brix_kit::rgb(0x7DD3FC), brix_kit::white(46 / 255.0f),
       brix_kit::grey(44 / 255.0f, 250 / 255.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    // Replaces the store of the pass before, so the second pass also shows a light theme turning
    // dark on the same App.
    use_mode(c.mode);
    apply(0);
    brix::AppMut app = test.borrow();
    const Theme& theme = Theme::global(*app);
    EXPECT_EQ(theme.is_dark(), c.mode == 1);
    EXPECT_EQ(theme.colors.background, c.background) << "never translucent outside the system's mode";
    EXPECT_EQ(theme.colors.title_bar, c.background);
    EXPECT_EQ(theme.colors.title_bar_border, brix_kit::transparent());
    EXPECT_EQ(theme.colors.primary_hover, c.primary_hover);
    // Exact values pin the conversion itself, which the line above cannot, as both its sides go
    // through rgb(). For 0x0284C7 the channels span 2 to 199: 197 / 201 = 0.9801.
    EXPECT_EQ(theme.colors.primary_hover.s, c.mode == 1 ? 0.95488715f : 0.9800995f);
    EXPECT_EQ(theme.colors.switch_track, c.switch_track);
    EXPECT_EQ(theme.colors.switch_thumb, brix_kit::white());
    EXPECT_EQ(theme.colors.popover, c.popover);
    EXPECT_EQ(theme.colors.list, c.popover);
    EXPECT_EQ(theme.colors.danger, brix_kit::rgb(0xC42B1C));
    EXPECT_EQ(theme.colors.danger_hover, brix_kit::rgb(0xB91C1C));
    EXPECT_EQ(theme.colors.danger_active, brix_kit::rgb(0x991B1B));
    EXPECT_EQ(theme.colors.sidebar, brix_kit::transparent());
    // Holds only when the derived colours are refreshed after the slots are painted.
    EXPECT_EQ(theme.derived, brix_kit::derive_colors(theme.colors)) << "derived from the colours written";
  }
}

TEST_F(ApplyThemeTest, ApplyingTwiceLeavesTheSameThemeAndOneFontStep) {
  use_mode(1);
  // Leaves English's font in place, so the next call has a font to change from.
  apply(0);
  EXPECT_EQ(apply(2), 2u) << "the mode change's step, and again for the new font";
  // The tuple holds copies, so `first` keeps its values when the theme is applied again.
  const auto snapshot = [&] {
    brix::AppMut app = test.borrow();
    const Theme& theme = Theme::global(*app);
    return std::tuple(theme.mode, theme.colors, theme.derived, theme.font_family, theme.mono_font_family,
                      theme.font_size, theme.radius, theme.radius_lg);
  };
  const auto first = snapshot();
  // The mode change leaves the family alone, so the Japanese font is already there and no second
  // step is queued.
  EXPECT_EQ(apply(2), 1u) << "only the mode change's step";
  EXPECT_EQ(snapshot(), first);
}

}  // namespace
}  // namespace kivora::ui
