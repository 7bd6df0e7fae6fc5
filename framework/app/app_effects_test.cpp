#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/log_level.h"
#include "framework/testing/log_capture.h"
#include "framework/testing/test_app.h"

namespace brix {
namespace {

using testing::TestApp;
using Log = std::vector<std::string>;

struct Counter {
  int count = 0;
};
struct Changed {
  int value;
};
struct Renamed {};

Entity<Counter> new_counter(App& app, int count = 0) {
  return app.new_entity<Counter>([count](Context<Counter>&) { return Counter{count}; });
}

TEST(AppEffectsTest, NestedUpdatesFlushOnceWhenTheOutermostEnds) {
  TestApp test;
  AppMut app = test.borrow();
  Entity<Counter> a = new_counter(*app), b = new_counter(*app), c = new_counter(*app);
  Log log;
  Subscription on_a = app->observe(a, [&](Entity<Counter>, App& app) {
    log.push_back("a observed");
    // Nested inside the flush: raises the update count, flushes nothing of its own.
    app.update_entity(c, [](Counter&, Context<Counter>& cx) { cx.notify(); });
    log.push_back("a observer done");
  });
  Subscription on_b = app->subscribe<Changed>(
      b, [&](Entity<Counter>, const Changed& e, App&) { log.push_back("b emitted " + std::to_string(e.value)); });
  Subscription on_c = app->observe(c, [&](Entity<Counter>, App&) { log.push_back("c observed"); });

  app->update([&](App& app) {
    app.update_entity(a, [&](Counter& value, Context<Counter>& cx) {
      ++value.count;
      cx.notify();
      app.update_entity(b, [](Counter&, Context<Counter>& cx) { cx.emit(Changed{7}); });
    });
    app.defer([&](App&) { log.push_back("deferred"); });
    log.push_back("updates done");
  });
  EXPECT_EQ(log, (Log{"updates done", "a observed", "a observer done", "b emitted 7", "deferred", "c observed"}));
  EXPECT_EQ(app->read_entity(a).count, 1);
}

TEST(AppEffectsTest, RepeatedNotificationsRunObserversOnceAndOnlyThoseSubscribedBeforeTheLast) {
  TestApp test;
  AppMut app = test.borrow();
  Entity<Counter> counter = new_counter(*app);
  Log log;
  std::optional<Subscription> between, after;
  Subscription first = app->observe(counter, [&](Entity<Counter>, App&) { log.push_back("first"); });
  app->update([&](App& app) {
    app.notify(counter.entity_id());
    between = app.observe(counter, [&](Entity<Counter>, App&) { log.push_back("between"); });
    app.notify(counter.entity_id());
    after = app.observe(counter, [&](Entity<Counter>, App&) { log.push_back("after"); });
  });
  EXPECT_EQ(log, (Log{"first", "between"}));
}

TEST(AppEffectsTest, ObserverThatNotifiesItsOwnEntityRunsAgainInTheSameFlush) {
  TestApp test;
  AppMut app = test.borrow();
  Entity<Counter> counter = new_counter(*app);
  int calls = 0;
  Subscription observing = app->observe(counter, [&](Entity<Counter> observed, App& app) {
    if (++calls == 1) app.notify(observed.entity_id());
  });
  app->update([&](App& app) { app.notify(counter.entity_id()); });
  EXPECT_EQ(calls, 2);
}

TEST(AppEffectsTest, ReleasedEntityLosesItsObserversAndRunsItsReleaseListenersOnceBeforeTheNextEffect) {
  TestApp test;
  AppMut app = test.borrow();
  std::optional<Entity<Counter>> counter = new_counter(*app, 41);
  EntityId id = counter->entity_id();
  Log log;
  Subscription observed = app->observe(*counter, [&](Entity<Counter>, App&) { log.push_back("observer"); });
  Subscription listened =
      app->subscribe<Changed>(*counter, [&](Entity<Counter>, const Changed&, App&) { log.push_back("listener"); });
  Subscription released = app->observe_release(
      *counter, [&](Counter& value, App&) { log.push_back("released with " + std::to_string(value.count)); });
  app->update([&](App& app) {
    app.update_entity(*counter, [](Counter& value, Context<Counter>& cx) {
      ++value.count;
      cx.notify();
      cx.emit(Changed{1});
    });
    counter.reset();
    app.defer([&](App&) { log.push_back("next effect"); });
  });
  EXPECT_EQ(log, (Log{"released with 42", "next effect"}));
  EXPECT_EQ(app->entities().read(id), nullptr);
}

TEST(AppEffectsTest, NewListenerHearsOnlyEventsEmittedAfterItSubscribed) {
  TestApp test;
  AppMut app = test.borrow();
  Entity<Counter> emitter = new_counter(*app);
  Log log;
  std::optional<Subscription> late;
  Subscription renamed =
      app->subscribe<Renamed>(emitter, [&](Entity<Counter>, const Renamed&, App&) { log.push_back("renamed"); });
  app->update([&](App& app) {
    app.emit(emitter.entity_id(), Changed{1});
    late = app.subscribe<Changed>(
        emitter, [&](Entity<Counter>, const Changed& e, App&) { log.push_back("changed " + std::to_string(e.value)); });
    app.emit(emitter.entity_id(), Changed{2});
  });
  EXPECT_EQ(log, Log{"changed 2"});
  app->update([&](App& app) { app.emit(emitter.entity_id(), Renamed{}); });
  EXPECT_EQ(log, (Log{"changed 2", "renamed"})) << "a listener of another event type stays registered";
}

TEST(AppEffectsTest, ContextObserversAndSubscriptionsUpdateTheObservingEntity) {
  TestApp test;
  AppMut app = test.borrow();
  Entity<Counter> source = new_counter(*app);
  std::vector<Subscription> kept;
  Entity<Counter> mirror = app->new_entity<Counter>([&](Context<Counter>& cx) {
    kept.push_back(cx.observe(source, [](Counter& self, Entity<Counter>, Context<Counter>&) { self.count += 1; }));
    kept.push_back(cx.subscribe<Changed>(
        source, [](Counter& self, Entity<Counter>, const Changed& e, Context<Counter>&) { self.count += e.value; }));
    return Counter{};
  });
  app->update_entity(source, [](Counter&, Context<Counter>& cx) {
    cx.notify();
    cx.emit(Changed{10});
  });
  EXPECT_EQ(app->read_entity(mirror).count, 11);
}

TEST(AppEffectsTest, NotifyMarksTheWindowsThatReadTheEntityAndStillReachesObserversWhileTheyDraw) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  std::shared_ptr<TestWindowState> platform_window = test.platform->windows().back();
  Entity<Counter> read = new_counter(*app);
  int observed = 0;
  Subscription observing = app->observe(read, [&](Entity<Counter>, App&) { ++observed; });
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
    EntityIdSet entities;
    entities.insert(read.entity_id());
    app.register_entity_dependents(window.id(), window.invalidator(), entities);
  }));
  EXPECT_EQ(app->entity_dependents(read.entity_id()), std::vector<WindowId>{handle.id});

  // While the only window that reads it draws, the window takes no notice, its observers do.
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
    window.invalidator()->set_draw_phase(DrawPhase::Paint);
    app.notify(read.entity_id());
    window.invalidator()->set_draw_phase(DrawPhase::None);
    EXPECT_FALSE(window.invalidator()->is_dirty());
  }));
  EXPECT_EQ(observed, 1);

  size_t frames = platform_window->frame_requests;
  app->update([&](App& app) { app.notify(read.entity_id()); });
  EXPECT_EQ(observed, 2);
  EXPECT_GT(platform_window->frame_requests, frames);
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App&) {
    EXPECT_TRUE(window.invalidator()->is_dirty());
    EXPECT_TRUE(window.invalidator()->is_view_dirty(read.entity_id()));
  }));
}

