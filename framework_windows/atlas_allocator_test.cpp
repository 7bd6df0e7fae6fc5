#include "framework_windows/atlas_allocator.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace brix_windows {
namespace {

struct Placed {
  uint32_t id;
  int32_t x, y, w, h;
};

bool overlap(const Placed& a, const Placed& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(AtlasAllocatorTest, TilesStayInsideAndNeverOverlapWhileOthersAreFreed) {
  AtlasAllocator allocator(256, 256);
  std::mt19937 random(7);
  std::vector<Placed> live;
  for (int step = 0; step < 3000; ++step) {
    if (!live.empty() && random() % 3 == 0) {
      const size_t i = random() % live.size();
      allocator.deallocate(live[i].id);
      live.erase(live.begin() + long(i));
      continue;
    }
    const int32_t w = 1 + int32_t(random() % 24), h = 1 + int32_t(random() % 40);
    auto a = allocator.allocate(w, h);
    if (!a) continue;
    const Placed p{a->id, a->origin.x, a->origin.y, w, h};
    ASSERT_GE(p.x, 0);
    ASSERT_GE(p.y, 0);
    ASSERT_LE(p.x + w, 256);
    ASSERT_LE(p.y + h, 256);
    for (const Placed& other : live) ASSERT_FALSE(overlap(p, other)) << step;
    live.push_back(p);
  }
  for (const Placed& p : live) allocator.deallocate(p.id);
  EXPECT_TRUE(allocator.empty());
  // With everything freed the whole area is available again.
  EXPECT_TRUE(allocator.allocate(256, 256));
}

TEST(AtlasAllocatorTest, RefusesWhatCannotFit) {
  AtlasAllocator allocator(64, 32);
  EXPECT_FALSE(allocator.allocate(65, 1));
  EXPECT_FALSE(allocator.allocate(1, 33));
  EXPECT_FALSE(allocator.allocate(0, 4));
  auto whole = allocator.allocate(64, 32);
  ASSERT_TRUE(whole);
  EXPECT_FALSE(allocator.allocate(1, 1));
  allocator.deallocate(whole->id);
  allocator.deallocate(whole->id);  // a second free of the same id changes nothing
  EXPECT_TRUE(allocator.allocate(1, 1));
}

}  // namespace
}  // namespace brix_windows
