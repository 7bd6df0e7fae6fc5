#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "framework/fast/layers/layer_store.h"
#include "framework/fast/layers/list_layer_state.h"
#include "framework/scene/op_list.h"

namespace brix {

// What a list's paint left for the merge: the items it painted into its capture scene.
struct ListPaintCapture {
  std::span<const SceneOp> operations;
  std::vector<ListItemPaint> item_paints;
  Rgba backdrop;  // the opaque colour found behind the layer
  PaintIndex paint_start;
};

// What the window knew of the frame when the list's paint ended.
struct ListMergeFrame {
  std::unordered_map<uint64_t, EntityList> painted_reads;  // per item key
  std::unordered_map<uint64_t, std::shared_ptr<const std::vector<EntityId>>> item_views;
  std::shared_ptr<const std::vector<EntityId>> list_views;  // of the list's own prepaint
  std::span<const Hitbox> frame_hitboxes;
  SceneBounds clip;         // the content mask in layer-local device pixels
  DependencySet paint_set;  // what the list's own paint read
  PaintIndex paint_end;
  uint64_t frame = 0;
  float scale = 1;
};

struct ListMergeOutcome {
  float cost = 0;                  // for the paint policy's work history
  bool visible_unchanged = false;  // a rebuild that changed nothing visible
};

// Merges the items painted this frame into the layer's item map (rebuilt, or updated when the
// state keeps its entries) and records the layer's paint from the entries.
ListMergeOutcome merge_painted_items(RetainedLayer& layer, ListLayerState& state, const ListPaintCapture& capture,
                                     const ListMergeFrame& frame);

}  // namespace brix
