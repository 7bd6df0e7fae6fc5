/*
 * Checks how reads made while a scope is open turn into a dependency set, and when that set counts
 * as stale. Most tests open a scope, read or update entities, globals or version cells, and hand
 * the returned positions to `close`, which answers two sets: everything read, and what the scope
 * read itself. The sets are then tested against later changes, merged, or trimmed of released
 * entities. Nested scopes are closed in the reverse order of their opening.
 */
#include "framework/fast/dependencies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/fast/layers/layer_invalidation.h"
#include "framework/testing/test_app.h"

namespace brix {
namespace {

using testing::TestApp;

struct Counter {
  int value = 0;
};
struct Theme {
  int accent = 0;
};

// Copies the list out through the set's pointer, so `entities` must not be null.
std::vector<EntityId> ids(const DependencySet& set) { return *set.entities; }

// The handles keep the three entities alive. The release test depends on that: it moves one handle
// out and lets it go.
struct Entities {
  Entity<Counter> e;
  Entity<Counter> f;
  Entity<Counter> g;
};

Entities make_entities(App& app) {
  auto make = [&] { return app.new_entity<Counter>([](Context<Counter>&) { return Counter{}; }); };
  Entity<Counter> e = make();
  Entity<Counter> f = make();
  Entity<Counter> g = make();
  return {std::move(e), std::move(f), std::move(g)};
}

// The value is discarded; the call matters only for the entry it leaves in the read log.
void read(App& app, const Entity<Counter>& entity) { app.entities().read(entity.entity_id()); }

// Updates and notifies. Tests that need an update without a notification call `update_entity`
// directly, because staleness treats the two differently.
void bump(App& app, const Entity<Counter>& entity) {
  app.update_entity(entity, [](Counter& counter, Context<Counter>& cx) {
    ++counter.value;
    cx.notify();
  });
}

// Collected sets come out in index order, so expected lists are put in the same order before
// comparing. Comparing the index alone is enough for entities that are alive together.
std::vector<EntityId> sorted(std::vector<EntityId> list) {
  std::sort(list.begin(), list.end(), [](EntityId a, EntityId b) { return a.index < b.index; });
  return list;
}

TEST(DependenciesTest, RepeatedReadsAreLoggedOnceInARowAndCollectedOnce) {
  TestApp test;
  AppMut app = test.borrow();
  Entities n = make_entities(*app);
  ReadPositions scope = dependency_scope::open(*app);
  // The second read of e directly follows the first and is not logged again. The last one comes
  // after f, so it is: e, e, f, e becomes e, f, e.
  for (const Entity<Counter>* entity : {&n.e, &n.e, &n.f, &n.e}) read(*app, *entity);
  // Copied while the scope is still open, because the outermost close empties the log.
  std::vector<EntityId> logged = *app->entities().change_tracking().read_log.borrow();
  EXPECT_EQ(logged, (std::vector<EntityId>{n.e.entity_id(), n.f.entity_id(), n.e.entity_id()}));
  auto [all, own] = dependency_scope::close(*app, scope);
  EXPECT_EQ(ids(all), sorted({n.e.entity_id(), n.f.entity_id()}));
  // Compares the list pointers, not their contents. With no nested scope and no merge, both sets
  // hold the same reads.
  EXPECT_EQ(all.entities, own.entities) << "equal read sets share one list";
  EXPECT_TRUE(app->entities().change_tracking().read_log.borrow()->empty()) << "the outermost close empties the log";
  EXPECT_EQ(app->entities().change_tracking().scope_start, 0u);
}

TEST(DependenciesTest, AScopeOwnsItsReadsButNotThoseOfNestedScopesOrMergedSets) {
  TestApp test;
  AppMut app = test.borrow();
  Entities n = make_entities(*app);
  Entity<Counter> h = app->new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
  // This scope is closed before the outer one opens, so h can reach the outer scope only through
  // the merge of the stored set.
  ReadPositions child_positions = dependency_scope::open(*app);
  read(*app, h);
  DependencySet stored = dependency_scope::close(*app, child_positions).first;

  ReadPositions outer = dependency_scope::open(*app);
  read(*app, n.e);
  // The read of f falls to this nested scope. The outer one therefore ends with e, f, g and h in
  // all, but only e and g as its own.
  ReadPositions inner = dependency_scope::open(*app);
  read(*app, n.f);
  auto [child_all, child_own] = dependency_scope::close(*app, inner);
  dependency_scope::merge_into_current(*app, stored);
  read(*app, n.g);
  auto [all, own] = dependency_scope::close(*app, outer);
  EXPECT_EQ(ids(child_all), std::vector<EntityId>{n.f.entity_id()});
  EXPECT_EQ(ids(child_own), std::vector<EntityId>{n.f.entity_id()});
  EXPECT_EQ(ids(all), sorted({n.e.entity_id(), n.f.entity_id(), n.g.entity_id(), h.entity_id()}));
  EXPECT_EQ(ids(own), sorted({n.e.entity_id(), n.g.entity_id()}));

  // Without a scope a merge notes the reads for the window and logs nothing.
  dependency_scope::merge_into_current(*app, stored);
  EXPECT_TRUE(app->entities().change_tracking().read_log.borrow()->empty());
}

TEST(DependenciesTest, ASetIsStaleOnceSomethingItReadChanged) {
  TestApp test;
  AppMut app = test.borrow();
  Entities n = make_entities(*app);
  // Runs the given reads in a scope of their own and keeps only the first set, the one with
  // everything read.
  auto build = [&](auto&& reads) {
    ReadPositions scope = dependency_scope::open(*app);
    reads();
    return dependency_scope::close(*app, scope).first;
  };
  DependencySet reads_e = build([&] { read(*app, n.e); });
  // The last argument decides whether updates that are not notified yet count. Nothing has changed
  // here, so even the stricter form finds the set fresh.
  EXPECT_FALSE(is_stale(*app, reads_e, true));
  bump(*app, n.f);
  EXPECT_FALSE(is_stale(*app, reads_e, true)) << "another entity changed";
  bump(*app, n.e);
  // The change was notified, so it counts even with the flag off.
  EXPECT_TRUE(is_stale(*app, reads_e, false));
  EXPECT_TRUE(is_stale_ignoring_updates(*app, reads_e));

  // An update the building work made itself does not count; one after it does.
  DependencySet self_updating =
      build([&] { app->update_entity(n.g, [](Counter& counter, Context<Counter>&) { ++counter.value; }); });
  EXPECT_FALSE(is_stale(*app, self_updating, false));
  // The returned set is dropped. This build only supplies an update tracked by a later scope,
  // outside the window that `self_updating` excludes.
  build([&] { app->update_entity(n.g, [](Counter& counter, Context<Counter>&) { ++counter.value; }); });
  EXPECT_TRUE(is_stale(*app, self_updating, false));
  EXPECT_FALSE(is_stale_ignoring_updates(*app, self_updating)) << "tracked updates are what it ignores";

  // An update outside tracking that is not notified yet counts only with the leases.
  DependencySet reads_f = build([&] { read(*app, n.f); });
  // Runs with no scope open and without `notify`, so the two calls below differ only by their
  // flag.
  app->update_entity(n.f, [](Counter& counter, Context<Counter>&) { ++counter.value; });
  EXPECT_FALSE(is_stale(*app, reads_f, false));
  EXPECT_TRUE(is_stale(*app, reads_f, true));
  EXPECT_FALSE(is_stale(*app, DependencySet::empty(), true)) << "an empty set is never stale";
}

TEST(DependenciesTest, GlobalsAndVersionCellsMakeASetStaleWhenTheyChange) {
  TestApp test;
  AppMut app = test.borrow();
  app->set_global(Theme{});
  VersionCellRef cell = make_version_cell();
  ReadPositions scope = dependency_scope::open(*app);
  app->read_global<Theme>();
  app->entities().change_tracking().record_version_read(cell);
  DependencySet set = dependency_scope::close(*app, scope).first;
  // Both a global and a cell were read, but only the cell lands in `versions`.
  ASSERT_EQ(set.versions->size(), 1u);
  EXPECT_FALSE(globals_or_versions_changed(*app, set));
  ++cell->version;
  EXPECT_TRUE(globals_or_versions_changed(*app, set));
  // Puts the cell back to the recorded number, so that the staleness found at the end comes from
  // the global alone.
  --cell->version;
  EXPECT_FALSE(globals_or_versions_changed(*app, set)) << "a version changed and changed back reads unchanged";
  app->set_global(Theme{1});
  EXPECT_TRUE(globals_or_versions_changed(*app, set));
}

TEST(DependenciesTest, UnionsReuseAListThatHoldsTheOther) {
  // Each call allocates a new list, so equal pointers below prove that a list was reused. Indices
  // are given in ascending order, as in collected sets.
  auto list = [](std::vector<uint32_t> indices) {
    std::vector<EntityId> ids;
    for (uint32_t index : indices) ids.push_back({index, 1});
    return std::make_shared<const std::vector<EntityId>>(ids);
  };
  EntityList a = list({1, 3});
  EntityList b = list({1, 2, 3});
  // {1, 3} is contained in {1, 2, 3}, so the answer is b's own list, whichever side it stands on.
  EXPECT_EQ(union_entities(a, b), b);
  EXPECT_EQ(union_entities(b, a), b);
  EXPECT_EQ(union_entities(a, list({})), a);
  // Neither list holds the other, so a new one is built. Its contents are compared, since its
  // pointer matches neither input.
  EntityList joined = union_entities(list({1, 4}), list({2, 3}));
  EXPECT_EQ(*joined, *list({1, 2, 3, 4}));
}

TEST(DependenciesTest, MergingKeepsTheOlderGenerationsAndBothUpdateWindows) {
  DependencySet a = DependencySet::empty();
  a.entities = std::make_shared<const std::vector<EntityId>>(std::vector<EntityId>{{1, 1}});
  // The generations are crossed on purpose: a has 5 and 9, b has 9 and 5. Taking both from one set
  // would give a 9 somewhere, while the minimum of each field gives 5 and 5.
  a.entity_generation = 5;
  a.global_generation = 9;
  a.updates = {2, 4, {{2, 4}}};
  DependencySet b = DependencySet::empty();
  b.entities = std::make_shared<const std::vector<EntityId>>(std::vector<EntityId>{{2, 1}});
  b.entity_generation = 9;
  b.global_generation = 5;
  b.updates = {6, 8, {{6, 8}}};
  DependencySet merged = DependencySet::merge(a, b);
  EXPECT_EQ(merged.entity_generation, 5u);
  EXPECT_EQ(merged.global_generation, 5u);
  // The merged bound is the lower one, min(2, 6) = 2, and the snapshot the higher one, max(4, 8) =
  // 8. The excluded windows stay two separate entries instead of becoming one from 2 to 8.
  EXPECT_EQ(merged.updates.epoch_bound, 2u);
  EXPECT_EQ(merged.updates.epoch_snapshot, 8u);
  EXPECT_EQ(merged.updates.excluded.size(), 2u);
  EXPECT_EQ(merged.entities->size(), 2u);
}

TEST(DependenciesTest, ARenderMarkEndsTheRendersOwnReadsWithinItsTrackingPeriod) {
  TestApp test;
  AppMut app = test.borrow();
  Entities n = make_entities(*app);
  ReadPositions scope = dependency_scope::open(*app);
  read(*app, n.e);
  // Falls between the two reads, so the collection below stops before f although the scope is
  // still open.
  dependency_scope::mark_render_end();
  read(*app, n.f);
  // Collecting does not end the scope; it still has to be closed afterwards.
  EXPECT_EQ(ids(dependency_scope::collect_since(*app, scope)), std::vector<EntityId>{n.e.entity_id()});
  dependency_scope::close(*app, scope);

  // The mark of the last tracking period is ignored.
  ReadPositions next = dependency_scope::open(*app);
  read(*app, n.e);
  read(*app, n.f);
  EXPECT_EQ(ids(dependency_scope::collect_since(*app, next)), sorted({n.e.entity_id(), n.f.entity_id()}));
  dependency_scope::close(*app, next);
}

TEST(DependenciesTest, SharedCellReadsAreCollectedPerScope) {
  TestApp test;
  AppMut app = test.borrow();
  CellReadLog& log = CellReadLog::current();
  VersionCellRef list = make_version_cell();
  VersionCellRef scroll = make_version_cell();
  log.record(list);
  EXPECT_EQ(log.size(), 0u) << "nothing is logged outside a scope";
  // Taken before any scope opens. Two closes follow, yet the epoch rises by one, so the nested
  // close does not advance it.
  uint64_t epoch = log.epoch();
  ReadPositions outer = dependency_scope::open(*app);
  // The outer scope reads `list` twice, as parts 1 and 2, and the nested scope reads `scroll`
  // once.
  log.record(list, 1);
  ReadPositions inner = dependency_scope::open(*app);
  log.record(scroll, 3);
  DependencySet nested = dependency_scope::close(*app, inner).first;
  log.record(list, 2);
  auto [all, own] = dependency_scope::close(*app, outer);
  ASSERT_TRUE(nested.cells && all.cells && own.cells);
  // Three reads give two entries, because the two reads of `list` fall together.
  ASSERT_EQ(all.cells->size(), 2u);
  EXPECT_EQ((*all.cells)[0].kind, CellRead::kAnyPart) << "a cell read as two parts reads as any part";
  ASSERT_EQ(own.cells->size(), 1u);
  EXPECT_EQ((*own.cells)[0].cell, list);
  EXPECT_EQ(log.size(), 0u);
  EXPECT_EQ(log.epoch(), epoch + 1) << "the outermost close starts a new epoch";
  log.close();
  EXPECT_EQ(log.depth(), 0u) << "closing without a scope stays at depth 0";
  const LayerInvalidationState frame;  // no part read differently in this frame
  EXPECT_FALSE(cells_changed(frame, all));
  // Only `scroll` changes. The full set holds it through the nested scope and is affected; the
  // outer scope's own set holds only `list` and is not.
  ++scroll->version;
  EXPECT_TRUE(cells_changed(frame, all));
  EXPECT_FALSE(cells_changed(frame, own));
}

TEST(DependenciesTest, ASetForgetsTheEntitiesTheAppNoLongerHolds) {
  TestApp test;
  AppMut app = test.borrow();
  Entities n = make_entities(*app);
  ReadPositions scope = dependency_scope::open(*app);
  for (const Entity<Counter>* entity : {&n.e, &n.f, &n.g}) read(*app, *entity);
  DependencySet all = dependency_scope::close(*app, scope).first;
  // Keeps the list itself, both to check that it is reused when nothing was released and to look
  // into it after a release.
  EntityList before = all.entities;
  EXPECT_EQ(without_released_entities(*app, all).entities, before) << "nothing released: the same list";

  // The id is noted before the handle is moved away.
  EntityId released = n.f.entity_id();
  { Entity<Counter> dropped = std::move(n.f); }
  app->update([](App&) {});  // frees the dropped entity's slot
  DependencySet kept = without_released_entities(*app, all);
  EXPECT_EQ(ids(kept), sorted({n.e.entity_id(), n.g.entity_id()}));
  EXPECT_EQ(ids(all).size(), 3u) << "the set itself is left as it was";
  // The old list still names the released entity, so the trimmed set got a new list and the shared
  // one was not edited.
  EXPECT_NE(std::find(before->begin(), before->end(), released), before->end());
}

}  // namespace
}  // namespace brix
