/*
 * Checks a list layer's dependency scope against the change tracking of a test app. The order is
 * the same in both tests: open puts the scope and the item template into the state, a ScopeCloser
 * takes the scope out, reads follow, and the closer's destructor ends the scope. What an item's
 * staleness is measured from is the template, which outlives the scope.
 */
#include "framework/fast/layers/list_dependencies.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/fast/layers/list_merge.h"
#include "framework/testing/test_app.h"

namespace brix {
namespace {

using testing::TestApp;

struct RowCount {
  int value = 0;
};

Entity<RowCount> make_row_count(App& app) {
  return app.new_entity<RowCount>([](Context<RowCount>&) { return RowCount{}; });
}

void bump_row(App& app, const Entity<RowCount>& entity) {
  app.update_entity(entity, [](RowCount& counter, Context<RowCount>& cx) {
    ++counter.value;
    cx.notify();
  });
}

TEST(ListDependenciesTest, TheListsScopeClosesOnEveryWayOut) {
  TestApp test;
  AppMut app = test.borrow();
  Entity<RowCount> header = make_row_count(*app);
  Entity<RowCount> row = make_row_count(*app);
  const ChangeTracking& tracking = app->entities().change_tracking();

  // Plays the enclosing view's scope, so that the test can tell which reads reach it from the list
  // and which are its own.
  ReadPositions view = dependency_scope::open(*app);
  app->entities().read(header.entity_id());
  {
    ListLayerState state;
    list_dependencies::open(*app, state);
    list_dependencies::ScopeCloser closer(*app, state);
    EXPECT_FALSE(state.dependency_scope) << "the closer holds the scope now";
    // The view's scope and the list's nested in it.
    EXPECT_EQ(tracking.tracking_depth, 2u);
    app->entities().read(row.entity_id());
    // The state may go before the prepaint ends: the scope still closes.
  }
  EXPECT_EQ(tracking.tracking_depth, 1u);
  auto [all, own] = dependency_scope::close(*app, view);
  EXPECT_EQ(tracking.tracking_depth, 0u);
  EXPECT_TRUE(tracking.read_log.borrow()->empty()) << "the outermost close empties the log";
  // The full set takes in the nested scope's read of the row as well as the header; the view's own
  // set leaves the row out.
  EXPECT_EQ(all.entities->size(), 2u);
  EXPECT_EQ(*own.entities, (std::vector<EntityId>{header.entity_id()})) << "the rows' reads are the list's";

  // A state whose scope was never opened closes nothing.
  ListLayerState unopened;
  { list_dependencies::ScopeCloser closer(*app, unopened); }
  EXPECT_EQ(tracking.tracking_depth, 0u);
}

TEST(ListDependenciesTest, ItemsOnlyGoStaleForChangesAfterTheListBegan) {
  TestApp test;
  AppMut app = test.borrow();
  Entity<RowCount> row = make_row_count(*app);
  // The row changed long before this frame, as every model has.
  bump_row(*app, row);
  // Both changes come before the scope opens, so the template's entity generation already counts
  // them.
  bump_row(*app, row);

  ListLayerState state;
  list_dependencies::open(*app, state);
  {
    list_dependencies::ScopeCloser closer(*app, state);
    app->entities().read(row.entity_id());
  }
  // A template starting from 0 would count the two earlier changes as new, and the item would be
  // stale in every frame.
  EXPECT_NE(state.list_dependencies.entity_generation, 0u);
  EntityList reads = std::make_shared<const std::vector<EntityId>>(std::vector<EntityId>{row.entity_id()});
  DependencySet item = list_merge::item_dependencies(state.list_dependencies, reads, {}, {});
  // The item is kept even when told that some rendered view is dirty, and below it is stale even
  // when told that none is: the row's own change decides.
  EXPECT_FALSE(is_stale(*app, item, true)) << "an item whose row did not change since is kept";
  bump_row(*app, row);
  EXPECT_TRUE(is_stale(*app, item, false));
}

}  // namespace
}  // namespace brix
