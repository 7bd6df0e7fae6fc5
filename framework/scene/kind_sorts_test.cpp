/*
 * Checks what the kind sorts and the native view dedupe leave behind, against hand-written results
 * or a standard library sort of the same records. Most records carry their input position as the x
 * of their bounds, so a stable sort shows as ascending x among equal keys. A scratch remembers the
 * moves of each kind's last sort: tests that run several frames on one scratch reach the paths
 * that repeat those moves, while a new scratch forces the order to be worked out. The spare vector
 * is checked too, since a sort that moves records by gathering leaves the old ones there.
 */
#include "framework/scene/kind_sorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using namespace brix::testing;

// Surfaces tagged by their x, to see which records moved where.
std::vector<Surface> surfaces(const std::vector<uint32_t>& orders) {
  std::vector<Surface> out;
  float x = 0;
  for (uint32_t order : orders) out.push_back(surface(rect(x++, 0, 1, 1), order));
  return out;
}

// After a sort these are the positions the records were gathered from: orders {3, 1, 2} give {1,
// 2, 0}.
std::vector<float> xs(const std::vector<Surface>& records) {
  std::vector<float> out;
  for (const Surface& s : records) out.push_back(s.bounds.origin.x);
  return out;
}

TEST(KindSortTest, SortsByOrderStablyInEveryWay) {
  struct Case {
    std::vector<uint32_t> orders;
    std::vector<float> expected_xs;
    bool moved;
  };
  // A highest order of at most four times the record count selects counting: {3, 1, 2} has 3 <=
  // 12, while {1000, 1} has 1000 > 8 and sorts keys that hold the order above the position.
  std::vector<Case> cases = {
      {{1, 2, 2, 3}, {0, 1, 2, 3}, false},          // already in order: left alone
      {{3, 1, 2}, {1, 2, 0}, true},                 // dense: counting sort
      {{1000, 1}, {1, 0}, true},                    // sparse: key sort
      {{2, 1, 2, 1, 2}, {1, 3, 0, 2, 4}, true},     // equal orders keep their order (counting)
      {{900, 5, 900, 5}, {1, 3, 0, 2}, true},       // and with keys
  };
  for (const Case& c : cases) {
    std::vector<Surface> records = surfaces(c.orders);
    std::vector<Surface> spare;
    // Must be new for each case: positions kept from an earlier case of the same size could be
    // repeated instead of taking the path the case is meant for.
    SortScratch scratch;
    sort_kind_by_order(records, scratch, spare);
    EXPECT_EQ(xs(records), c.expected_xs);
    // A move builds the sorted records in the spare and swaps, so the spare ends with the n old
    // records; an ordered input returns before touching it.
    EXPECT_EQ(spare.size(), c.moved ? records.size() : 0u);
  }
}

TEST(KindSortTest, LargeSparseVectorsUseTheGeneralSort) {
  std::vector<Surface> records;
  // Seven orders from 4000 to 10000 repeat through the vector. The highest is above 4 * 100, which
  // rules out counting, and 100 keys are too many for the insertion sort, so std::sort runs.
  for (uint32_t i = 0; i < 100; ++i) records.push_back(surface(rect(static_cast<float>(i), 0, 1, 1), 10000 - i % 7 * 1000));
  std::vector<Surface> spare;
  SortScratch scratch;
  sort_kind_by_order(records, scratch, spare);
  for (size_t i = 1; i < records.size(); ++i) {
    ASSERT_LE(records[i - 1].order, records[i].order);
    if (records[i - 1].order == records[i].order) {
      // std::sort is not stable by itself; equal orders keep their places only because the
      // position fills the low half of each key.
      EXPECT_LT(records[i - 1].bounds.origin.x, records[i].bounds.origin.x);
    }
  }
}

