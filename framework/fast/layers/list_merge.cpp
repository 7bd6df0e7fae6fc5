/*
 * Decides what a retained list layer keeps, repaints or forgets around a frame's painted items.
 * The functions hold no state of their own: what lasts lives in the RetainedLayer and the
 * ListItemMap the caller passes in. Change detection compares entries through the
 * unnamed-namespace helpers, and the tile fold and the cost only read their inputs. clear_items,
 * record_frame, flatten and clear_repaint_flag write to the layer. record_frame reads the
 * translations stored in the entries, so the item map must already hold the frame's result when it
 * runs.
 */
#include "framework/fast/layers/list_merge.h"

#include <algorithm>
#include <cmath>

#include "framework/fast/layers/id_filters.h"
#include "framework/fast/layers/layer_content.h"
#include "framework/scene/scene.h"

namespace brix::list_merge {
namespace {

// Odd, so multiplying by it modulo 2^64 loses nothing: two different sums stay different.
constexpr uint64_t kTileFoldFactor = 0xF1357AEA2E62A9C5ull;
// A flattened layer is not promoted again for this many frames.
constexpr uint64_t kFlattenHoldFrames = 60;

// The item's complete operations: the full scene kept when an overlay was split off, else
// its chunk's.
std::span<const SceneOp> item_operations(const ListItemEntry& entry) {
  // The returned span borrows the scene's operations, so it is valid only while the entry keeps
  // that scene alive and unchanged.
  const Scene* scene = entry.full_scene          ? entry.full_scene.get()
                       : entry.paint_chunk.state ? entry.paint_chunk.state->scene.get()
                                                 : nullptr;
  if (!scene) return {};
  return {scene->ops.begin(), scene->ops.size()};
}

size_t chunk_operation_count(const ListItemEntry& entry) {
  return entry.paint_chunk.state && entry.paint_chunk.state->scene ? entry.paint_chunk.state->scene->ops.size() : 0;
}

bool same_item(const ListItemEntry& a, const ListItemEntry& b) {
  // Float equality: a NaN size never matches.
  if (!(a.device_rect.size.width == b.device_rect.size.width) ||
      !(a.device_rect.size.height == b.device_rect.size.height)) {
    return false;
  }
  // The cheap count comparison spares hashing both scenes when the counts already differ.
  if (chunk_operation_count(a) != chunk_operation_count(b)) return false;
  // Each hash takes its own entry's origin, so an item that only moved still compares equal.
  return item_content_hash(item_operations(a), a.device_rect.origin) ==
         item_content_hash(item_operations(b), b.device_rect.origin);
}

}  // namespace

// Takes the ranges by value because it sorts them. The cursor marks how far coverage reaches: with
// {2, 4} and {6, 8} over 0 to 10 it steps 0, 4, 8 and leaves the gaps {0, 2}, {4, 6} and {8, 10}.
std::vector<LogRange> uncovered_ranges(std::vector<LogRange> covered, uint64_t from, uint64_t to) {
  std::stable_sort(covered.begin(), covered.end(),
                   [](const LogRange& a, const LogRange& b) { return a.start < b.start; });
  std::vector<LogRange> gaps;
  uint64_t cursor = from;
  for (const LogRange& range : covered) {
    if (range.start > cursor) gaps.push_back({cursor, std::min(to, range.start)});
    // The maximum keeps a range nested in an earlier one from pulling the cursor back and
    // reopening covered ground.
    cursor = std::max(cursor, range.end);
  }
  if (to > cursor) gaps.push_back({cursor, to});
  return gaps;
}

void retain_keys(ListItemMap& items, const KeySet& keys) {
  std::erase_if(items, [&](const auto& item) { return !keys.contains(item.first); });
}

bool visible_items_changed(std::span<const uint64_t> visible, const ListItemMap& now, const ListItemMap& previous) {
  // With no earlier entries there is nothing to compare, so one visible item is enough to count as
  // a change.
  if (previous.empty()) return !visible.empty();
  for (uint64_t key : visible) {
    auto before = previous.find(key);
    auto after = now.find(key);
    if (before == previous.end() || after == now.end()) return true;
    if (!same_item(after->second, before->second)) return true;
  }
  return false;
}

DependencySet without_entity(const DependencySet& set, std::optional<EntityId> view) {
  // Nothing to remove: the result shares the entity vector of the input instead of building
  // another.
  if (!view || !set.entities || std::find(set.entities->begin(), set.entities->end(), *view) == set.entities->end()) {
    return set;
  }
  DependencySet copy = set;
  copy.entities = std::make_shared<const std::vector<EntityId>>(brix::without_entity(*set.entities, *view));
  return copy;
}

// The list's update record is copied whole, then the item's own windows are appended, prepaint
// before paint. Empty windows are skipped: {12, 14}, {15, 15} and paint {16, 17} add only {12, 14}
// and {16, 17}.
DependencySet item_dependencies(const DependencySet& list_template, EntityList entities,
                                std::span<const LogRange> prepaint_leases, LogRange paint_leases) {
  DependencySet set = DependencySet::empty();
  set.entities = std::move(entities);
  set.global_generation = list_template.global_generation;
  set.entity_generation = list_template.entity_generation;
  set.updates = list_template.updates;
  for (const LogRange& range : prepaint_leases) {
    if (range.start < range.end) set.updates.excluded.emplace_back(range.start, range.end);
  }
  if (paint_leases.start < paint_leases.end) set.updates.excluded.emplace_back(paint_leases.start, paint_leases.end);
  return set;
}

bool uses_element_state(const PrepaintRange& prepaint, const PaintRange& paint, std::span<const ElementStateKey> keys) {
  bool touched_now = prepaint.start.accessed_element_states != prepaint.end.accessed_element_states ||
                     paint.start.accessed_element_states != paint.end.accessed_element_states;
  return touched_now || !keys.empty();
}

TileHashes fold_tile_hashes(const SceneBounds& clip, const ListItemMap& items) {
  // Tiles are seeded with 0 over the box around the clip and the entries, so a tile without
  // content is still present in the result.
  SceneBounds reach = clip;
  for (const auto& item : items) reach = union_bounds(reach, item.second.device_rect);
  TileHashes tiles;
  if (reach.size.width > 0 && reach.size.height > 0) {
    TileRange range = tile_range(reach);
    for (int64_t x = range.first_column; x <= range.last_column; ++x) {
      for (int64_t y = range.first_row; y <= range.last_row; ++y) {
        tiles.emplace(TileCoord{static_cast<int32_t>(x), static_cast<int32_t>(y)}, 0);
      }
    }
  }
  for (const auto& item : items) {
    for (const TileKey& key : item.second.tile_hashes) {
      uint64_t& value = tiles[TileCoord{key.column, key.row}];
      // Adding before multiplying makes the result depend on order: hashes 5 then 11 give ((5 * k)
      // + 11) * k, not what 11 then 5 give.
      value = (value + key.content_hash) * kTileFoldFactor;
    }
  }
  return tiles;
}

float repaint_cost(uint64_t painted_operations, uint64_t visible_operations, float painted_height,
                   float viewport_height, float visible_height, bool keep) {
  float operations =
      static_cast<float>(painted_operations) / static_cast<float>(std::max<uint64_t>(1, visible_operations));
  // fmax passes over a NaN operand, as the cost is meant to.
  float heights = painted_height / std::fmax(1.0f, std::fmax(viewport_height, visible_height));
  float cost = std::fmax(operations, heights);
  return keep ? cost : 2 * cost;
}

void clear_items(RetainedLayer& layer, uint64_t frame, KeyRange visible) {
  layer.items.clear();
  layer.added_since_rebuild = 0;
  layer.previous_translation.reset();
  layer.visible_record = ListVisibleRecord{frame, visible.start, visible.end};
}

void record_frame(RetainedLayer& layer, const ListLayerState& state, uint64_t frame, float scale) {
  Point<float> delta{0, 0};
  // The first entry whose recorded translation differs sets the delta for the whole layer;
  // dividing by the scale turns device pixels into logical ones. If none differs, the delta stays
  // zero.
  for (const auto& [key, entry] : layer.items) {
    Point<float> recorded = entry.recorded_translation;
    bool x_differs = !(recorded.x == state.translation.x);
    if (x_differs || recorded.y != state.translation.y) {
      delta = {(state.translation.x - recorded.x) / scale, (state.translation.y - recorded.y) / scale};
      break;
    }
  }
  layer.last_painted_frame = frame;
  layer.replay_viewport = state.viewport;
  layer.translation_since_paint = delta;
  layer.previous_translation = state.translation;
  layer.visible_record = ListVisibleRecord{frame, state.visible_range.start, state.visible_range.end};
  for (uint64_t key : state.refresh_sets.rebuild_next_frame) {
    // Looks the key up instead of indexing, which would insert a blank entry for an item the layer
    // does not hold.
    if (auto entry = layer.items.find(key); entry != layer.items.end()) entry->second.rebuild = true;
  }
}

void flatten(RetainedLayer& layer, uint64_t frame) {
  layer.recorded_paint.reset();
  layer.pending_paint = std::monostate{};
  // At frame 100 the hold runs to frame 160.
  layer.policy.hold_until = frame + kFlattenHoldFrames;
}

void clear_repaint_flag(RetainedLayer& layer, uint64_t frame) {
  // Clears bit 0 alone, and only if the decision belongs to this frame; an older decision keeps
  // its bits.
  if (layer.policy.last_decision_frame == frame) layer.policy.repaint_bits &= static_cast<uint16_t>(~1u);
}

}  // namespace brix::list_merge
