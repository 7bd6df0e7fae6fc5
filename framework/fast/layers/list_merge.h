#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/app/entity_id.h"
#include "framework/app/read_cells.h"
#include "framework/fast/dependencies.h"
#include "framework/fast/layers/layer_store.h"
#include "framework/fast/layers/layer_tile_grid.h"
#include "framework/fast/layers/list_layer_state.h"

// The steps that merge a list frame's painted items into its layer's item map, and the
// layer's bookkeeping around them.
namespace brix::list_merge {

// The parts of [from, to) that no covered range holds, ascending.
std::vector<LogRange> uncovered_ranges(std::vector<LogRange> covered, uint64_t from, uint64_t to);

// Drops every entry whose key is not in the set.
void retain_keys(ListItemMap& items, const KeySet& keys);

// Whether the visible items look different from before: one appeared or went, or changed its
// size, its operation count or its content. Where an item lies does not count.
bool visible_items_changed(std::span<const uint64_t> visible, const ListItemMap& now, const ListItemMap& previous);

// The set without the view's own entity: a list repainting inside its view must not make the
// view depend on itself.
DependencySet without_entity(const DependencySet& set, std::optional<EntityId> view);

// An item's dependencies: its entities, with the list's change counters, and the windows of
// updates the item's own prepaint and paint made.
DependencySet item_dependencies(const DependencySet& list_template, EntityList entities,
                                std::span<const LogRange> prepaint_leases, LogRange paint_leases);

// Whether an item touched element state in this frame, or keeps keys of earlier frames.
bool uses_element_state(const PrepaintRange& prepaint, const PaintRange& paint, std::span<const ElementStateKey> keys);

// Every tile the clip or an entry reaches, each folded over the entries' tile hashes in key
// order, so that a tile's value changes exactly when what lies on it does.
TileHashes fold_tile_hashes(const SceneBounds& clip, const ListItemMap& items);

// What painting the frame cost against reusing it: the larger of the operation ratio and
// the height ratio, doubled for a rebuild.
float repaint_cost(uint64_t painted_operations, uint64_t visible_operations, float painted_height,
                   float viewport_height, float visible_height, bool keep);

// The item map emptied: what the layer held no longer counts.
void clear_items(RetainedLayer& layer, uint64_t frame, KeyRange visible);

// The frame's bookkeeping after a merge or a kept frame: what moved since the entries were
// painted, the viewport, the visible range, and the entries to rebuild next frame.
void record_frame(RetainedLayer& layer, const ListLayerState& state, uint64_t frame, float scale);

// The layer stops being a layer for a while: its recordings go.
void flatten(RetainedLayer& layer, uint64_t frame);

// This frame did not repaint after all, when the layer's decision was taken in it.
void clear_repaint_flag(RetainedLayer& layer, uint64_t frame);

}  // namespace brix::list_merge
