/*
 * Exercises the theme global through a test app: installing it, switching its mode, observing it
 * and handing it to windows. Effects that are deferred to the end of an update are checked in a
 * later update or after the update returns. Each test builds its own app, so no theme carries over
 * from one to the next.
 */
#include "kit/theme/theme.h"

#include <gtest/gtest.h>

#include "framework/testing/death_regex.h"
#include "framework/testing/test_app.h"
#include "kit/theme/builtin_themes.h"
#include "kit/theme/rgb.h"

namespace brix_kit {
namespace {

using brix::App;
using brix::AppMut;
using brix::testing::TestApp;

TEST(ThemeTest, InstallsTheDefaultOnceAndKeepsAnInstalledTheme) {
  TestApp test;
  AppMut app = test.borrow();
  app->update([](App& app) {
    EXPECT_FALSE(Theme::has_global(app));
    Theme::install_default(app);
    ASSERT_TRUE(Theme::has_global(app));
    EXPECT_EQ(Theme::global(app).mode, ThemeMode::Light);
    EXPECT_EQ(Theme::global(app).colors, builtin_light_colors());
    // A radius other than the default 6 tells a kept theme from a freshly installed one.
    Theme::global_mut(app).radius = brix::Pixels(3);
    Theme::install_default(app);
    EXPECT_EQ(Theme::global(app).radius, brix::Pixels(3)) << "an installed theme stays";
  });
}

TEST(ThemeTest, AModeChangeTakesEveryColourFromThatModeAndKeepsTheFonts) {
  TestApp test;
  AppMut app = test.borrow();
  app->update([](App& app) {
    Theme::install_default(app);
    Theme& theme = Theme::global_mut(app);
    theme.font_family = brix::SharedString("Yu Gothic UI");
    // An override the switch has to discard, since the colours are replaced as a whole and not
    // merged.
    theme.colors.primary = rgb(0x123456);
    Theme::change(ThemeMode::Dark, app);
    EXPECT_EQ(Theme::global(app).colors, builtin_dark_colors());
    // The derived colours match within the same update, so their refresh is not left to the
    // deferred font step.
    EXPECT_EQ(Theme::global(app).derived, derive_colors(builtin_dark_colors()));
    EXPECT_EQ(Theme::global(app).font_family, brix::SharedString("Yu Gothic UI"));
    Theme::change(ThemeMode::Light, app);
    EXPECT_EQ(Theme::global(app).colors, builtin_light_colors());
  });
}

TEST(ThemeTest, TheFontStepRunsWhenTheUpdateEndsOncePerRequest) {
  TestApp test;
  AppMut app = test.borrow();
  app->update([](App& app) {
    Theme::install_default(app);
    Theme::change(ThemeMode::Dark, app);
    EXPECT_EQ(Theme::global(app).font_generation, 0u) << "deferred to the end of the update";
  });
  // Only the mode change queued a step; had install_default queued one too, this would be 2.
  app->update([](App& app) { EXPECT_EQ(Theme::global(app).font_generation, 1u); });
  app->update([](App& app) {
    // apply_change queues a font step itself and the direct call queues another. Requests are not
    // merged, so the count goes from 1 to 3.
    Theme::apply_change(app);
    Theme::queue_font_step(app);
  });
  app->update([](App& app) { EXPECT_EQ(Theme::global(app).font_generation, 3u); });
}

TEST(ThemeTest, WritesNotifyTheThemesObserversOncePerUpdateAndAgainAfterTheFontStep) {
  TestApp test;
  AppMut app = test.borrow();
  // Installed before the observer exists, so the installation is not among the notifications
  // counted.
  app->update([](App& app) { Theme::install_default(app); });
  int heard = 0;
  brix::Subscription observing = app->observe_global<Theme>([&](App&) { ++heard; });
  app->update([](App& app) {
    Theme::global_mut(app).radius = brix::Pixels(5);
    Theme::global_mut(app).radius_lg = brix::Pixels(9);
  });
  EXPECT_EQ(heard, 1);
  // Adds two to the one already heard: the step raises font_generation after the first
  // notification went out, which notifies again.
  app->update([](App& app) { Theme::change(ThemeMode::Dark, app); });
  EXPECT_EQ(heard, 3) << "the change, then the font step that ran after it";
}

TEST(ThemeTest, PropagationRedrawsEveryOpenWindow) {
  TestApp test;
  AppMut app = test.borrow();
  brix::AnyWindowHandle first = brix::testing::open_test_window(*app);
  brix::AnyWindowHandle second = brix::testing::open_test_window(*app);
  app->update([](App& app) { Theme::install_default(app); });
  test.run_until_parked();
  app->update([](App& app) { Theme::propagate(app); });
  for (const brix::AnyWindowHandle& handle : {first, second}) {
    brix::Window* window = app->stored_window(handle.id);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->full_redraw());
  }
}

TEST(ThemeDeathTest, MutableAccessWithoutATheme) {
  // The app is created inside the statement because a death test runs it in a child process, which
  // is the one that ends.
  EXPECT_DEATH(
      {
        TestApp test;
        AppMut app = test.borrow();
        app->update([](App& app) { Theme::global_mut(app); });
      },
      brix::testing::literally("no state of type brix_kit::Theme exists"));
}

}  // namespace
}  // namespace brix_kit
