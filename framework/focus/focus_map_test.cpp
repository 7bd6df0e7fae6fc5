/*
 * Exercises a slot's life through its handles, from the first count to reuse under a new version.
 * It also covers cloning from several threads at once, and the fatal errors for releases that have
 * no count to give back.
 */
#include "framework/focus/focus_map.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testing/death_regex.h"

namespace brix {
namespace {

TEST(FocusMapTest, AnIdIsDeadOnceItsLastHandleGoesEvenBeforeItsSlotIsFreed) {
  auto map = std::make_shared<FocusMap>();
  // Held in an optional so that the test can drop the last handle at a chosen moment.
  std::optional<FocusHandle> handle(std::in_place, map);
  FocusId id = handle->id();
  EXPECT_EQ(id.version % 2, 1u) << "live slots have odd versions";
  {
    std::optional<FocusHandle> copy = FocusHandle::for_id(id, map);
    ASSERT_TRUE(copy);
    // Three handles count the slot here; leaving the block brings it back to one.
    FocusHandle clone = *copy;
    EXPECT_EQ(clone.id(), id);
  }
  EXPECT_TRUE(map->free_released().empty()) << "the first handle still counts the slot";
  handle.reset();
  EXPECT_FALSE(FocusHandle::for_id(id, map)) << "queued, not yet freed";
  EXPECT_EQ(map->free_released(), std::vector<FocusId>{id});

  FocusHandle reused(map);
  // The freed slot is the only one on the free list, so the insertion takes it again, with version
  // 3 in place of 1.
  EXPECT_EQ(reused.id().index, id.index);
  EXPECT_NE(reused.id().version, id.version);
  EXPECT_FALSE(FocusHandle::for_id(id, map)) << "the old id never matches the reused slot";
  EXPECT_FALSE(FocusHandle::for_id(FocusId{99, 1}, map));
}

TEST(FocusMapTest, HandlesClonedAndDroppedOnManyThreadsReleaseTheSlotOnce) {
  auto map = std::make_shared<FocusMap>();
  std::optional<FocusHandle> handle(std::in_place, map);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The copy is made on the main thread, before the worker starts, so each worker begins with a
    // count of its own.
    threads.emplace_back([&, copy = *handle] {
      for (int i = 0; i < 20'000; ++i) {
        FocusHandle clone = copy;
        std::optional<FocusHandle> found = FocusHandle::for_id(copy.id(), map);
        ASSERT_TRUE(found);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // An id in the queue here would mean that the count had touched zero while `handle` was alive.
  EXPECT_TRUE(map->free_released().empty());
  FocusId id = handle->id();
  handle.reset();
  EXPECT_EQ(map->free_released(), std::vector<FocusId>{id});
}

TEST(FocusMapDeathTest, ReleasesThatFindNoCountEndTheProgram) {
  auto map = std::make_shared<FocusMap>();
  FocusHandle handle(map);
  // Adding 2 keeps the version odd, like a live one, yet it matches no slot.
  EXPECT_DEATH(map->release(FocusId{handle.id().index, handle.id().version + 2}), "focus handle missing");
  // The statement runs in a child process, so the parent's handle still has its count to release.
  // The slot is not freed between the two calls, so the second finds it with a count of zero.
  EXPECT_DEATH(
      {
        map->release(handle.id());
        map->release(handle.id());
      },
      "over-released focus handle");
}

}  // namespace
}  // namespace brix
