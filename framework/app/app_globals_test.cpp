#include <gtest/gtest.h>

#include "framework/app/system_window_tabs.h"
#include "framework/elements/div/group_hitbox_map.h"
#include "framework/testing/death_regex.h"
#include "framework/testing/test_app.h"

namespace brix {

struct Theme {
  int accent = 1;
};

namespace {

using testing::TestApp;

// Counts its own destruction.
struct Tracked {
  int* drops;
  int value;
  Tracked(int* d, int v) : drops(d), value(v) {}
  Tracked(Tracked&& other) noexcept : drops(std::exchange(other.drops, nullptr)), value(other.value) {}
  ~Tracked() {
    if (drops) ++*drops;
  }
};

TEST(AppGlobalsTest, WritesQueueOneNotificationPerUpdateForTheObservers) {
  TestApp test;
  AppMut app = test.borrow();
  int observed = 0;
  Subscription observing = app->observe_global<Theme>([&](App& app) {
    ++observed;
    EXPECT_EQ(app.read_global<Theme>().accent, 3);
  });
  app->update([](App& app) {
    app.set_global(Theme{});
    app.write_global<Theme>().accent = 2;
    app.write_global<Theme>().accent = 3;
  });
  EXPECT_EQ(observed, 1);

  { Subscription dropped = std::move(observing); }
  app->update([](App& app) { app.write_global<Theme>().accent = 3; });
  EXPECT_EQ(observed, 1) << "a dropped subscription hears nothing";
}

TEST(AppGlobalsTest, ReadsOfAMissingGlobalQueueNothing) {
  TestApp test;
  AppMut app = test.borrow();
  int observed = 0;
  Subscription observing = app->observe_global<Theme>([&](App&) { ++observed; });
  app->update([](App& app) { EXPECT_EQ(app.try_read_global<Theme>(), nullptr); });
  EXPECT_EQ(observed, 0);
  EXPECT_EQ(app->global_generation(TypeId::of<Theme>()), std::nullopt);
}

TEST(AppGlobalsTest, SetGlobalRecordsPresenceOnlyWhenItInserts) {
  TestApp test;
  AppMut app = test.borrow();
  int drops = 0;
  app->set_global(Tracked(&drops, 1));
  std::optional<uint64_t> inserted = app->global_generation(App::global_presence_key<Tracked>());
  ASSERT_TRUE(inserted);
  app->set_global(Tracked(&drops, 2));
  EXPECT_EQ(drops, 1) << "the old value is dropped at once";
  EXPECT_EQ(app->read_global<Tracked>().value, 2);
  EXPECT_EQ(app->global_generation(App::global_presence_key<Tracked>()), inserted);
  EXPECT_GT(app->global_generation(TypeId::of<Tracked>()), inserted) << "every write is a change";
}

TEST(AppGlobalsTest, InsertDefaultOnFirstUseThenTheSameValue) {
  TestApp test;
  AppMut app = test.borrow();
  Theme& first = app->global_or_insert_default<Theme>();
  first.accent = 9;
  EXPECT_EQ(&app->global_or_insert_default<Theme>(), &first);
  EXPECT_EQ(app->read_global<Theme>().accent, 9);
}

TEST(AppGlobalsTest, ReadsAreRecordedWhileDependencyTrackingIsOn) {
  TestApp test;
  AppMut app = test.borrow();
  app->set_global(Theme{});
  app->read_global<Theme>();
  EXPECT_TRUE(app->global_reads().borrow()->empty());
  ++app->entities().change_tracking().tracking_depth;
  app->read_global<Theme>();
  app->try_read_global<int>();
  --app->entities().change_tracking().tracking_depth;
  EXPECT_EQ(*app->global_reads().borrow(), (std::vector<TypeId>{TypeId::of<Theme>(), TypeId::of<int>()}));
}

TEST(AppGlobalsTest, GroupHitboxesStackPerNameAndNamesStayWhenEmpty) {
  TestApp test;
  AppMut app = test.borrow();
  app->update([](App& app) {
    EXPECT_EQ(GroupHitboxMap::top("row", app), std::nullopt);
    GroupHitboxMap::push("row", 1, app);
    GroupHitboxMap::push(SharedString(std::string(30, 'r')), 9, app);
    GroupHitboxMap::push("row", 2, app);
    EXPECT_EQ(GroupHitboxMap::top("row", app), 2u);
    GroupHitboxMap::pop("row", app);
    EXPECT_EQ(GroupHitboxMap::top("row", app), 1u);
    GroupHitboxMap::pop("row", app);
    EXPECT_EQ(GroupHitboxMap::top("row", app), std::nullopt);
    GroupHitboxMap::pop("row", app);  // an empty stack stays empty
    EXPECT_EQ(GroupHitboxMap::top(SharedString(std::string(30, 'r')), app), 9u);
  });
  EXPECT_DEATH(app->update([](App& app) { GroupHitboxMap::pop("never", app); }),
               "no hitbox group named \"never\" was pushed");
}

TEST(AppGlobalsDeathTest, AccessToAGlobalNeverSetNamesItsType) {
  EXPECT_EQ(type_name<app::SystemWindowTabController>(), "brix::app::SystemWindowTabController");
  EXPECT_DEATH(
      {
        TestApp test;
        test.borrow()->write_global<Theme>();
      },
      testing::literally("no state of type brix::Theme exists"));
  EXPECT_DEATH(
      {
        TestApp test;
        test.borrow()->read_global<Theme>();
      },
      testing::literally("no state of type brix::Theme exists"));
}

}  // namespace
}  // namespace brix
