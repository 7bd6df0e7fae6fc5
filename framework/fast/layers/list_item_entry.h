#pragma once

#include <optional>
#include <span>
#include <vector>

#include "framework/fast/layers/layer_store.h"
#include "framework/fast/layers/list_layer_state.h"
#include "framework/scene/op_list.h"

namespace brix {

// What a freshly painted list item becomes in its layer: its operations in layer-local device
// pixels (the overlay split off), the tiles they touch, its recorded prepaint outputs and
// what it read.
struct ItemEntryParts {
  std::span<const SceneOp> operations;  // as painted, in window device pixels
  Bounds<Pixels> item_bounds;           // logical pixels
  ListItemPaint paint;
  std::optional<ListItemRecord> record;  // the item's last prepaint record of this frame
  std::span<const Hitbox> frame_hitboxes;
  EntityList painted_reads;  // what the item's paint read; null when it read nothing
  std::shared_ptr<const std::vector<EntityId>> views;
  PrepaintIndex list_end;  // the prepaint range of an item without a record, twice
  Point<float> translation;
  float scale = 1;
};

ListItemEntry build_item_entry(ItemEntryParts parts, const DependencySet& list_template);

}  // namespace brix
