/*
 * Turns one painted list item into the entry its layer keeps. The painted operations are moved
 * from window into layer space and, when some belong in the overlay, split into a chunk and
 * overlay primitives. The prepaint record, if there is one, supplies hitboxes, layout nodes and
 * element state keys. What the item read is joined with the leases of its prepaint and paint into
 * one dependency set built on the list's template.
 */
#include "framework/fast/layers/list_item_entry.h"

#include <memory>
#include <utility>

#include "base/panic.h"
#include "framework/fast/layers/layer_content.h"
#include "framework/fast/layers/layer_overlay.h"
#include "framework/fast/layers/list_merge.h"
#include "framework/scene/bounds_ops.h"
#include "framework/scene/scene.h"

namespace brix {
namespace {

std::unique_ptr<Scene> scene_of(std::vector<SceneOp> operations) {
  auto scene = std::make_unique<Scene>();
  for (SceneOp& op : operations) scene->ops.emplace_back(std::move(op));
  return scene;
}

// The hitboxes the item's prepaint inserted, with the masks its recording widened past the
// viewport, so that they still hit where the item lies after a scroll.
std::vector<Hitbox> recorded_hitboxes(const ListItemRecord& record, std::span<const Hitbox> frame_hitboxes) {
  uint64_t start = record.prepaint.start.hitboxes;
  uint64_t end = record.prepaint.end.hitboxes;
  // Checked before the iterators are formed, because a bad range would be undefined behaviour
  // there. An end equal to the count is allowed: 1 to 3 of three hitboxes gives the last two.
  if (start > end || end > frame_hitboxes.size()) base::fatal("range end index out of range for slice");
  std::vector<Hitbox> hitboxes(frame_hitboxes.begin() + static_cast<ptrdiff_t>(start),
                               frame_hitboxes.begin() + static_cast<ptrdiff_t>(end));
  if (record.hitbox_masks.size() == hitboxes.size()) {
    for (size_t i = 0; i < hitboxes.size(); ++i) hitboxes[i].content_mask.bounds = scene_bounds(record.hitbox_masks[i]);
  }
  return hitboxes;
}

}  // namespace

ListItemEntry build_item_entry(ItemEntryParts parts, const DependencySet& list_template) {
  ListItemEntry entry;
  // Taking the translation off undoes the layer's shift: an operation painted at y 130 while the
  // layer stands at -100 lies at 230 in the layer.
  const Point<float> offset{-parts.translation.x, -parts.translation.y};
  std::unique_ptr<Scene> chunk;
  if (LayerOverlay::splits(parts.operations)) {
    std::vector<SceneOp> local = copy_translated_operations(parts.operations, offset);
    OverlaySplit split = *LayerOverlay::collect(local);
    chunk = scene_of(std::move(split.base));
    entry.overlay_primitives = std::make_shared<const std::vector<Primitive>>(std::move(split.overlay));
    // local is given away only here, after the split was collected from it.
    entry.full_scene = scene_of(std::move(local));
  } else {
    // Most items: each operation goes straight to its place in the chunk, moved on the way.
    chunk = std::make_unique<Scene>();
    for (const SceneOp& op : parts.operations) chunk->ops.emplace_back(translated_operation(op, offset));
    entry.overlay_primitives = std::make_shared<const std::vector<Primitive>>();
  }
  // Computed while chunk still owns the scene, which moves into the PaintState below.
  ContentSignature signature = LayerContent::signature({chunk->ops.begin(), chunk->ops.size()});
  entry.tile_hashes = std::move(signature.tiles);
  entry.paint_chunk = {std::make_shared<PaintState>(std::move(chunk)),
                       signature.has_content ? signature.extent : SceneBounds{}};

  std::vector<LogRange> prepaint_leases;
  if (parts.record) {
    entry.hitboxes = recorded_hitboxes(*parts.record, parts.frame_hitboxes);
    entry.layout_node_ids = std::move(parts.record->layout_nodes);
    entry.element_state_keys = std::move(parts.record->element_states);
    prepaint_leases = std::move(parts.record->lease_ranges);
    entry.prepaint = parts.record->prepaint;
  } else {
    entry.prepaint = {parts.list_end, parts.list_end};
  }
  EntityList entities = parts.painted_reads ? parts.painted_reads : std::make_shared<const std::vector<EntityId>>();
  entry.dependencies =
      list_merge::item_dependencies(list_template, std::move(entities), prepaint_leases, parts.paint.leases);
  entry.views = parts.views ? parts.views : std::make_shared<const std::vector<EntityId>>();
  // The keys are read from the entry because the record's own vector was moved from above.
  entry.uses_element_state =
      list_merge::uses_element_state(entry.prepaint, parts.paint.paint, entry.element_state_keys);
  const Bounds<Pixels>& b = parts.item_bounds;
  // Logical pixels are scaled first, then the translation, already in device pixels, is taken off:
  // 65 * 2 + 100 = 230. The size is only scaled.
  entry.device_rect = {
      {b.origin.x.value * parts.scale - parts.translation.x, b.origin.y.value * parts.scale - parts.translation.y},
      {b.size.width.value * parts.scale, b.size.height.value * parts.scale}};
  entry.hover_reads = std::move(parts.paint.hover_reads);
  entry.recorded_translation = parts.translation;
  entry.paint = parts.paint.paint;
  return entry;
}

}  // namespace brix
