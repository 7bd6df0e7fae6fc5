#include "framework/window/dependency_index.h"

#include <gtest/gtest.h>

#include "framework/app/entity_map.h"

namespace brix {
namespace {

constexpr EntityId kA{1, 1}, kB{2, 1}, kC{3, 1};

TEST(DependencyIndexTest, ChangesSinceANumber) {
  ChangeTracking tracking;
  tracking.change_counter = 10;
  tracking.notify_changes[kA] = 4;
  tracking.lease_changes[kB] = 8;  // updated, not notified
  DependencyIndex index(tracking);
  std::vector<EntityId> both{kA, kB};
  struct Case {
    std::vector<EntityId> ids;
    uint64_t since;
    bool updates_count;
    bool changed;
  };
  for (const Case& c : std::initializer_list<Case>{
           {both, 10, true, false},  // nothing is newer than the current number
           {{}, 0, true, false},
           {both, 3, false, true},  // notified after 3
           {both, 5, false, false},
           {both, 5, true, true},  // the update counts only when asked
           {{kC}, 0, true, false},
       }) {
    EXPECT_EQ(index.any_changed_since(c.ids, c.since, c.updates_count), c.changed)
        << "since " << c.since << " updates " << c.updates_count;
  }
}

TEST(DependencyIndexTest, RenderTimeUpdatesOutsideTheExcludedRanges) {
  ChangeTracking tracking;
  tracking.tracked_change_counter = 9;
  tracking.tracked_lease_changes[kA] = 5;
  DependencyIndex index(tracking);
  std::vector<EntityId> ids{kC, kA};
  struct Case {
    RenderTimeRecord record;
    bool changed;
  };
  for (const Case& c : std::initializer_list<Case>{
           {{.epoch_bound = 2, .epoch_snapshot = 9, .excluded = {}}, false},  // the counter has not moved
           {{.epoch_bound = 2, .epoch_snapshot = 3, .excluded = {}}, true},
           {{.epoch_bound = 5, .epoch_snapshot = 3, .excluded = {}}, false},  // not after the bound
           {{.epoch_bound = 2, .epoch_snapshot = 3, .excluded = {{4, 5}}}, false},
           {{.epoch_bound = 2, .epoch_snapshot = 3, .excluded = {{5, 7}}}, true},  // lo itself is outside
           {{.epoch_bound = 2, .epoch_snapshot = 3, .excluded = {{1, 3}, {6, 8}}}, true},
       }) {
    EXPECT_EQ(index.any_render_update_since(ids, c.record), c.changed) << c.record.epoch_bound;
  }
  EXPECT_FALSE(index.any_render_update_since({}, {.epoch_snapshot = 3, .excluded = {}}));
  ChangeTracking untouched;
  untouched.tracked_change_counter = 9;
  EXPECT_FALSE(DependencyIndex(untouched).any_render_update_since(ids, {.epoch_snapshot = 3, .excluded = {}}));
}

}  // namespace
}  // namespace brix
