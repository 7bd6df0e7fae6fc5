#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "base/unique_function.h"
#include "framework/fast/layers/layer_store.h"
#include "framework/fast/layers/list_layer_state.h"
#include "framework/fast/layers/list_planning.h"

// A list layer's plan for one frame, after the list laid its items out: whether the kept
// entries still stand for their items and at which translation, which items are prepared
// beyond the visible ones, and which are painted afresh.
namespace brix::list_frame_plan {

// What the plan asks of the list about its items.
struct ItemSizes {
  // The item's height, logical pixels: the list's, else its entry's, else measured now.
  base::UniqueFunction<float(uint64_t)> height;
  // Whether the item was rendered already in this frame.
  base::UniqueFunction<bool(uint64_t)> rendered;
  // The item's height when the list holds it as measured, else none.
  list_planning::ItemHeight measured;
};

struct WalkInput {
  const ListItemMap& items;
  ListAnchor anchor;
  uint64_t item_count = 0;
  bool keep = false;
  std::optional<Point<float>> previous_translation;
  Bounds<Pixels> viewport;
  Bounds<Pixels> bounds;  // the list's
  bool has_recorded_paint = false;
  float scale = 1;
};

// Where the walks over the items left the plan.
struct Walk {
  bool keep = false;
  Point<float> translation;  // whole device pixels, (0, 0) unless kept
  KeyRange retained_keys;
  list_planning::PlannedPositions planned;
  KeyRange prepared;
  KeyRange visible;
};

// The walks: the visible items first, then past them within the budgets.
Walk walk_items(const WalkInput& input, ItemSizes& sizes);

struct PaintInput {
  const ListItemMap& items;
  const Walk& walk;
  const KeySet& reusable;
  const KeySet& rebuild_next_frame;
  std::span<const uint64_t> laid_out;
  uint64_t added_since_rebuild = 0;
  float anchor_x = 0;
  float content_width = 0;
  Bounds<Pixels> viewport;
  float scale = 1;
};

struct PaintPlan {
  bool keep = false;
  Point<float> translation;
  KeyRange prepared;
  KeyRange retained;
  std::vector<uint64_t> kept_keys;
  std::vector<KeyRange> to_paint;
  std::map<uint64_t, Bounds<Pixels>> item_bounds;
  Bounds<Pixels> region;
};

// Which entries are kept and which items are painted afresh.
PaintPlan plan_paint(const PaintInput& input);

}  // namespace brix::list_frame_plan