TEST(AppEffectsTest, RefreshWindowsRedrawsEveryWindowInFull) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle first = testing::open_test_window(*app), second = testing::open_test_window(*app);
  app->update([](App& app) { app.refresh_windows(); });
  for (AnyWindowHandle handle : {first, second}) {
    ASSERT_TRUE(app->update_window(handle.id, [](AnyView, Window& window, App&) {
      EXPECT_TRUE(window.full_redraw());
      EXPECT_TRUE(window.invalidator()->is_dirty());
    }));
  }
}

TEST(AppEffectsTest, EventArenaIsKeptWhileAScopeIsOpenAndClearedOtherwise) {
  TestApp test;
  AppMut app = test.borrow();
  base::testing::ScopedLogLevel trace(base::log::Level::Trace);
  auto& capture = testing::LogCapture::installed();
  capture.take();
  std::optional<ArenaRef<int>> kept;
  {
    Arena::Scope scope = app->event_arena().enter_scope();
    app->update([&](App& app) { kept = app.event_arena().alloc(5); });
    EXPECT_TRUE(kept->is_valid());
  }
  std::vector<testing::LogCapture::Line> lines = capture.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, base::log::Level::Debug);
  EXPECT_EQ(lines[0].target, "brix::arena");
  EXPECT_EQ(lines[0].message, "deferring arena clear; 1 enclosing scope(s) still active");

  app->update([](App&) {});
  EXPECT_FALSE(kept->is_valid());
}

TEST(AppEffectsTest, ElementsBuiltOutsideADrawGoAtTheEndOfTheOutermostUpdate) {
  TestApp test;
  AppMut app = test.borrow();
  ArenaRef<int> built = alloc_in_element_arena(1);
  app->update([&](App& app) {
    app.update([](App&) {});
    EXPECT_TRUE(built.is_valid());
  });
  EXPECT_FALSE(built.is_valid());
}

TEST(AppEffectsTest, NewEntitiesAreAnnouncedInTheWindowTheyWereCreatedIn) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  std::vector<std::optional<WindowId>> seen;
  Subscription observing = app->observe_new<Counter>([&](const Entity<Counter>&, Window* window, App&) {
    seen.push_back(window ? std::optional(window->id()) : std::nullopt);
  });
  std::optional<Entity<Counter>> in_window;
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window&, App& app) { in_window = new_counter(app); }));
  Entity<Counter> outside = new_counter(*app);
  EXPECT_EQ(seen, (std::vector<std::optional<WindowId>>{handle.id, std::nullopt}));
  EXPECT_EQ(app->entity_window(in_window->entity_id()), handle.id);
  EXPECT_EQ(app->entity_window(outside.entity_id()), std::nullopt);
}

TEST(AppEffectsTest, ReleasedFocusBlursTheWindowThatHeldIt) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  std::optional<FocusHandle> focus(std::in_place, app->focus_handles());
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) { window.focus(*focus, app); }));
  focus.reset();
  app->update([](App&) {});
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App&) {
    EXPECT_TRUE(window.focus_id().is_none());
    EXPECT_EQ(window.focus_changes(), 2u);
  }));
}

}  // namespace
}  // namespace brix
