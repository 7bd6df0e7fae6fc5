#include "framework/window/hit_testing.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "framework/scene/bounds_ops.h"

namespace brix {
namespace {

Hitbox box(uint64_t id, float x, float y, float size, uint8_t behavior = kHitboxNormal,
           SceneBounds mask = {{0, 0}, {1000, 1000}}) {
  return {HitboxId{id}, {{Pixels(x), Pixels(y)}, {Pixels(size), Pixels(size)}}, {mask}, behavior};
}

TEST(HitTestingTest, TheWalkGoesFromTheTopmostDownAsTheBehavioursSay) {
  struct Case {
    const char* name;
    std::vector<Hitbox> hitboxes;  // in registration order
    Point<Pixels> at;
    std::vector<uint64_t> ids;
    size_t hover_count;
  };
  const std::vector<Case> cases = {
      {"two overlapping", {box(1, 0, 0, 10), box(2, 5, 5, 10)}, {Pixels(6), Pixels(6)}, {2, 1}, 2},
      {"one that blocks hover above two",
       {box(1, 0, 0, 10), box(2, 0, 0, 10), box(3, 0, 0, 10, kHitboxBlocksHover)},
       {Pixels(1), Pixels(1)},
       {3, 2, 1},
       1},
      {"one that blocks hover in the middle",
       {box(1, 0, 0, 10), box(2, 0, 0, 10, kHitboxBlocksHover), box(3, 0, 0, 10)},
       {Pixels(1), Pixels(1)},
       {3, 2, 1},
       2},
      {"one that blocks all", {box(1, 0, 0, 10), box(2, 0, 0, 10, kHitboxBlocksAll), box(3, 0, 0, 10)},
       {Pixels(1), Pixels(1)}, {3, 2}, 2},
      {"on the left and top edges", {box(1, 10, 10, 10)}, {Pixels(10), Pixels(10)}, {1}, 1},
      {"on the right edge", {box(1, 10, 10, 10)}, {Pixels(20), Pixels(15)}, {}, 0},
      {"on the bottom edge", {box(1, 10, 10, 10)}, {Pixels(15), Pixels(20)}, {}, 0},
      {"outside its content mask", {box(1, 0, 0, 10, kHitboxNormal, {{0, 0}, {5, 5}})}, {Pixels(6), Pixels(6)}, {}, 0},
      {"inside its content mask", {box(1, 0, 0, 10, kHitboxNormal, {{0, 0}, {5, 5}})}, {Pixels(4), Pixels(4)}, {1}, 1},
      {"a blocking box its mask hides blocks nothing",
       {box(1, 0, 0, 10), box(2, 0, 0, 10, kHitboxBlocksAll, {{0, 0}, {2, 2}})},
       {Pixels(6), Pixels(6)},
       {1},
       1},
  };
  for (const Case& c : cases) {
    HitTest hit;
    hit_test(c.hitboxes, c.at, hit);
    std::vector<uint64_t> ids;
    for (HitboxId id : hit.ids) ids.push_back(id.value);
    EXPECT_EQ(ids, c.ids) << c.name;
    EXPECT_EQ(hit.hover_count, c.hover_count) << c.name;
  }
}

TEST(HitTestingTest, MoreThanEightHitsAreAllKept) {
  std::vector<Hitbox> hitboxes;
  for (uint64_t id = 0; id < 12; ++id) hitboxes.push_back(box(id, 0, 0, 10));
  HitTest hit;
  hit_test(hitboxes, {Pixels(1), Pixels(1)}, hit);
  ASSERT_EQ(hit.ids.size(), 12u);
  EXPECT_EQ(hit.ids[0].value, 11u);
  EXPECT_EQ(hit.ids[11].value, 0u);
  EXPECT_TRUE(hit.hovers(HitboxId{0}));
}

TEST(HitTestingTest, AnAccessibilityActionActsWhereItsHitboxIsHovered) {
  const Bounds<Pixels> node{{Pixels(0), Pixels(0)}, {Pixels(60), Pixels(60)}};
  const Size<Pixels> viewport{Pixels(100), Pixels(100)};
  struct Case {
    const char* name;
    std::vector<Hitbox> hitboxes;  // in registration order
    Bounds<Pixels> node;
    std::optional<Point<Pixels>> point;
  };
  auto at = [](float x, float y) { return std::optional(Point{Pixels(x), Pixels(y)}); };
  const std::vector<Case> cases = {
      {"a free hitbox: its centre", {box(1, 0, 0, 60)}, node, at(30, 30)},
      {"a plain hitbox above does not hide it", {box(1, 0, 0, 60), box(2, 20, 20, 20)}, node, at(30, 30)},
      {"the centre blocked: the first free point around it, centre row first",
       {box(1, 0, 0, 60), box(2, 20, 20, 20, kHitboxBlocksAll)}, node, at(10, 30)},
      {"the centre row blocked: the top row next",
       {box(1, 0, 0, 60), box(2, 0, 20, 60, kHitboxBlocksAll)}, node, at(30, 10)},
      {"all of it blocked", {box(1, 0, 0, 60), box(2, 0, 0, 70, kHitboxBlocksAll)}, node, std::nullopt},
      {"hit but not hovered under a hover blocker",
       {box(1, 0, 0, 60), box(2, 0, 0, 70, kHitboxBlocksHover)}, node, std::nullopt},
      {"of two with its bounds, the topmost", {box(1, 0, 0, 60), box(2, 0, 0, 60, kHitboxBlocksAll)}, node,
       at(30, 30)},
      {"cut by its mask to the right half: that half's centre",
       {box(1, 0, 0, 60, kHitboxNormal, {{30, 0}, {100, 100}})}, node, at(45, 30)},
      {"a mask that leaves nothing", {box(1, 0, 0, 60, kHitboxNormal, {{70, 0}, {10, 10}})}, node, std::nullopt},
      {"no hitbox of its bounds: the node's centre", {box(1, 0, 0, 50)}, node, at(30, 30)},
      {"no hitbox, the centre on the viewport's far edge", {},
       {{Pixels(80), Pixels(0)}, {Pixels(40), Pixels(40)}}, std::nullopt},
      {"no hitbox, the centre above the viewport", {},
       {{Pixels(0), Pixels(-50)}, {Pixels(40), Pixels(40)}}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<Point<Pixels>> point = action_point(c.hitboxes, c.node, viewport);
    EXPECT_EQ(point, c.point) << c.name;
  }
}

}  // namespace
}  // namespace brix
