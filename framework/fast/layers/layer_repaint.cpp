/*
 * Turns the operations a layer's children painted into a scene in the layer's own coordinates, and
 * works out what repainting it costs and which tiles must be produced again. Normalising files the
 * shifted operations into a finished scene first, because the overlay is collected from that
 * scene's operations. When something is split off, the rest is filed a second time.
 */
#include "framework/fast/layers/layer_repaint.h"

#include <algorithm>

#include "framework/fast/layers/layer_content.h"
#include "framework/fast/layers/layer_overlay.h"
#include "framework/fast/layers/layer_primitive.h"
#include "framework/fast/layers/tile_content_hash.h"
#include "framework/scene/rounded_clip_scene.h"
#include "framework/scene/scene.h"

namespace brix {

NormalisedLayerScene::NormalisedLayerScene() = default;
// Defaulted here and not in the header, which only declares Scene: unique_ptr needs the whole type
// to delete it.
NormalisedLayerScene::~NormalisedLayerScene() = default;
NormalisedLayerScene::NormalisedLayerScene(NormalisedLayerScene&&) noexcept = default;
NormalisedLayerScene& NormalisedLayerScene::operator=(NormalisedLayerScene&&) noexcept = default;

std::unique_ptr<Scene> finished_scene_of(std::span<const SceneOp> operations) {
  auto scene = std::make_unique<Scene>();
  for (const SceneOp& op : operations) {
    if (const Primitive* primitive = as_primitive(op)) {
      scene->offer_and_insert(*primitive);
    } else if (const auto* push = std::get_if<PushLayer>(&op)) {
      scene->push_layer(push->bounds);
    } else if (const auto* clip = std::get_if<RoundedClipOp>(&op)) {
      // What is no primitive, PushLayer or RoundedClipOp falls through to pop_layer, so a new kind
      // of SceneOp needs a branch of its own above.
      scene->push_rounded_clip(*clip);
    } else {
      scene->pop_layer();
    }
  }
  RoundedClipScene::build(*scene);
  return scene;
}

NormalisedLayerScene normalise_layer_scene(std::span<const SceneOp> painted, Point<float> device_offset) {
  NormalisedLayerScene out;
  out.scene = finished_scene_of(copy_translated_operations(painted, {-device_offset.x, -device_offset.y}));
  std::optional<OverlaySplit> split = LayerOverlay::collect({out.scene->ops.begin(), out.scene->ops.end()});
  if (split) {
    // The first scene still holds the overlay's primitives; keeping it would draw them in the
    // tiles and again over them.
    out.scene = finished_scene_of(split->base);
    out.overlay = std::make_shared<const std::vector<Primitive>>(std::move(split->overlay));
  } else {
    out.overlay = std::make_shared<const std::vector<Primitive>>();
  }
  // Asked after the split, so paths that went to the overlay do not count.
  out.has_path = std::any_of(out.scene->ops.begin(), out.scene->ops.end(), [](const SceneOp& op) {
    const Primitive* primitive = as_primitive(op);
    return primitive && std::holds_alternative<Path>(*primitive);
  });
  return out;
}

float layer_repaint_cost(std::span<const SceneOp> operations, const SceneBounds& visible) {
  if (operations.empty()) return 0;
  size_t total = 0, shown = 0;
  for (const SceneOp& op : operations) {
    const Primitive* primitive = as_primitive(op);
    if (primitive == nullptr) continue;
    ++total;
    if (intersects(primitive_paint_bounds(*primitive), visible)) ++shown;
  }
  // With four primitives painted and one visible this is 2 * 4 / 1 = 8; with none visible the
  // divisor stays 1.
  return 2.0f * static_cast<float>(total) / static_cast<float>(std::max<size_t>(shown, 1));
}

bool backdrop_changed(Rgba before, Rgba now) {
  // Written as a negated equality because a NaN equals nothing, itself included.
  return !(before.r == now.r && before.g == now.g && before.b == now.b && before.a == now.a);
}

std::vector<TileCoord> repaint_dirty_tiles(const TileHashes* before, Rgba before_backdrop, const TileHashes& now,
                                           Rgba backdrop) {
  // The null test comes first, so both the backdrop comparison and the dereference below happen
  // only for a layer recorded before.
  if (before == nullptr || backdrop_changed(before_backdrop, backdrop)) return all_tiles(now);
  return changed_tiles(*before, now);
}

}  // namespace brix
