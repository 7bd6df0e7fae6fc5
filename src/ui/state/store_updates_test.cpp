/*
 * Checks how the store's fields change and, just as closely, when its readers are told. Most tests
 * register a UiStore in a test app with an observer that counts notifications, call the update
 * functions through run(), then compare the stored fields and the count. The last two fixtures
 * differ: one builds the store with create_ui_store from a real shared context and checks its
 * starting values, the other expects the process to die on an update nested in the store's own.
 */
#include "src/ui/state/store_updates.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "framework/testing/test_app.h"
#include "kit/locale/locale.h"
#include "src/desktop/idle/activity.h"
#include "src/ui/state/store_test_support.h"

namespace kivora::ui::state {
namespace {

class StoreUpdatesTest : public ::testing::Test {
 protected:
  // A registered store whose notifications the test counts.
  void register_store() {
    // Not part of SetUp, so a test can also run the updates with no store registered.
    brix::AppMut app = test.borrow();
    store = app->new_entity<UiStore>([](brix::Context<UiStore>&) {
      UiStore made;
      made.theme_mode = 0;
      return made;
    });
    app->set_global(UiStoreHandle{*store});
    observer = app->observe(*store, [this](brix::Entity<UiStore>, brix::App&) { ++notified; });
  }

  // Runs the update as the bridge's receiver runs a message.
  template <class F>
  void run(F&& f) {
    brix::AppMut app = test.borrow();
    app->update([&](brix::App& inner) { f(inner); });
  }

  const UiStore& read() {
    brix::AppMut app = test.borrow();
    return app->read_entity(*store);
  }

  static app::BackdropImage backdrop(uint64_t id) {
    app::BackdropImage image;
    image.id = id;
    image.width = 4;
    image.height = 2;
    return image;
  }

