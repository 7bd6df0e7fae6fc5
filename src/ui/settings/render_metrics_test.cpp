/*
 * Pins the layout figures, the pill's places and the fonts to exact numbers, so a changed constant
 * in the code under test fails here.
 */
#include "src/ui/settings/render_metrics.h"

#include <gtest/gtest.h>

namespace kivora::ui::settings {
namespace {

TEST(RenderMetrics, TheWindowSizeGivesTheRailAndThePagesTheirFigures) {
  struct Case {
    float width, height;
    RenderMetrics expected;
  };
  // The first two rows sit on either side of the narrow limit: at 680 the pages get 680 - 200 =
  // 480, at 679 they get 679 - 56 = 623. Heights lose the 34 px title bar, so 640 leaves 606.
  const Case cases[] = {
      {680, 640, {false, 200, 480, 32, 606}},
      {679, 640, {true, 56, 623, 20, 606}},
      {520, 440, {true, 56, 464, 20, 406}},
      {860, 640, {false, 200, 660, 32, 606}},
      // Below the window's smallest size the floors hold.
      {300, 200, {true, 56, 280, 20, 240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(render_metrics(c.width, c.height), c.expected);
  }
}

TEST(RenderMetrics, ThePillRestsBesideItsPageEntry) {
  struct Case {
    SettingsPage page;
    float body_height;
    float top;
  };
  // The top group does not depend on the body's height; the bottom group moves with it. In the
  // last row 60 - 36 - 40 is -16, which is raised to 10.
  const Case cases[] = {
      {SettingsPage::Designers, 606, 20},
      {SettingsPage::Custom, 606, 60},
      {SettingsPage::Feeds, 606, 100},
      {SettingsPage::General, 606, 140},
      {SettingsPage::Profile, 606, 530},
      {SettingsPage::About, 606, 570},
      // The smallest window's body.
      {SettingsPage::Profile, 406, 330},
      {SettingsPage::About, 406, 370},
      // Never above the rail's padding.
      {SettingsPage::Profile, 60, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.page) << " in " << c.body_height);
    // Exact comparison of floats works here because the figures are small whole numbers.
    EXPECT_EQ(pill_target_top(c.page, c.body_height), c.top);
  }
}

TEST(RenderMetrics, EachLanguageHasItsFont) {
  EXPECT_EQ(settings_font_family(0), "Segoe UI Variable Text");
  EXPECT_EQ(settings_font_family(1), "Microsoft YaHei UI");
  EXPECT_EQ(settings_font_family(2), "Yu Gothic UI");
  // A code without a language of its own falls back to the English font.
  EXPECT_EQ(settings_font_family(9), "Segoe UI Variable Text");
}

}  // namespace
}  // namespace kivora::ui::settings
