/*
 * Takes in what a window paints: each primitive is clipped to its visible bounds, given a draw
 * order by the bounds tree, recorded in the operation list and filed in the vector of its kind. An
 * open layer puts off ordering and filing until it is filed, and an active capture holds quads
 * back until finish_capture. Once a rounded clip is opened, split_pending() stops the filing of
 * every kind but native views, so the operation list alone carries the rest to the finish step.
 * clear() starts the next frame and salvages the clip content nobody else holds.
 */
#include "framework/scene/scene.h"

#include "base/panic.h"
#include "framework/scene/pending_primitives.h"

namespace brix {

Scene::Scene() = default;
Scene::Scene(Scene&&) noexcept = default;
Scene& Scene::operator=(Scene&&) noexcept = default;
Scene::~Scene() = default;

void Scene::clear() {
  ops.clear();
  layer_stack.clear();
  pending_layers.clear();
  for_each_kind_vector([](auto& kind) { kind.clear(); });
  animated_sprites.clear();
  rounded_clips.clear();
  open_rounded_clips.clear();
  native_view_placements.reset();
  rounded_clip_scene_built = false;
  // This must run before layer_tiles is cleared, which would release the lists it salvages.
  for (LayerTileRecord& record : layer_tiles) recycle_clip_content(record);
  layer_tiles.clear();
  bounds_tree.clear();
}

void Scene::recycle_clip_content(LayerTileRecord& record) {
  // Retained layers have a tile size and geometry records have no content to reuse, so both are
  // passed over.
  bool clip_content = record.tile_size == 0 && record.id >= kClipContentRecordBase && record.id != kClipGeometryRecord;
  // A use count above one means something may still draw this content, so it must not be cleared.
  if (!clip_content || !record.paint_states || record.paint_states.use_count() != 1 ||
      record.paint_states->size() != 1) {
    return;
  }
  const PaintStateEntry& entry = record.paint_states->front();
  if (!entry.state || entry.state.use_count() != 1 || !entry.state->scene || entry.bounds) return;
  Scene& sub = *entry.state->scene;
  sub.clear();
  // Clearing the sub-scene has just collected its own nested clips. Moving them up keeps the pool
  // flat: a clip holding one other clip yields two entries here.
  for (RecycledClipContent& nested : sub.recycled_sub_scenes) recycled_sub_scenes.push_back(std::move(nested));
  sub.recycled_sub_scenes.clear();
  // Moving the handle leaves the list and its scene where they are, so the pointer to the
  // sub-scene stays valid.
  recycled_sub_scenes.push_back({std::move(record.paint_states), &sub});
}

template <class T>
bool Scene::insert_record(const T& record) {
  SceneBounds visible;
  // Sprites with a transformation are clipped where they end up on screen, not where their
  // untransformed bounds lie.
  if constexpr (std::is_same_v<T, MonochromeSprite> || std::is_same_v<T, SubpixelSprite>) {
    visible = clip_to(record.transformation.apply_to_bounds(record.bounds), record.content_mask.bounds);
  } else if constexpr (std::is_same_v<T, Path>) {
    visible = clip_to(record.bounds, record.paint.content_mask.bounds);
  } else {
    visible = clip_to(record.bounds, record.content_mask.bounds);
  }
  // An invisible record leaves no trace: no operation, no order and no growth of the layer's
  // bounds.
  if (!has_area(visible)) return false;
  insert_visible_record(record, visible);
  return true;
}

template <class T>
void Scene::insert_visible_record(const T& record, const SceneBounds& visible) {
  if (!layer_stack.empty() && layer_stack.back() < pending_layers.size()) {
    // Inside a layer the order comes when the layer is filed.
    PendingLayer& layer = pending_layers[layer_stack.back()];
    layer.bounds = union_bounds(layer.bounds, visible);
    if constexpr (std::is_same_v<T, NativeView>) layer.has_native_view = true;
    size_t n = ops.size();
    // Consecutive operations share one range: inserts at 4 and 5 give {4, 6}. If another operation
    // takes 6, the next insert at 7 starts {7, 8}.
    if (!layer.op_ranges.empty() && layer.op_ranges.back().end == n) {
      layer.op_ranges.back().end = n + 1;
    } else {
      layer.op_ranges.push_back({n, n + 1});
    }
    // Recorded even when record_ops_outside_layers is off, because the layer's ranges point at
    // these operations.
    ops.emplace_visible(visible, std::in_place_index<0>, std::in_place_type<T>, record);
    return;
  }

  uint32_t order = bounds_tree.insert(visible);
  // While a split is pending the operation is the only copy, so it is recorded whatever the flag
  // says.
  if (!files_kind<T>()) {
    SceneOp& op = ops.emplace_visible(visible, std::in_place_index<0>, std::in_place_type<T>, record);
    std::get<T>(std::get<Primitive>(op)).order = order;
    return;
  }
  // Both copies are made before either gets its order: reading the filed record back right
  // after the narrow order store would wait for every pending store to reach memory.
  std::vector<T>& kind = kind_vector<T>();
  kind.push_back(record);
  if (record_ops_outside_layers) {
    SceneOp& op = ops.emplace_visible(visible, std::in_place_index<0>, std::in_place_type<T>, kind.back());
    std::get<T>(std::get<Primitive>(op)).order = order;
  }
  kind.back().order = order;
}

// Goes straight to insertion, so an active capture does not see primitives that come this way.
bool Scene::insert_primitive(Primitive primitive) {
  return std::visit([this](const auto& record) { return insert_record(record); }, primitive);
}

template <class T>
bool Scene::captured(const T& record) {
  if constexpr (std::is_same_v<T, Quad>) {
    if (capture) {
      capture->push_back(record);
      return true;
    }
  }
  return false;
}

template <class T>
bool Scene::offer_and_insert(const T& record) {
  // False means either that a capture kept the quad or that nothing of it is visible.
  return !captured(record) && insert_record(record);
}

// The template's body is in this file, so other files can link only to the types instantiated
// here; a new record type needs its own line.
template bool Scene::offer_and_insert(const Shadow&);
template bool Scene::offer_and_insert(const Quad&);
template bool Scene::offer_and_insert(const Path&);
template bool Scene::offer_and_insert(const Underline&);
template bool Scene::offer_and_insert(const MonochromeSprite&);
template bool Scene::offer_and_insert(const SubpixelSprite&);
template bool Scene::offer_and_insert(const PolychromeSprite&);
template bool Scene::offer_and_insert(const Surface&);
template bool Scene::offer_and_insert(const NativeView&);

std::optional<Primitive> Scene::offer(Primitive primitive) {
  if (capture) {
    if (const Quad* quad = std::get_if<Quad>(&primitive)) {
      capture->push_back(*quad);
      return std::nullopt;
    }
  }
  return primitive;
}

bool Scene::offer_and_insert(const Primitive& primitive) {
  return std::visit([this](const auto& record) { return offer_and_insert(record); }, primitive);
}

bool Scene::offer_and_insert(const Primitive& primitive, const SceneBounds& visible) {
  // Empty bounds mean the list recorded none, so they are worked out from the record. Otherwise
  // they are used as given, without clipping again.
  if (!has_area(visible)) return offer_and_insert(primitive);
  return std::visit(
      [&](const auto& record) {
        if (captured(record)) return false;
        insert_visible_record(record, visible);
        return true;
      },
      primitive);
}

bool Scene::insert_animated_sprite(MonochromeSprite sprite, AnimatedSprite record) {
  // The index the record will get if the sprite is inserted: with two records present, pad is 2.
  // An invisible sprite adds no record, so the next one takes the same index.
  sprite.pad = static_cast<uint32_t>(animated_sprites.size());
  Hsla color = sprite.color;
  if (!insert_primitive(sprite)) return false;
  record.color = color;
  animated_sprites.push_back(record);
  return true;
}

void Scene::push_primitive(const Primitive& primitive, uint32_t order) {
  std::visit(
      [&](const auto& record) {
        using T = std::decay_t<decltype(record)>;
        // While a split is pending, only a native view gets past this point.
        if (!files_kind<T>()) return;
        auto& kind = kind_vector<T>();
        kind.push_back(record);
        kind.back().order = order;
      },
      primitive);
}

void Scene::push_ordered_primitive(Primitive primitive, uint32_t order) {
  set_order(primitive, order);
  // Must come before the move below, which empties the primitive.
  push_primitive(primitive, order);
  ops.emplace_back(std::move(primitive));
}

void Scene::push_ordered_quad(const Quad& quad, uint32_t order) {
  // The operation is written even when filing is skipped, since a pending split rebuilds the quads
  // from it.
  SceneOp& op = ops.emplace_back(std::in_place_index<0>, std::in_place_type<Quad>, quad);
  std::get<Quad>(std::get<Primitive>(op)).order = order;
  if (!files_kind<Quad>()) return;
  quads.push_back(quad);
  quads.back().order = order;
}

void Scene::start_capture() { capture.emplace(); }

void Scene::finish_capture() {
  if (!capture) return;
  SceneCapture captured = std::move(*capture);
  // The capture has to end before the quads are inserted, or offer_and_insert would collect them
  // again.
  capture.reset();
  // An open layer gives its primitives their order when it is filed, so no shared order is set
  // here.
  if (captured.size() >= 2 && !layer_open()) {
    InlineVector<PendingQuad, 5> run;
    for (const Quad& quad : captured) run.push_back({quad, clip_to(quad.bounds, quad.content_mask.bounds)});
    union_primitive_bounds(*this, run.data(), run.size());
  } else {
    for (const Quad& quad : captured) offer_and_insert(quad);
  }
}

void Scene::push_rounded_clip(const RoundedClipOp& op) {
  size_t n = ops.size();
  if (op.action == RoundedClipAction::Close) {
    if (open_rounded_clips.empty()) base::fatal("balanced rounded clips");
    // The range takes in the close itself: an open at 0, a quad at 1 and a close at 2 give start 0
    // and end 3.
    rounded_clips[open_rounded_clips.back()].end = n + 1;
    open_rounded_clips.pop_back();
  } else {
    std::optional<uint64_t> parent;
    if (!open_rounded_clips.empty()) parent = open_rounded_clips.back();
    // The end equals the start until the matching close fills it in.
    rounded_clips.push_back({parent, n, n, op.clip});
    open_rounded_clips.push_back(rounded_clips.size() - 1);
  }
  ops.emplace_back(op);
  // Any clip operation after a build makes the split due again.
  rounded_clip_scene_built = false;
}

// Compares exactly, with no tolerance; a NaN radius makes a clip unequal even to itself.
bool operator==(const RoundedClip& a, const RoundedClip& b) {
  for (int i = 0; i < 8; ++i) {
    if (!(a.corner_radii[i] == b.corner_radii[i])) return false;
  }
  return a.bounds == b.bounds;
}

}  // namespace brix