  // Declared before the entity and the subscription, so it is destroyed after them: both go while
  // the app they belong to still exists.
  brix::testing::TestApp test;
  std::optional<brix::Entity<UiStore>> store;
  std::optional<brix::Subscription> observer;
  int notified = 0;
};

TEST_F(StoreUpdatesTest, PostsAreDroppedWhileNoStoreIsRegistered) {
  // Each call stops at the failed lookup; take_current_wallpaper and take_snapshot return before
  // they apply a theme, too.
  run([](brix::App& app) {
    take_current_wallpaper(app, app::CurrentWallpaperView{});
    take_snapshot(app, app::UiSnapshot{});
    take_account_view(app, app::AccountView{});
    take_update_status(app, update::UpdateStatus{});
    measure_bottom_bar(app, 0, 40);
    request_settings_page(app, 2);
  });
  brix::AppMut app = test.borrow();
  EXPECT_EQ(UiStoreHandle::lookup(*app), nullptr);
}

TEST_F(StoreUpdatesTest, AWallpaperWithoutABackdropKeepsTheOneOnScreen) {
  register_store();
  app::CurrentWallpaperView first;
  first.backdrop_replace = true;
  first.backdrop_image = backdrop(7);
  first.backdrop_present = true;
  first.backdrop_width = 4;
  first.backdrop_height = 2;
  first.title = app::Text("first");
  const uint64_t before = idle::last_activity_ms();
  // The clock counts milliseconds: a touch in the same one as the last activity would leave the
  // value equal and fail the strict comparison below, so the test waits until the clock has gone
  // past it.
  ASSERT_TRUE(app::testing::eventually([&] { return idle::activity_clock_ms() > before; }));
  run([&](brix::App& app) { take_current_wallpaper(app, first); });
  EXPECT_GT(idle::last_activity_ms(), before) << "storing a wallpaper counts as activity";

  // backdrop_replace stays at its default here, which leaves the stored image and its geometry
  // alone.
  app::CurrentWallpaperView second;
  second.title = app::Text("second");
  run([&](brix::App& app) { take_current_wallpaper(app, second); });
  const UiStore& now = read();
  ASSERT_TRUE(now.backdrop.has_value());
  EXPECT_EQ(now.backdrop->id, 7u);
  EXPECT_EQ(now.backdrop_geometry, (BackdropGeometry{true, 4, 2}));
  EXPECT_EQ(now.widget.title, app::Text("second"));
  EXPECT_FALSE(now.widget.backdrop_image.has_value()) << "the store keeps one copy, outside the record";
  EXPECT_EQ(notified, 2);
}

TEST_F(StoreUpdatesTest, ASnapshotIsStoredThenItsLanguageApplied) {
  register_store();
  app::UiSnapshot snapshot;
  snapshot.language = 2;
  snapshot.refresh_minutes = 9;
  run([&](brix::App& app) { take_snapshot(app, snapshot); });
  EXPECT_EQ(read().snapshot.refresh_minutes, 9u);
  EXPECT_EQ(notified, 1);
  brix::AppMut app = test.borrow();
  // take_snapshot passes language 2 to apply_theme, and the app's locale shows that it arrived
  // there and not just in the store.
  EXPECT_EQ(brix_kit::locale(*app), brix::SharedString("ja"));
}

TEST_F(StoreUpdatesTest, MeasurementsMoveTheStoreBeyondHalfAPixelAndNotifyNoOne) {
  register_store();
  struct Case {
    float first_top, last_bottom;
    float bar;
  };
  // The cases run in order on one store, each measured against the height the one before left: 78
  // + 14 = 92 differs from 140 and is stored, then 92.4 is 0.4 away and dropped, then 94 is 2 away
  // and stored.
  const Case bars[] = {
      {0, 26, 68},     // 40 with its padding, below the least
      {0, 186, 140},   // 200
      {10, 88, 92},    // 92, as it starts
      {0, 78.4f, 92},  // 92.4: not stored
      {0, 80, 94},
  };
  for (const Case& c : bars) {
    run([&](brix::App& app) { measure_bottom_bar(app, c.first_top, c.last_bottom); });
    EXPECT_EQ(read().bottom_bar_height, c.bar) << c.last_bottom - c.first_top;
  }
  // The last case left a bar of 94: 1000 + 8 + 94 = 1102 is cut to the limit of 480.
  run([&](brix::App& app) { measure_story_panel(app, 1000); });
  EXPECT_EQ(read().widget_height, 480);
  // 10 + 8 + 94 = 112 is below the least height, 64 + 94 = 158, which wins.
  run([&](brix::App& app) { measure_story_panel(app, 10); });
  EXPECT_EQ(read().widget_height, 64 + 94);
  run([&](brix::App& app) { measure_story_panel(app, 100); });
  EXPECT_EQ(read().widget_height, 100 + 8 + 94);
  EXPECT_EQ(notified, 0);
}

TEST_F(StoreUpdatesTest, ADotsHoverEndsOnlyWhileItIsTheHoveredOne) {
  register_store();
  run([](brix::App& app) { set_dot_hovered(app, 3, true); });
  run([](brix::App& app) { set_dot_hovered(app, 2, false); });
  EXPECT_EQ(read().hovered_dot, 3u);
  run([](brix::App& app) { set_dot_hovered(app, 3, false); });
  EXPECT_EQ(read().hovered_dot, std::nullopt);
  // The ignored end of dot 2 notifies as well, so the three calls make three.
  EXPECT_EQ(notified, 3);
  run([](brix::App& app) { leave_dots_strip(app); });
  EXPECT_EQ(notified, 3) << "nothing changed";
  run([](brix::App& app) {
    set_dot_hovered(app, 1, true);
    leave_dots_strip(app);
  });
  EXPECT_EQ(read().hovered_dot, std::nullopt);
}

TEST_F(StoreUpdatesTest, LeavingTheWidgetForgetsTheHover) {
  register_store();
  run([&](brix::App& app) {
    // Sets the hover without notifying, so the one notification counted below is
    // set_widget_hovered's.
    app.update_entity(*store, [](UiStore& s, brix::Context<UiStore>&) {
      s.widget_hovered = true;
      s.hovered_dot = 1;
    });
    set_widget_hovered(app, false);
  });
  EXPECT_FALSE(read().widget_hovered);
  EXPECT_EQ(read().hovered_dot, std::nullopt);
  EXPECT_EQ(notified, 1);
}

TEST_F(StoreUpdatesTest, TheWindowsAndTheWidgetHostsFindingsNotifyOnlyWhereTheySay) {
  register_store();
  platform::AccentPalette other;
  other.accent = {1, 2, 3};
  const brix::AnyWindowHandle window{{5, 1}, {}};
  struct Case {
    const char* name;
    std::function<void(brix::App&)> update;
    int notifies;  // the observers hear once when the outermost update ends
    std::function<bool(const UiStore&)> holds;
  };
  // The order matters, as the store carries over from case to case: the repeated palette needs the
  // first one stored, and the window found gone must still find the hover set by the pointer case.
  for (const Case& c : std::vector<Case>{
           {"a new accent palette", [&](brix::App& app) { store_accent_palette(app, other); }, 1,
            [&](const UiStore& s) { return s.widget.accent == other; }},
           {"the same palette again", [&](brix::App& app) { store_accent_palette(app, other); }, 0,
            [&](const UiStore& s) { return s.widget.accent == other; }},
           {"the backdrop origin", [](brix::App& app) { store_backdrop_origin(app, -40, -12.5f); }, 1,
            [](const UiStore& s) {
              return s.backdrop_origin == std::array<float, 2>{-40, -12.5f};
            }},
           {"the pointer over the widget", [](brix::App& app) { set_widget_hovered(app, true); }, 1,
            [](const UiStore& s) { return s.widget_hovered; }},
           {"the window opened", [&](brix::App& app) { remember_widget_window(app, window); }, 0,
            [&](const UiStore& s) { return s.widget_window == window; }},
           {"the window found gone", [](brix::App& app) { forget_widget_window(app); }, 0,
            [](const UiStore& s) { return !s.widget_window && s.widget_hovered; }},
           {"closed: window, hover and dot forgotten",
            [&](brix::App& app) {
              // Written without notify(), so the one notification expected comes from
              // reset_widget_state.
              app.update_entity(*store, [&](UiStore& s, brix::Context<UiStore>&) {
                s.widget_window = window;
                s.widget_hovered = true;
                s.hovered_dot = 2;
              });
              reset_widget_state(app);
            },
            1, [](const UiStore& s) { return !s.widget_window && !s.widget_hovered && !s.hovered_dot; }},
           {"the settings window opened", [&](brix::App& app) { remember_settings_window(app, window); }, 0,
            [&](const UiStore& s) { return s.settings_window == window; }},
           {"the settings window closed", [](brix::App& app) { forget_settings_window(app); }, 0,
            [](const UiStore& s) { return !s.settings_window; }},
       }) {
    int before = notified;
    run(c.update);
    EXPECT_EQ(notified - before, c.notifies) << c.name;
    EXPECT_TRUE(c.holds(read())) << c.name;
  }
}

TEST_F(StoreUpdatesTest, ASettingsPageIsTakenOnce) {
  register_store();
  run([](brix::App& app) { request_settings_page(app, 4); });
  EXPECT_EQ(notified, 1);
  brix::AppMut app = test.borrow();
  // Both takes run inside one update, as take_settings_page needs the store itself; the first puts
  // kNoSettingsPage back, so the second finds no request.
  app->update_entity(*store, [](UiStore& s, brix::Context<UiStore>&) {
    EXPECT_EQ(take_settings_page(s), 4u);
    EXPECT_EQ(take_settings_page(s), std::nullopt);
    EXPECT_EQ(s.pending_settings_page, kNoSettingsPage);
  });
}

// Uses the fixture with the shared context, since create_ui_store starts from its configuration
// and keeps the context.
class CreateUiStoreTest : public testing::StoreTest {};

TEST_F(CreateUiStoreTest, TheStoreStartsWithTheSettingsTheControlsShow) {
  config.refresh_minutes = 17;
  config.strategy = Strategy::Random;
  config.show_widget = false;
  config.language = Language::SimplifiedChinese;
  start();
  // Local to the test body, so it is destroyed before TearDown releases the shared context and
  // shuts the runtime down.
  brix::testing::TestApp test;
  brix::AppMut app = test.borrow();
  const brix::Entity<UiStore> made = create_ui_store(*app, shared);
  ASSERT_NE(UiStoreHandle::lookup(*app), nullptr);
  const UiStore& store = app->read_entity(made);
  EXPECT_EQ(store.snapshot.refresh_minutes, 17u);
  // The snapshot holds plain numbers, 2 for Strategy::Random and 1 for
  // Language::SimplifiedChinese, while the widget record keeps the language as the enum.
  EXPECT_EQ(store.snapshot.strategy, 2u);
  EXPECT_FALSE(store.snapshot.show_widget);
  EXPECT_EQ(store.snapshot.language, 1);
  EXPECT_EQ(store.widget.language, Language::SimplifiedChinese);
  EXPECT_EQ(store.widget.current_strip_index, -1);
  EXPECT_EQ(store.theme_mode, 2);
  EXPECT_EQ(store.pending_settings_page, kNoSettingsPage);
  EXPECT_EQ(store.bottom_bar_height, 92.0f);
  EXPECT_EQ(store.widget_height, 320.0f);
  EXPECT_EQ(store.shared, shared);
}

using StoreUpdatesDeathTest = StoreUpdatesTest;

// The framework's failures print the store's full name, as the app's logs and reports expect.
TEST_F(StoreUpdatesDeathTest, AnUpdateInsideTheStoresOwnUpdateNamesTheStore) {
  register_store();
  // The statement runs in a child process that is expected to die, so this process's store is
  // untouched; the text is a regular expression matched against what the child writes to stderr.
  // The inner update names the entity whose outer update is still running.
  EXPECT_DEATH(run([&](brix::App& app) {
                 app.update_entity(*store, [&](UiStore&, brix::Context<UiStore>&) {
                   app.update_entity(*store, [](UiStore&, brix::Context<UiStore>&) {});
                 });
               }),
               "cannot update kivora::ui::state::UiStore while it is already being updated");
}

}  // namespace
}  // namespace kivora::ui::state
