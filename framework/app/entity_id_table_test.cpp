#include "framework/app/entity_id_table.h"

#include <random>
#include <set>

#include <gtest/gtest.h>

namespace brix {
namespace {

// Random inserts and erases over a small id space keep long probe runs colliding, which
// exercises the backward shift on erase; a std::set is the reference.
TEST(EntityIdTableTest, AgreesWithAnOrderedSetUnderRandomChurn) {
  std::mt19937 random(7);
  EntityIdSet set;
  EntityIdMap<uint32_t> map;
  std::set<uint64_t> reference;
  for (int step = 0; step < 200000; ++step) {
    EntityId id{static_cast<uint32_t>(random() % 3000), static_cast<uint32_t>(random() % 4) * 2 + 1};
    if (random() % 3 == 0) {
      bool erased = reference.erase(id.as_u64()) == 1;
      EXPECT_EQ(set.erase(id), erased);
      EXPECT_EQ(map.erase(id), erased);
    } else {
      bool inserted = reference.insert(id.as_u64()).second;
      EXPECT_EQ(set.insert(id), inserted);
      map[id] = id.index;
    }
    ASSERT_EQ(set.size(), reference.size());
  }
  for (uint32_t index = 0; index < 3000; ++index) {
    for (uint32_t version = 1; version < 9; version += 2) {
      EntityId id{index, version};
      bool present = reference.contains(id.as_u64());
      ASSERT_EQ(set.contains(id), present);
      ASSERT_EQ(map.find(id) != nullptr, present);
      if (present) {
        EXPECT_EQ(*map.find(id), index);
      }
    }
  }
  size_t visited = 0;
  map.for_each([&](const std::pair<EntityId, uint32_t>& slot) {
    EXPECT_EQ(slot.second, slot.first.index);
    ++visited;
  });
  EXPECT_EQ(visited, reference.size());
}

}  // namespace
}  // namespace brix