TEST(KindSortTest, SpritesGroupByTextureThenTile) {
  std::vector<MonochromeSprite> sprites = {glyph(rect(0, 0, 1, 1), 2, 5), glyph(rect(1, 0, 1, 1), 1, 9),
                                           glyph(rect(2, 0, 1, 1), 2, 1), glyph(rect(3, 0, 1, 1), 1, 3)};
  for (auto& s : sprites) s.order = 4;
  std::vector<MonochromeSprite> spare;
  SortScratch scratch;
  sort_sprites_by_order(sprites, scratch, spare);
  std::vector<std::pair<uint32_t, uint32_t>> keys;
  for (const auto& s : sprites) keys.emplace_back(s.tile.texture_id.index, s.tile.tile_id);
  EXPECT_EQ(keys, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 3}, {1, 9}, {2, 1}, {2, 5}}));
  // Already in key order: not moved.
  std::vector<MonochromeSprite> spare_again;
  // The scratch now holds four positions, as many as there are sprites, so the ascending test runs
  // first and returns before the last moves are tried. Trying them would shuffle sorted sprites
  // only to reject the result.
  sort_sprites_by_order(sprites, scratch, spare_again);
  EXPECT_TRUE(spare_again.empty());
}

TEST(KindSortTest, LongSpriteVectorsSortLikeTheirKeys) {
  std::mt19937 rng(9);
  std::vector<PolychromeSprite> sprites;
  for (int i = 0; i < 500; ++i) {
    // 0x10000 differs from 0 only in its third byte, so a sort that dropped a higher byte would
    // mix the two.
    PolychromeSprite sprite = image(rect(static_cast<float>(i), 0, 1, 1), rng() % 3 == 0 ? 0x10000 : rng() % 4);
    // Orders spread up to 69999 make far more key combinations than the 2000 that 500 sprites
    // allow for counting, which leaves the radix sort. Those above 65535 need a third byte, while
    // the top byte is zero in every order and its pass is skipped.
    sprite.order = static_cast<uint32_t>(rng() % (i % 2 ? 300 : 70000));
    sprite.tile.tile_id = static_cast<uint32_t>(rng() % 1000);
    sprites.push_back(sprite);
  }
  auto key = [](const PolychromeSprite& s) {
    return std::tuple(s.order, s.tile.texture_id.index, s.tile.tile_id, s.bounds.origin.x);
  };
  std::vector<PolychromeSprite> expected = sprites;
  // The x makes every key unique, so an unstable sort still has just one possible result.
  std::sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
  std::vector<PolychromeSprite> spare;
  SortScratch scratch;
  sort_sprites_by_order(sprites, scratch, spare);
  ASSERT_EQ(sprites.size(), expected.size());
  for (size_t i = 0; i < sprites.size(); ++i) EXPECT_EQ(key(sprites[i]), key(expected[i])) << i;
}

