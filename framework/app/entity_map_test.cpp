/*
 * Exercises the entity map together with its handles and count table. The tests make entities,
 * then drop, lease or read them and compare ids, values and tracking records. Dropping the last
 * handle only releases an entity, so take_dropped is called as the flush that frees its slot and
 * hands out its value. Tracking is switched on by setting tracking_depth directly. The death tests
 * at the end break a contract on purpose and match the message.
 */
#include "framework/app/entity_map.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testing/death_regex.h"

namespace brix {
namespace {

using testing::literally;

struct StoredCount {
  int value = 0;
};

// Records its own destruction, to see when the map drops a value.
struct NamedDrop {
  std::vector<std::string>* dropped;
  std::string name;
  NamedDrop(std::vector<std::string>* log, std::string n) : dropped(log), name(std::move(n)) {}
  // Clears the source's log pointer, so a value moved through make and into its box reports one
  // destruction, not one per move.
  NamedDrop(NamedDrop&& other) noexcept : dropped(std::exchange(other.dropped, nullptr)), name(other.name) {}
  ~NamedDrop() {
    if (dropped) dropped->push_back(name);
  }
};

// Reserves and fills in one step; the returned handle carries the count that reserve created.
template <class T>
Entity<T> make(EntityMap& map, T value) {
  return map.insert(map.reserve<T>(), std::move(value));
}

TEST(EntityMapTest, FreedSlotsAreReusedUnderTheNextOddVersion) {
  EntityMap map;
  std::optional<Entity<StoredCount>> first = make(map, StoredCount{7});
  EXPECT_EQ(first->entity_id(), (EntityId{1, 1}));
  WeakEntity<StoredCount> weak = first->downgrade();

  first.reset();
  EXPECT_FALSE(weak.upgrade()) << "a released entity is never revived before the flush";
  ASSERT_EQ(map.take_dropped().size(), 1u);
  EXPECT_FALSE(weak.upgrade());

  Entity<StoredCount> second = make(map, StoredCount{8});
  // The index is the same and the version went from 1 to 3, skipping the even number.
  EXPECT_EQ(second.entity_id(), (EntityId{1, 3}));
  EXPECT_FALSE(weak.upgrade()) << "a stale weak handle stays stale after its slot is reused";
  // The slot now holds version 3 while the weak handle still names version 1.
  EXPECT_EQ(map.read(weak.entity_id()), nullptr);
  EXPECT_EQ(map.read(second).value, 8);
}

TEST(EntityMapTest, EntityLivesUntilItsLastStrongHandleAndDropsInReleaseOrder) {
  std::vector<std::string> dropped;
  EntityMap map;
  std::optional<Entity<NamedDrop>> a = make(map, NamedDrop(&dropped, "a"));
  std::optional<Entity<NamedDrop>> b = make(map, NamedDrop(&dropped, "b"));
  std::optional<Entity<NamedDrop>> a_clone = *a;
  EXPECT_EQ(map.ref_counts()->occupied(), 2u);

  a.reset();
  EXPECT_TRUE(map.take_dropped().empty()) << "one strong handle still holds a";
  b.reset();
  a_clone.reset();
  EXPECT_TRUE(dropped.empty()) << "values wait for the flush";

  std::vector<std::pair<EntityId, AnyBox>> taken = map.take_dropped();
  ASSERT_EQ(taken.size(), 2u);
  // First although a was made first: b's only handle went before a's last one.
  EXPECT_EQ(taken[0].second.get<NamedDrop>()->name, "b");
  EXPECT_EQ(taken[1].second.get<NamedDrop>()->name, "a");
  EXPECT_EQ(map.ref_counts()->occupied(), 0u);
  // The caller owns the values now, so their destructors run here and not in the map.
  taken.clear();
  EXPECT_EQ(dropped, (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(map.take_dropped().empty()) << "each id is queued exactly once";
}

TEST(EntityMapTest, LeaseTakesTheValueOutUntilItIsGivenBack) {
  EntityMap map;
  Entity<StoredCount> counter = make(map, StoredCount{1});
  Lease lease = map.lease(counter);
  // The untyped read returns null for a leased value; the typed one would end the program.
  EXPECT_EQ(map.read(counter.entity_id()), nullptr);
  ++lease.get<StoredCount>().value;
  map.end_lease(std::move(lease));
  EXPECT_EQ(map.read(counter).value, 2);
}

TEST(EntityMapTest, EntityWhoseValueWasLostStillFreesItsSlot) {
  EntityMap map;
  std::optional<Entity<StoredCount>> counter = make(map, StoredCount{1});
  EntityId id = counter->entity_id();
  Lease lease = map.lease(*counter);
  map.change_tracking().unnotified.insert(id);
  // A lease holds the value but no count, so this drops the last strong handle.
  counter.reset();

  EXPECT_TRUE(map.take_dropped().empty()) << "the leased value is in no table";
  EXPECT_EQ(map.ref_counts()->occupied(), 0u);
  EXPECT_FALSE(map.change_tracking().unnotified.contains(id));

  // A late end_lease of the stale id loses to the slot's next entity.
  map.end_lease(std::move(lease));
  // The late end_lease found slot 1 empty and stored the old value under version 1. This insert
  // brings version 3, and 3 - 1 = 2 is not negative, so the new value replaces the old one.
  Entity<StoredCount> next = make(map, StoredCount{5});
  EXPECT_EQ(next.entity_id(), (EntityId{1, 3}));
  EXPECT_EQ(map.read(next).value, 5);
}

TEST(EntityMapTest, HandlesOutliveTheMapWithoutCounting) {
  std::optional<EntityMap> map(std::in_place);
  Entity<StoredCount> strong = make(*map, StoredCount{});
  WeakEntity<StoredCount> weak = strong.downgrade();
  // The map held the only lasting shared pointer to the count table, so the handles' weak pointers
  // expire here.
  map.reset();

  Entity<StoredCount> clone = strong;
  EXPECT_EQ(clone.entity_id(), strong.entity_id());
  EXPECT_FALSE(weak.upgrade());

  AnyEntity detached(EntityId{5, 1}, {}, TypeId::of<StoredCount>());
  AnyEntity detached_clone = detached;
  EXPECT_EQ(detached_clone.entity_id(), (EntityId{5, 1}));
}

TEST(EntityMapTest, DebugFormShowsTheSixtyFourBitId) {
  AnyEntity entity(EntityId{5, 1}, {}, TypeId::of<StoredCount>());
  // Version 1 in the high half is 4294967296, plus index 5.
  EXPECT_EQ(fmt::format("{}", entity), "AnyEntity { entity_id: 4294967301 }");
}

TEST(EntityMapTest, TypedDowncastChecksTheValueType) {
  EntityMap map;
  AnyEntity any = make(map, StoredCount{3});
  // Casts a copy, so any keeps its own handle for the matching cast below.
  EXPECT_FALSE(AnyEntity(any).downcast<NamedDrop>());
  std::optional<Entity<StoredCount>> typed = std::move(any).downcast<StoredCount>();
  ASSERT_TRUE(typed);
  EXPECT_EQ(map.read(*typed).value, 3);
}

TEST(EntityMapTest, HandlesAreClonedAndDroppedOnAnyThread) {
  EntityMap map;
  Entity<StoredCount> entity = make(map, StoredCount{});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      WeakEntity<StoredCount> weak = entity.downgrade();
      for (int i = 0; i < 10000; ++i) {
        // Each round takes two counts and gives both back. After 4 threads of 10000 rounds only
        // the count of entity is left, so nothing may be queued until that handle goes.
        Entity<StoredCount> clone = entity;
        std::optional<Entity<StoredCount>> upgraded = weak.upgrade();
        EXPECT_TRUE(upgraded);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(map.take_dropped().empty());
  { Entity<StoredCount> last = std::move(entity); }
  EXPECT_EQ(map.take_dropped().size(), 1u);
}

TEST(EntityMapTest, ReadsAreLoggedOncePerRunWithinATrackingScope) {
  EntityMap map;
  Entity<StoredCount> a = make(map, StoredCount{});
  Entity<StoredCount> b = make(map, StoredCount{});
  ChangeTracking& tracking = map.change_tracking();
  tracking.tracking_depth = 1;
  map.read(a);
  tracking.scope_start = tracking.read_log.borrow()->size();  // a nested scope opens
  // The log has one entry and scope_start is 1, so this read is logged although the last entry is
  // the same id. The next two find a length of 2 and a at the back and are skipped; b differs and
  // is added.
  map.read(a);
  map.read(a);
  map.read(a);
  map.read(b);
  EXPECT_EQ(*tracking.read_log.borrow(), (std::vector<EntityId>{a.entity_id(), a.entity_id(), b.entity_id()}))
      << "the first read after a scope opened is logged even when the entry before names it";
}

TEST(EntityMapTest, ExemptOnceSparesOneLeaseInsideAScope) {
  struct Case {
    bool tracking;
    uint64_t tracked_changes;
    uint64_t untracked_changes;
  };
  // While tracking, the first lease is spared and the second counts, giving 1. Otherwise the first
  // lease uses up the exemption and still counts, giving 2.
  for (Case c : {Case{true, 1, 0}, Case{false, 0, 2}}) {
    EntityMap map;
    Entity<StoredCount> view = make(map, StoredCount{});
    ChangeTracking& tracking = map.change_tracking();
    tracking.tracking_depth = c.tracking ? 1 : 0;
    tracking.exempt_once = view.entity_id();
    map.end_lease(map.lease(view));
    EXPECT_FALSE(tracking.exempt_once);
    map.end_lease(map.lease(view));
    EXPECT_EQ(tracking.tracked_change_counter, c.tracked_changes) << c.tracking;
    EXPECT_EQ(tracking.change_counter, c.untracked_changes) << c.tracking;
    EXPECT_EQ(tracking.unnotified.contains(view.entity_id()), !c.tracking);
  }
}

TEST(EntityMapTest, ReadsLandInTheInnermostAccessedSetAndLeaveItWithTheEntity) {
  EntityMap map;
  std::optional<Entity<StoredCount>> a = make(map, StoredCount{});
  map.accessed_entities().borrow_mut()->stack.emplace_back();
  map.read(*a);
  {
    // The borrow must end with this block, because take_dropped borrows the sets mutably to erase
    // the id.
    auto sets = map.accessed_entities().borrow();
    EXPECT_TRUE(sets->stack.back().contains(a->entity_id()));
    EXPECT_TRUE(sets->base.contains(a->entity_id())) << "insert recorded it before the stack";
  }
  a.reset();
  map.take_dropped();
  auto sets = map.accessed_entities().borrow();
  EXPECT_TRUE(sets->base.empty());
  EXPECT_TRUE(sets->stack.back().empty());
}

using EntityMapDeathTest = ::testing::Test;

TEST_F(EntityMapDeathTest, NestedUpdateAndReadDuringAnUpdateEndTheProgram) {
  std::string update = fmt::format("cannot update {} while it is already being updated", type_name<StoredCount>());
  std::string read = fmt::format("cannot read {} while it is already being updated", type_name<StoredCount>());
  // The outer lease emptied the slot, so the inner one finds no value.
  EXPECT_DEATH(
      {
        EntityMap map;
        Entity<StoredCount> counter = make(map, StoredCount{});
        Lease outer = map.lease(counter);
        Lease inner = map.lease(counter);
      },
      literally(update));
  EXPECT_DEATH(
      {
        EntityMap map;
        Entity<StoredCount> counter = make(map, StoredCount{});
        Lease outer = map.lease(counter);
        map.read(counter);
      },
      literally(read));
}

TEST_F(EntityMapDeathTest, LeaseDroppedWithoutEndLeaseEndsTheProgram) {
  // The lease is destroyed first, still holding its value and with no exception in flight.
  EXPECT_DEATH(
      {
        EntityMap map;
        Entity<StoredCount> counter = make(map, StoredCount{});
        Lease lease = map.lease(counter);
      },
      literally("Leases must be ended with EntityMap::end_lease"));
}

TEST_F(EntityMapDeathTest, OverReleaseEndsTheProgram) {
  // A handle forged over an id adopts a count nobody gave it: its drop is an extra release.
  auto forged = [](EntityMap& map, EntityId id) { return AnyEntity(id, map.ref_counts(), TypeId::of<StoredCount>()); };
  // The entity is released but not yet flushed when the forged handle drops at the end of its
  // statement.
  EXPECT_DEATH(
      {
        EntityMap map;
        std::optional<Entity<StoredCount>> counter = make(map, StoredCount{});
        EntityId id = counter->entity_id();
        counter.reset();
        forged(map, id);
      },
      literally("Detected over-release of a entity."));
  // The same extra release after the flush has freed the id, which gives a different message.
  EXPECT_DEATH(
      {
        EntityMap map;
        std::optional<Entity<StoredCount>> counter = make(map, StoredCount{});
        EntityId id = counter->entity_id();
        counter.reset();
        map.take_dropped();
        forged(map, id);
      },
      literally("detected over-release of a handle."));
  // Both handles share one count, so resetting counter releases the entity while stale remains.
  // After the flush it is the copy that fails, on its increment.
  EXPECT_DEATH(
      {
        EntityMap map;
        std::optional<Entity<StoredCount>> counter = make(map, StoredCount{});
        AnyEntity stale = forged(map, counter->entity_id());
        counter.reset();
        map.take_dropped();
        AnyEntity clone = stale;
      },
      literally("detected over-release of a entity"));
}

TEST_F(EntityMapDeathTest, ReadWhileTheAccessedSetsAreBorrowedEndsTheProgram) {
  // A read has to note the id in the accessed sets, which needs a mutable borrow while held still
  // has a shared one.
  EXPECT_DEATH(
      {
        EntityMap map;
        Entity<StoredCount> counter = make(map, StoredCount{});
        auto held = map.accessed_entities().borrow();
        map.read(counter);
      },
      "already borrowed");
}

}  // namespace
}  // namespace brix
