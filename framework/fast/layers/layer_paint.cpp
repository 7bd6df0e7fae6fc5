/*
 * Paints a scrolling element in one of three ways, following the decision its prepaint left on the
 * retained layer. A reused layer replays its recorded outputs and is emitted at the new offset. A
 * layer to record paints its children into a separate scene, which is normalised, hashed into
 * tiles, stored on the layer and then shown. Without an opaque backdrop the children paint into
 * the window's scene and the recording is dropped. The window's current layer slot holds the
 * record while children paint, so it has to be filled before and emptied after them.
 */
#include "framework/fast/layers/layer_paint.h"

#include <cmath>

#include "base/panic.h"
#include "framework/elements/div/offset_cell_registry.h"
#include "framework/elements/element.h"
#include "framework/fast/dependencies.h"
#include "framework/fast/layers/layer_backdrop.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/fast/layers/layer_repaint.h"
#include "framework/fast/layers/tile_content_hash.h"
#include "framework/layout/layout_engine.h"
#include "framework/scene/scene.h"
#include "framework/window/window.h"

namespace brix {
namespace {

void paint_children(Window& window, App& app, std::span<AnyElement> children) {
  for (AnyElement& child : children) child.paint(window, app);
}

// The move is added after scaling, so it is in device pixels: a y of 10 at scale 2 with a move of
// -5 gives 15, and a height of 20 gives 40.
SceneBounds device_bounds(const Bounds<Pixels>& bounds, float scale, Point<float> move) {
  SceneBounds b = scene_bounds(bounds);
  return {{b.origin.x * scale + move.x, b.origin.y * scale + move.y}, {b.size.width * scale, b.size.height * scale}};
}

// What the children's paint left beside the layer's scene.
struct PaintedChildren {
  PaintRange positions;
  DependencySet dependencies;
  HoverReads hover_reads;
};

// Paints the children into the record's scene, clipped to the recorded region rather than
// to what is visible, with the record in the window's slot and their reads in a scope.
PaintedChildren paint_into_record(Window& window, App& app, LayerPaintRecord& record, std::span<AnyElement> children) {
  WindowLayers& layers = *window.retained().layers;
  RetainedWindowState& retained = window.retained();
  PaintedChildren out;
  window.paint_state().content_mask_stack.push_back({scene_bounds(record.content_bounds)});
  // From here the children's operations go to the record's scene, until the second swap puts the
  // window's own scene back.
  std::swap(window.next_frame().scene, *record.scene);
  // Taken after the swap, so the scene position counts operations in the record's scene; the end
  // position is taken before swapping back for the same reason.
  out.positions.start = window.paint_index();
  // Reads still pending belong to what was painted earlier. Draining them first keeps them out of
  // the slice that starts at this size.
  retained.drain_pending_hover_reads();
  const size_t hover_start = retained.hover_reads.size();
  ReadPositions scope = dependency_scope::open(app);
  layers.set_current(std::move(record));
  paint_children(window, app, children);
  // The record was moved into the slot, so it must be taken back before the caller can use it; an
  // empty slot means something inside consumed it, and painting cannot go on.
  std::optional<LayerPaintRecord> taken = layers.take_current();
  if (!taken) base::fatal("the layer being painted");
  record = std::move(*taken);
  out.dependencies = dependency_scope::close(app, scope).first;
  retained.drain_pending_hover_reads();
  if (retained.hover_reads.size() < hover_start) base::fatal("hover reads shrank while a layer painted");
  out.hover_reads = std::make_shared<const std::vector<HoverRead>>(retained.hover_reads.begin() + hover_start,
                                                                   retained.hover_reads.end());
  out.positions.end = window.paint_index();
  std::swap(window.next_frame().scene, *record.scene);
  if (!window.paint_state().content_mask_stack.empty()) window.paint_state().content_mask_stack.pop_back();
  return out;
}

// Paints the children into the layer's own scene and keeps the result in the layer's tiles
// over `backdrop`, then shows it.
void repaint(Window& window, App& app, LayerPaintRecord record, Rgba backdrop, std::span<AnyElement> children) {
  WindowLayers& layers = *window.retained().layers;
  const uint64_t frame = layers.frame;
  const float scale = window.scale_factor();
  PaintedChildren painted = paint_into_record(window, app, record, children);

  // The negated offset takes window positions back to the layer's space, so the same content
  // hashes alike wherever it was scrolled to.
  const Point<float> d{-record.offset.x, -record.offset.y};
  NormalisedLayerScene content =
      normalise_layer_scene({record.scene->ops.begin(), record.scene->ops.end()}, record.offset);
  std::span<const SceneOp> ops{content.scene->ops.begin(), content.scene->ops.end()};
  const float cost = layer_repaint_cost(ops, device_bounds(record.viewport_bounds, scale, d));
  note_layer_work(layers, record.element_id, cost);

  TileHashes hashes = build_tile_hashes(ops, device_bounds(record.content_bounds, scale, d));
  // Looked up while the frame's dispatch tree still holds the nodes that this prepaint made.
  std::shared_ptr<const std::vector<EntityId>> views = views_in(window, record.prepaint_positions);
  RetainedLayer& layer = layers.map.ensure(record.element_id, layers.ids, frame);
  ++layer.paint_count;
  // Points into the recording that is replaced below, so the dirty tiles must be worked out before
  // that assignment.
  const RecordedLayerPaint* before = layer.recorded_paint ? &*layer.recorded_paint : nullptr;
  std::vector<TileCoord> dirty = repaint_dirty_tiles(before ? &before->tile_hashes : nullptr,
                                                     before ? before->backdrop : Rgba{}, hashes, backdrop);

  RecordedLayerPaint recorded;
  recorded.dirty_tiles = std::move(dirty);
  recorded.paint_state = RetainedLayer::new_paint_state(std::move(content.scene));
  recorded.tile_hashes = std::move(hashes);
  recorded.hover_reads = std::move(painted.hover_reads);
  // Reads made during prepaint and during paint both count, since a change to either makes the
  // recording stale.
  recorded.dependencies = DependencySet::merge(record.dependencies, painted.dependencies);
  recorded.view_ids = std::move(views);
  recorded.overlay_primitives = std::move(content.overlay);
  recorded.element_table = std::move(record.element_table);
  recorded.paint_generation = layer.paint_count;
  recorded.content_bounds = record.content_bounds;
  recorded.viewport_bounds = record.viewport_bounds;
  recorded.extra_offset = record.extra_offset;
  recorded.paint_offset = record.offset;
  recorded.prepaint_positions = record.prepaint_positions;
  recorded.paint_positions = painted.positions;
  recorded.backdrop = backdrop;
  recorded.accessibility = std::move(record.accessibility);
  recorded.has_path = content.has_path;
  // Replaces the old recording as a whole; the backdrop and hashes stored here are what the next
  // repaint compares against.
  layer.recorded_paint = std::move(recorded);
  const uint64_t dirty_count = layer.recorded_paint->dirty_tiles.size();

  // What later replays need: the hitboxes the prepaint registered, with their masks in the
  // layer's space, and where the content stood.
  const std::vector<Hitbox>& hitboxes = window.next_frame().hitboxes;
  const uint64_t first = record.prepaint_positions.start.hitboxes, last = record.prepaint_positions.end.hitboxes;
  // The range is checked before copying, because iterators outside the frame's hitboxes would be
  // undefined behaviour.
  if (first > last || last > hitboxes.size()) base::fatal("a layer's recorded hitboxes lie outside the frame");
  layer.hitbox_copies.assign(hitboxes.begin() + static_cast<ptrdiff_t>(first),
                             hitboxes.begin() + static_cast<ptrdiff_t>(last));
  // Masks are matched to hitboxes by position, so they are applied just when the counts agree;
  // otherwise the copies keep the masks they had in the frame.
  if (layer.hitbox_copies.size() == record.hitbox_masks.size()) {
    for (size_t i = 0; i < layer.hitbox_copies.size(); ++i) {
      layer.hitbox_copies[i].content_mask.bounds = scene_bounds(record.hitbox_masks[i]);
    }
  }
  layer.last_painted_frame = frame;
  // The recording now matches the current position, so movement is counted from zero again.
  layer.translation_since_paint = {0, 0};
  layer.replay_viewport = record.viewport_bounds;
  layer.offset_cell = record.offset_cell;
  // A repaint is where scroll states inside layers come and go.
  offset_cell_registry::sweep();

  std::unique_ptr<LayoutEngine>& engine = window.layout_engine_slot();
  if (!engine) base::fatal("called `Option::unwrap()` on a `None` value");
  ++engine->counters().layers_repainted;
  // Comes after the layer is fully updated, because the content is found through the element id
  // and not passed in.
  LayerPaint::paint_layer_content(window, record.element_id, record.offset.x, record.offset.y, dirty_count);
}

// The children paint straight into the window's scene with the record in the slot, so that
// nothing inside becomes a layer; the layer loses its recording for a while.
void paint_flattened(Window& window, App& app, LayerPaintRecord record, std::span<AnyElement> children) {
  WindowLayers& layers = *window.retained().layers;
  // Copied first, since the record is moved into the slot on the next line and the id is needed
  // afterwards.
  const GlobalElementId element = record.element_id;
  layers.set_current(std::move(record));
  paint_children(window, app, children);
  // The returned record is discarded: nothing was recorded into its scene.
  layers.take_current();
  if (RetainedLayer* layer = layers.map.get(element)) {
    layer->recorded_paint.reset();
    layer->policy.snapshot.reset();
    // With a hold of 60, a layer flattened in frame 100 is held until frame 160.
    layer->policy.hold_until = layers.frame + kFlattenedLayerHold;
  }
}

// A clean layer's listeners, cursor styles, tab stops and the like come again from the
// last frame, where they now lie; its scene is shown from the recording instead.
void replay_paint_outputs(Window& window, const GlobalElementId& element_id, const RecordedLayerPaint& recorded) {
  // The result says where the copied outputs lie in the current frame, which is where the next
  // replay has to read them.
  PaintRange replayed = RetainedLayer::replay_records(window, recorded.paint_positions, true);
  WindowLayers& layers = *window.retained().layers;
  RetainedLayer* layer = layers.map.get(element_id);
  if (layer == nullptr) return;
  if (layer->recorded_paint) {
    PaintRange& positions = layer->recorded_paint->paint_positions;
    // Scene positions refer to the layer's own recorded scene, which did not move, so they are
    // kept while the other positions are replaced.
    replayed.start.scene_ops = positions.start.scene_ops;
    replayed.end.scene_ops = positions.end.scene_ops;
    positions = replayed;
  }
  layer->last_painted_frame = layers.frame;
}

// A device offset of whole pixels, halves away from zero.
float device_offset(Pixels offset, float scale) { return std::round(offset.value * scale); }

}  // namespace

std::shared_ptr<const std::vector<EntityId>> views_in(Window& window, const PrepaintRange& range) {
  auto views = std::make_shared<std::vector<EntityId>>();
  const DispatchTree& tree = window.next_frame().dispatch_tree;
  const size_t end = std::min<size_t>(range.end.dispatch_nodes, tree.size());
  // Both ends are clamped, so a range past the tree yields fewer nodes or none: with 5 nodes, 3 to
  // 9 visits 3 and 4. A view owning several nodes is listed once per node.
  for (size_t node = std::min<size_t>(range.start.dispatch_nodes, end); node < end; ++node) {
    if (tree.node(node).view_id) views->push_back(*tree.node(node).view_id);
  }
  return views;
}

void paint_layer(Window& window, App& app, const std::optional<GlobalElementId>& element_id,
                 std::span<AnyElement> children) {
  WindowLayers& layers = *window.retained().layers;
  RetainedLayer* layer = element_id && !layers.map.empty() ? layers.map.get(*element_id) : nullptr;
  if (layer == nullptr) return paint_children(window, app, children);
  // Taking the decision out leaves nothing pending, so a later paint without a new prepaint
  // decision falls through to painting the children plainly.
  PendingLayerPaint pending = std::exchange(layer->pending_paint, std::monostate{});
  if (auto* reuse = std::get_if<ReuseLayerPaint>(&pending)) {
    if (layer->recorded_paint) replay_paint_outputs(window, *element_id, *layer->recorded_paint);
    const float scale = window.scale_factor();
    // Rounding keeps the layer on whole device pixels: at scale 2, an offset of -10.25 becomes
    // -20.5 and then -21.
    LayerPaint::emit_layer_at_offset(window, *element_id, device_offset(reuse->scroll_offset.x, scale),
                                     device_offset(reuse->scroll_offset.y, scale));
    return;
  }
  auto* record = std::get_if<LayerPaintRecord>(&pending);
  if (record == nullptr) return paint_children(window, app, children);
  std::optional<Rgba> backdrop = find_layer_backdrop(window);
  // The choice is made before a child paints, because the children go either into the window's
  // scene or into the record's, not both.
  if (!backdrop) return paint_flattened(window, app, std::move(*record), children);
  repaint(window, app, std::move(*record), *backdrop, children);
}

}  // namespace brix