// Successive sorts on one scratch, as a scene's frames run them: each must give the plain
// sort's result, whether the last sort's positions fit the new records or not.
TEST(KindSortTest, EachFrameSortsLikeAFreshSortWhateverTheFrameBeforeIt) {
  struct Case {
    const char* name;
    std::vector<std::vector<uint32_t>> frames;  // the orders of each frame's records
  };
  auto orders_of = [](size_t n, uint32_t (*order_at)(uint32_t)) {
    std::vector<uint32_t> orders(n);
    for (uint32_t i = 0; i < n; ++i) orders[i] = order_at(i);
    return orders;
  };
  // From its second repeat, a frame moves its records along the cycles of the last sort's moves.
  const std::vector<uint32_t> one_cycle = orders_of(40, [](uint32_t i) { return (i + 1) % 40; });
  // Orders 1, 0, 3, 2 and so on give twenty cycles of two slots.
  const std::vector<uint32_t> pairs_swapped = orders_of(40, [](uint32_t i) { return i ^ 1; });
  // In each ten, slots 3 and 8 trade places and the other eight form cycles of one slot, which
  // must write their own record back.
  const std::vector<uint32_t> some_in_place =
      orders_of(40, [](uint32_t i) { return i % 10 == 3 ? i + 5 : i % 10 == 8 ? i - 5 : i; });
  // Two orders taking turns; changing one record makes the last sort's moves leave the
  // records out of order, far from the start or at once, and they must be put back first.
  const std::vector<uint32_t> alternating = orders_of(40, [](uint32_t i) { return i % 2 ? 1u : 5u; });
  // The old moves put position 39, now order 6, at slot 19 and position 0 with order 5 after it,
  // so the check fails halfway, at slot 20.
  std::vector<uint32_t> last_one_later = alternating;
  last_one_later.back() = 6;
  // Position 1, now order 9, comes first under the old moves and position 3 with order 1 next, so
  // the very first comparison fails.
  std::vector<uint32_t> second_one_later = alternating;
  second_one_later[1] = 9;
  // In the last case the cycles listed for {1, 3, 2, 0} must be dropped once {1, 0, 2, 3} is
  // sorted. Kept, they would move {1, 2, 2, 0} to positions 3, 0, 2, 1, while the check, pairing
  // those records with the newer positions 1, 0, 2, 3, would see ascending keys and accept two
  // equal orders swapped.
  std::vector<Case> cases = {
      {"the same frame again", {{3, 1, 2, 1}, {3, 1, 2, 1}, {3, 1, 2, 1}}},
      {"the same size, other orders", {{3, 1, 2, 1}, {1, 3, 1, 2}}},
      {"ascending keys but equal ones out of place", {{3, 2, 1}, {2, 1, 1}}},
      {"a sorted frame between", {{2, 1}, {1, 2}, {2, 1}}},
      {"sizes change", {{3, 1, 2}, {3, 1, 2, 0}, {3, 1, 2}}},
      {"sparse orders", {{9000, 5, 700}, {9000, 5, 700}, {5, 9000, 700}}},
      {"one cycle through every record", {one_cycle, one_cycle, one_cycle, one_cycle}},
      {"many short cycles", {pairs_swapped, pairs_swapped, pairs_swapped}},
      {"records in place among moved ones", {some_in_place, some_in_place, some_in_place}},
      {"out of order far along the moved records",
       {alternating, alternating, alternating, last_one_later, last_one_later, last_one_later}},
      {"out of order at the first moved record", {alternating, alternating, alternating, second_one_later}},
      {"other moves between repeats",
       {one_cycle, one_cycle, one_cycle, pairs_swapped, pairs_swapped, pairs_swapped, one_cycle}},
      // The first frame's moves would put the last one's keys in order, but not its equal ones.
      {"the moves of the sort before last",
       {{1, 3, 2, 0}, {1, 3, 2, 0}, {1, 3, 2, 0}, {1, 0, 2, 3}, {1, 0, 2, 3}, {1, 2, 2, 0}}},
  };
  auto by_order = [](const auto& a, const auto& b) { return a.order < b.order; };
  for (const Case& c : cases) {
    SortScratch scratch;
    std::vector<Surface> spare;
    std::vector<MonochromeSprite> sprite_spare;
    for (const std::vector<uint32_t>& orders : c.frames) {
      // Built unsorted again for each frame; passing on the sorted records would end in the
      // ordered scan and forget the last sort.
      std::vector<Surface> records = surfaces(orders);
      std::vector<Surface> expected = records;
      std::stable_sort(expected.begin(), expected.end(), by_order);
      sort_kind_by_order(records, scratch, spare);
      EXPECT_EQ(xs(records), xs(expected)) << c.name;

      // Sprites: two textures whose key order runs against the orders' positions.
      std::vector<MonochromeSprite> sprites;
      for (size_t i = 0; i < orders.size(); ++i) {
        // Half the order, then its remainder as texture, compares as the order itself does, so
        // sprites must end arranged like the surfaces: 3 becomes order 1, texture 1, tile 7. Equal
        // orders also share a tile, which leaves ties to the position.
        sprites.push_back(glyph(rect(static_cast<float>(i), 0, 1, 1), orders[i] % 2, 7 - orders[i] % 3));
        sprites.back().order = orders[i] / 2;
      }
      auto key = [](const MonochromeSprite& s) {
        return std::tuple(s.order, s.tile.texture_id.index, s.tile.tile_id, s.bounds.origin.x);
      };
      std::vector<MonochromeSprite> expected_sprites = sprites;
      std::sort(expected_sprites.begin(), expected_sprites.end(),
                [&](const auto& a, const auto& b) { return key(a) < key(b); });
      sort_sprites_by_order(sprites, scratch, sprite_spare);
      ASSERT_EQ(sprites.size(), expected_sprites.size());
      for (size_t i = 0; i < sprites.size(); ++i) EXPECT_EQ(key(sprites[i]), key(expected_sprites[i])) << c.name;
    }
  }
}

