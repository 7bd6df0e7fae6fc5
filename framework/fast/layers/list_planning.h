#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/unique_function.h"
#include "framework/fast/layers/layer_store.h"
#include "framework/fast/layers/list_layer_state.h"

// How a list layer plans a frame: which items its kept entries still stand for, how far past
// the viewport items are prepared, and which items are painted afresh. Pure over the layer's
// entries and the list's item sizes, so that every rule is tested on its own.
namespace brix::list_planning {

// The item's height as the list knows it (logical pixels), or none while it is unknown.
using ItemHeight = base::UniqueFunction<std::optional<float>(uint64_t)>;

// Where an item is planned: its top and height, logical pixels.
struct PlannedItem {
  float top = 0;
  float height = 0;
};
using PlannedPositions = std::map<uint64_t, PlannedItem>;

// The way the content moved since the last frame.
enum class ScrollDirection : uint8_t {
  Down = 0,  // the translation grew: earlier items come into view
  Up = 1,    // the translation shrank: later items come into view
  Still = 2,
};

// The height the extension walks may prepare past the visible items, forward and backward.
struct ExtensionBudgets {
  float forward = 0;
  float backward = 0;
};

// The item's measured height when the list holds one, else its kept entry's device height
// over the scale, else none.
std::optional<float> item_height(std::optional<float> measured, const ListItemMap& items, uint64_t index, float scale);

// The first entry, by index, whose item was measured again at a height more than 0.01
// device pixels off the entry's.
std::optional<uint64_t> find_height_change(const ListItemMap& items, ItemHeight& measured_height, float scale);

// Whether kept entries fit the anchor at a whole-device-pixel translation: answers that
// translation (halves rounded away from zero), or none when the entries must be rebuilt.
std::optional<Point<float>> kept_translation(const ListItemMap& items, const ListAnchor& anchor, uint64_t item_count,
                                             ItemHeight& measured_height, float scale);

ScrollDirection scroll_direction(std::optional<Point<float>> previous, Point<float> now);

// Kept entries share three quarters of a viewport less what just came into view, three to
// one toward where the content moved; rebuilt ones get the overscan on both sides.
ExtensionBudgets extension_budgets(bool keep, ScrollDirection direction, float viewport_height, float new_height,
                                   float overscan);

// Whether every entry of `set` within `range` still lies where the plan puts its item.
bool positions_match(const ListItemMap& items, const KeySet& set, KeyRange range, const PlannedPositions& planned,
                     float translation_y, float scale);

// The range grown to cover the keys, unless too many of them lie outside it.
KeyRange widen_range(const KeySet& set, KeyRange range);

// The maximal runs of [range) not in the set, ascending.
std::vector<KeyRange> missing_ranges(KeyRange range, const KeySet& set);

// The bounds of every item of the ranges, from their planned positions; an item without one
// is a broken contract.
std::map<uint64_t, Bounds<Pixels>> collect_item_bounds(std::span<const KeyRange> ranges, float x, float width,
                                                       const PlannedPositions& planned);

// `offset` moved from item `from` to item `to` by the heights between (subtracted going
// backward); none at the first unknown height.
std::optional<float> height_between(uint64_t from, uint64_t to, float offset, ItemHeight& height);

}  // namespace brix::list_planning
