#include "framework/fast/layers/list_stale_items.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace brix {
namespace {

using list_stale_items::HoverFreezeState;
using list_stale_items::HoverProbe;
using list_stale_items::StaleSets;

Hitbox list_hitbox(uint64_t id, float x, float y, float w, float h, uint8_t behavior = kHitboxNormal) {
  return {HitboxId{id}, {{Pixels(x), Pixels(y)}, {Pixels(w), Pixels(h)}}, {{{-1e6f, -1e6f}, {2e6f, 2e6f}}}, behavior};
}

// An item of 20 logical pixels at scale 1, with one hitbox over it, answering `hovered` for
// that hitbox when `reads_hover`.
ListItemEntry stale_item(uint64_t key, bool reads_hover = false, bool hovered = false, bool element_state = false) {
  ListItemEntry entry;
  float y = 20.0f * static_cast<float>(key);
  entry.device_rect = {{0, y}, {100, 20}};
  entry.hitboxes = {list_hitbox(100 + key, 0, y, 100, 20)};
  if (reads_hover) entry.hover_reads = std::make_shared<const std::vector<HoverRead>>(1, HoverRead{100 + key, hovered});
  entry.uses_element_state = element_state;
  return entry;
}

RetainedLayer stale_list_layer(ListItemMap items, std::optional<ListVisibleRecord> visible = std::nullopt) {
  RetainedLayer layer(1, 0);
  layer.items = std::move(items);
  layer.visible_record = visible;
  layer.recorded_paint.emplace();
  layer.recorded_paint->prepaint_positions.start.hitboxes = 1;
  layer.recorded_paint->prepaint_positions.end.hitboxes = 2;
  return layer;
}

// The pointer at (50, y); last frame's hitboxes: the window below the list, the list's own,
// and `above` over it.
struct StaleProbe {
  std::vector<Hitbox> previous;
  HoverProbe probe;
  StaleProbe(float y, std::vector<Hitbox> above = {}) {
    previous = {list_hitbox(1, 0, 0, 1000, 1000), list_hitbox(2, 0, 0, 100, 200)};
    previous.insert(previous.end(), above.begin(), above.end());
    probe.pointer.position = {Pixels(50), Pixels(y)};
    probe.previous_hitboxes = previous;
  }
};

TEST(ListStaleItemsTest, ItemsThatLeftTheViewAreRebuiltWhenNothingCanKeepThem) {
  // Visible at the last frame: 0..4; now 2..6. Item 0 has an entry without element state,
  // item 1 one with it; item 3 (still visible) has none.
  RetainedLayer layer = stale_list_layer(
      {{0, stale_item(0)}, {1, stale_item(1, false, false, true)}, {2, stale_item(2)}}, ListVisibleRecord{7, 0, 4});
  StaleProbe p(500);
  StaleSets kept = list_stale_items::stale_items(layer, true, {0, 0}, {2, 6}, {}, p.probe);
  EXPECT_EQ(kept.rebuild_next_frame, (KeySet{1}));
  EXPECT_EQ(kept.refresh, (KeySet{}));
  EXPECT_EQ(kept.reusable, (KeySet{0, 1, 2}));
  // An empty map rebuilds every key that left.
  RetainedLayer empty = stale_list_layer({}, ListVisibleRecord{7, 0, 4});
  EXPECT_EQ(list_stale_items::stale_items(empty, true, {0, 0}, {2, 6}, {}, p.probe).rebuild_next_frame, (KeySet{0, 1}));
  // Without a record nothing left.
  RetainedLayer unrecorded = stale_list_layer({{1, stale_item(1, false, false, true)}});
  EXPECT_EQ(list_stale_items::stale_items(unrecorded, true, {0, 0}, {2, 6}, {}, p.probe).rebuild_next_frame,
            (KeySet{}));
}

TEST(ListStaleItemsTest, WithoutKeepNothingIsRefreshed) {
  ListItemMap items{{0, stale_item(0, true, true)}, {1, stale_item(1)}};
  items[1].stale = true;
  items[0].rebuild = true;
  RetainedLayer layer = stale_list_layer(std::move(items), ListVisibleRecord{3, 0, 4});
  StaleProbe p(10);
  StaleSets sets = list_stale_items::stale_items(layer, false, {0, 0}, {1, 4}, {1}, p.probe);
  EXPECT_EQ(sets.refresh, (KeySet{}));
  EXPECT_EQ(sets.reusable, sets.rebuild_next_frame);
}

TEST(ListStaleItemsTest, RefreshTakesFlaggedHoveredAndStaleItems) {
  ListItemMap items{{0, stale_item(0)},
                    {1, stale_item(1)},
                    {2, stale_item(2)},
                    {3, stale_item(3)},
                    {4, stale_item(4, false, false, true)}};
  items[1].stale = true;
  items[2].rebuild = true;
  RetainedLayer layer = stale_list_layer(std::move(items), ListVisibleRecord{3, 0, 5});
  StaleProbe p(500);
  // Visible now 0..4: item 4 left holding state. The dependency test found 3 and 4 stale.
  StaleSets sets = list_stale_items::stale_items(layer, true, {0, 0}, {0, 4}, {3, 4}, p.probe);
  EXPECT_EQ(sets.rebuild_next_frame, (KeySet{4}));
  EXPECT_EQ(sets.refresh, (KeySet{1, 2, 3})) << "a stale item that left the view is only rebuilt";
  EXPECT_EQ(sets.reusable, (KeySet{0, 4}));
}

TEST(ListStaleItemsTest, AnItemWhoseHoverAnswerChangedIsRefreshed) {
  // Item 1 recorded "not hovered", item 2 "hovered"; the pointer now rests on item 1.
  RetainedLayer layer = stale_list_layer(
      {{1, stale_item(1, true, false)}, {2, stale_item(2, true, true)}, {3, stale_item(3, true, false)}});
  StaleProbe on_one(30);
  EXPECT_EQ(list_stale_items::stale_items(layer, true, {0, 0}, {0, 10}, {}, on_one.probe).refresh, (KeySet{1, 2}));
  // Scrolled 20 device pixels up since they were painted: item 2 lies under the pointer.
  EXPECT_EQ(list_stale_items::stale_items(layer, true, {0, -20}, {0, 10}, {}, on_one.probe).refresh, (KeySet{}));
  // Out of view it waits.
  EXPECT_EQ(list_stale_items::stale_items(layer, true, {0, 0}, {2, 10}, {}, on_one.probe).refresh, (KeySet{2}));
  // Without a recorded paint every item counts as changed.
  layer.recorded_paint.reset();
  EXPECT_EQ(list_stale_items::stale_items(layer, true, {0, 0}, {0, 10}, {}, on_one.probe).refresh, (KeySet{1, 2, 3}));
}

TEST(ListStaleItemsTest, AHitboxThatBlocksAboveTheListHidesItsItems) {
  RetainedLayer layer = stale_list_layer({{1, stale_item(1, true, true)}});
  StaleProbe under_menu(30, {list_hitbox(9, 0, 0, 100, 100, kHitboxBlocksAll)});
  EXPECT_EQ(list_stale_items::stale_items(layer, true, {0, 0}, {0, 10}, {}, under_menu.probe).refresh, (KeySet{1}));
  // One that blocks only hover leaves the item hit but not hovered.
  StaleProbe under_tooltip(30, {list_hitbox(9, 0, 0, 100, 100, kHitboxBlocksHover)});
  HitTest hit = list_stale_items::retained_hit_test(layer, under_tooltip.probe, {0, 0});
  EXPECT_TRUE(hit.contains(HitboxId{101}));
  EXPECT_FALSE(hit.hovers(HitboxId{101}));
  StaleProbe clear(30);
  EXPECT_EQ(list_stale_items::stale_items(layer, true, {0, 0}, {0, 10}, {}, clear.probe).refresh, (KeySet{}));
}

TEST(ListStaleItemsTest, AHoverFreezeSkipsTheHitTestWhileThePointerRests) {
  const Point<Pixels> rest{Pixels(50), Pixels(30)};
  const Point<Pixels> moved{Pixels(51), Pixels(30)};
  struct Case {
    std::optional<uint64_t> started;
    uint8_t mode;
    Point<Pixels> pointer;
    uint64_t now;
    bool runs;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 0, rest, 0, true},
      {1'000, 0, rest, 1'000 + 99'999'999, false},
      {1'000, 0, rest, 1'000 + 100'000'000, true},
      {1'000, 2, rest, 1'000 + 500'000'000, false},
      {1'000, 2, moved, 1'000 + 5, true},
      {1'000, 1, rest, 10, false},  // the clock went backwards
  };
  for (const Case& c : cases) {
    HoverFreezeState freeze{c.started, c.mode, rest};
    EXPECT_EQ(list_stale_items::pointer_test_runs(freeze, c.pointer, c.now), c.runs) << c.now;
  }
  // During the freeze nothing is hovered: an item that recorded a hover counts as changed.
  RetainedLayer layer = stale_list_layer({{1, stale_item(1, true, true)}, {2, stale_item(2, true, false)}});
  StaleProbe p(30);
  p.probe.freeze = {1'000, 0, rest};
  p.probe.now_ns = 2'000;
  EXPECT_EQ(list_stale_items::stale_items(layer, true, {0, 0}, {0, 10}, {}, p.probe).refresh, (KeySet{1}));
}

TEST(ListStaleItemsTest, ACapturedPointerHoversOnlyItsHitbox) {
  ListItemEntry entry = stale_item(1, true, false);
  HitTest nothing;
  EXPECT_TRUE(list_stale_items::item_hover_changed({{}, HitboxId{101}, false}, nothing, entry));
  EXPECT_FALSE(list_stale_items::item_hover_changed({{}, HitboxId{7}, false}, nothing, entry));
  ListItemEntry hovered = stale_item(1, true, true);
  HitTest over;
  over.ids.push_back(HitboxId{101});
  over.hover_count = 1;
  EXPECT_FALSE(list_stale_items::item_hover_changed({}, over, hovered));
  EXPECT_TRUE(list_stale_items::item_hover_changed({{}, std::nullopt, true}, over, hovered)) << "hover suppressed";
  EXPECT_FALSE(list_stale_items::item_hover_changed({}, over, stale_item(1))) << "no recorded answers";
}

}  // namespace
}  // namespace brix