TEST(KindSortTest, LongVectorsSortLikeAFreshSortFrameAfterFrame) {
  std::mt19937 rng(4);
  SortScratch scratch;
  std::vector<Surface> spare;
  std::vector<uint32_t> orders(300);
  for (uint32_t& order : orders) order = static_cast<uint32_t>(rng() % 40);
  for (int frame = 0; frame < 12; ++frame) {
    // Most frames repeat the last one; some change a few orders, some many.
    size_t changes = frame % 4 == 1 ? 3 : frame % 4 == 3 ? 150 : 0;
    // Changes build up, as the orders outlive the frame. An even frame after the first repeats its
    // predecessor's orders and so marks the sort as repeated; the changed frame after it then
    // tries the old moves in place, for trivially copyable records, and must undo them if the
    // order fails.
    for (size_t i = 0; i < changes; ++i) orders[rng() % orders.size()] = static_cast<uint32_t>(rng() % 40);
    std::vector<Surface> records = surfaces(orders);
    std::vector<Surface> expected = records;
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    sort_kind_by_order(records, scratch, spare);
    EXPECT_EQ(xs(records), xs(expected)) << frame;
  }
}

TEST(KindSortTest, SortedPathsShareGeometryWithTheSpareUntilItsNextSort) {
  Rc<PreparedPath> geometry = make_rc<PreparedPath>();
  std::vector<Path> paths = {path(rect(0, 0, 1, 1), geometry), path(rect(0, 0, 1, 1), geometry)};
  paths[0].order = 2;
  paths[1].order = 1;
  std::vector<Path> spare;
  SortScratch scratch;
  sort_kind_by_order(paths, scratch, spare);
  // One reference is held here, two by the sorted paths and two by the old copies in the spare.
  EXPECT_EQ(geometry.use_count(), 5u);
  paths[0].order = 3;
  // Orders {3, 2} fit the last sort's moves, so this call repeats them by gathering: clearing the
  // spare drops the count to 3 and the copies bring it back to 5.
  sort_kind_by_order(paths, scratch, spare);
  EXPECT_EQ(geometry.use_count(), 5u);  // the spare's old copies went, the new ones came
}

TEST(DedupeNativeViewsTest, KeepsTheFirstPlacementOfEachView) {
  auto run = [](std::vector<NativeView> painted) {
    Scene scene;
    // Inserting through the scene matters: the dedupe takes each view's first instance from the
    // scene's ops, and once a view repeats it erases views it finds no op for.
    for (const NativeView& v : painted) scene.insert_primitive(v);
    dedupe_native_views(scene);
    std::vector<uint64_t> instances;
    // View and instance in one number, readable while instances stay below 10: view 1, instance 2
    // is 12.
    for (const NativeView& v : scene.native_views) instances.push_back(v.view * 10 + v.instance);
    return instances;
  };
  EXPECT_EQ(run({native_view(rect(0, 0, 5, 5), 1, 1), native_view(rect(0, 0, 5, 5), 1, 2)}),
            (std::vector<uint64_t>{11}));
  // The same instance placed twice stays twice; just placements with an instance other than the
  // first are dropped.
  EXPECT_EQ(run({native_view(rect(0, 0, 5, 5), 1, 1), native_view(rect(9, 0, 5, 5), 1, 1)}),
            (std::vector<uint64_t>{11, 11}));
  EXPECT_EQ(run({native_view(rect(0, 0, 5, 5), 1, 1), native_view(rect(0, 0, 5, 5), 2, 2)}),
            (std::vector<uint64_t>{11, 22}));
}

}  // namespace
}  // namespace brix
