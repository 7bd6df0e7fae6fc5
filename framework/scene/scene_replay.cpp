#include "framework/scene/scene_replay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/panic.h"
#include "framework/scene/pending_primitives.h"

namespace brix {
namespace {

bool is_layer_tile_sprite(const Primitive& primitive) {
  const PolychromeSprite* sprite = std::get_if<PolychromeSprite>(&primitive);
  return sprite && sprite->tile.texture_id.kind == kLayerTileTextureKind &&
         sprite->tile.texture_id.index >= kLayerTileTextureBase &&
         sprite->tile.texture_id.index <= kLayerTileTextureLast;
}

void check_range(size_t start, size_t end, const Scene& source) {
  if (end < start || end > source.ops.size()) base::fatal("scene range out of bounds");
}

}  // namespace

void patch_operations(Scene& scene, size_t start, size_t end, const Scene& source) {
  if (source.layer_tiles.empty()) return;
  check_range(start, end, source);
  for (size_t i = start; i < end; ++i) {
    const Primitive* primitive = as_primitive(source.ops[i]);
    if (!primitive || !is_layer_tile_sprite(*primitive)) continue;
    uint32_t layer = std::get<PolychromeSprite>(*primitive).tile.texture_id.index - kLayerTileTextureBase;
    auto has = [layer](const LayerTileRecord& record) { return record.id == layer; };
    if (std::any_of(scene.layer_tiles.begin(), scene.layer_tiles.end(), has)) continue;
    auto found = std::find_if(source.layer_tiles.begin(), source.layer_tiles.end(), has);
    if (found != source.layer_tiles.end()) scene.layer_tiles.push_back(*found);
  }
}

base::Result<void> replay_scene_range(Scene& scene, size_t start, size_t end, const Scene& source) {
  if (end < start) return base::Error("scene replay range starts after its end");
  if (start > source.ops.size()) return base::Error("scene replay range starts past the scene");
  if (end > source.ops.size()) return base::Error("scene replay range ends past the scene");

  std::vector<SceneBounds> layers;
  std::vector<RoundedClip> clips;
  for (size_t i = 0; i < start; ++i) {
    const SceneOp& op = source.ops[i];
    if (const PushLayer* push = std::get_if<PushLayer>(&op)) {
      layers.push_back(push->bounds);
    } else if (std::holds_alternative<PopLayer>(op)) {
      if (layers.empty()) return base::Error("source scene closes a layer that is not open");
      layers.pop_back();
    } else if (const RoundedClipOp* clip = std::get_if<RoundedClipOp>(&op)) {
      if (clip->action == RoundedClipAction::Open) {
        clips.push_back(clip->clip);
      } else {
        if (clips.empty()) return base::Error("source scene closes a rounded clip that is not open");
        clips.pop_back();
      }
    }
  }

  patch_operations(scene, start, end, source);
  for (const SceneBounds& bounds : layers) scene.push_layer(bounds);
  for (const RoundedClip& clip : clips) scene.push_rounded_clip({RoundedClipAction::Open, clip});

  for (size_t i = start; i < end; ++i) {
    const SceneOp& op = source.ops[i];
    if (const Primitive* primitive = as_primitive(op)) {
      scene.offer_and_insert(*primitive);
    } else if (const PushLayer* push = std::get_if<PushLayer>(&op)) {
      layers.push_back(push->bounds);
      scene.push_layer(push->bounds);
    } else if (std::holds_alternative<PopLayer>(op)) {
      if (layers.empty()) return base::Error("scene replay range closes a layer that is not open");
      layers.pop_back();
      scene.pop_layer();
    } else {
      const RoundedClipOp& clip = std::get<RoundedClipOp>(op);
      if (clip.action == RoundedClipAction::Close) {
        if (clips.empty()) return base::Error("source scene closes a rounded clip that is not open");
        clips.pop_back();
      } else {
        clips.push_back(clip.clip);
      }
      scene.push_rounded_clip(clip);
    }
  }

  for (size_t i = 0; i < layers.size(); ++i) scene.pop_layer();
  for (const RoundedClip& clip : clips) scene.push_rounded_clip({RoundedClipAction::Close, clip});
  return {};
}

FlatLayerEmission emit_flat_layer(Scene& scene, std::span<const SceneOp> operations) {
  if (operations.size() < 2 || !std::holds_alternative<PushLayer>(operations[0])) return {};
  SceneBounds area{};
  bool any_visible = false;
  InlineVector<size_t, 4> skipped;
  size_t pop = 0;
  for (size_t p = 1; p < operations.size(); ++p) {
    const SceneOp& op = operations[p];
    if (std::holds_alternative<PopLayer>(op)) {
      pop = p;
      break;
    }
    const Primitive* primitive = as_primitive(op);
    if (!primitive || kind_of(*primitive) == PrimitiveKind::NativeView) return {};
    SceneBounds visible = visible_bounds(*primitive);
    if (!has_area(visible)) {
      skipped.push_back(p);
    } else {
      area = any_visible ? union_bounds(area, visible) : visible;
      any_visible = true;
    }
  }
  if (pop == 0) return {};

  scene.ops.emplace_back(PushLayer{std::get<PushLayer>(operations[0]).bounds});
  if (any_visible) {
    uint32_t order = scene.bounds_tree.insert(area);
    size_t next_skipped = 0;
    for (size_t p = 1; p < pop; ++p) {
      if (next_skipped < skipped.size() && skipped[next_skipped] == p) {
        ++next_skipped;
        continue;
      }
      scene.push_ordered_primitive(std::get<Primitive>(operations[p]), order);
    }
  }
  scene.ops.emplace_back(PopLayer{});
  return {true, pop + 1};
}

void reuse_range(Scene& scene, size_t start, size_t end, const Scene& source) {
  patch_operations(scene, start, end, source);
  check_range(start, end, source);
  PendingPrimitives pending;
  for (size_t i = start; i < end; ++i) {
    const SceneOp& op = source.ops[i];
    if (std::holds_alternative<PushLayer>(op) && scene.layer_stack.empty() && source.animated_sprites.empty()) {
      pending.flush(scene);
      FlatLayerEmission emission = emit_flat_layer(scene, std::span<const SceneOp>(source.ops).subspan(i, end - i));
      if (emission.emitted) {
        i += emission.consumed - 1;
        continue;
      }
    }
    const Primitive* primitive = as_primitive(op);
    if (primitive && std::holds_alternative<Quad>(*primitive)) {
      pending.push(scene, std::get<Quad>(*primitive));
      continue;
    }
    pending.flush(scene);
    if (primitive) {
      const MonochromeSprite* sprite = std::get_if<MonochromeSprite>(primitive);
      if (sprite && sprite->pad < source.animated_sprites.size()) {
        scene.insert_animated_sprite(*sprite, source.animated_sprites[sprite->pad]);
      } else {
        scene.offer_and_insert(*primitive);
      }
    } else if (const PushLayer* push = std::get_if<PushLayer>(&op)) {
      scene.push_layer(push->bounds);
    } else if (const RoundedClipOp* clip = std::get_if<RoundedClipOp>(&op)) {
      scene.push_rounded_clip(*clip);
    } else {
      scene.pop_layer();
    }
  }
  pending.flush(scene);
}

void emit_layer(Scene& scene, const DeviceContentMasks& window_mask, std::span<const SceneOp> operations, float dx,
                float dy) {
  PendingPrimitives pending;
  for (const SceneOp& op : operations) {
    if (const Primitive* primitive = as_primitive(op)) {
      std::visit(
          [&](const auto& record) {
            auto moved = record;
            translate_record(moved, dx, dy);
            clip_record_mask(moved, window_mask);
            if constexpr (std::is_same_v<std::decay_t<decltype(record)>, Quad>) {
              pending.push(scene, moved);
            } else {
              pending.flush(scene);
              scene.offer_and_insert(moved);
            }
          },
          *primitive);
      continue;
    }
    pending.flush(scene);
    if (const PushLayer* push = std::get_if<PushLayer>(&op)) {
      scene.push_layer(clip_to(translated(push->bounds, dx, dy), window_mask.pixels));
    } else if (const RoundedClipOp* clip = std::get_if<RoundedClipOp>(&op)) {
      RoundedClipOp moved = *clip;
      if (moved.action == RoundedClipAction::Open) moved.clip.bounds = translated(moved.clip.bounds, dx, dy);
      scene.push_rounded_clip(moved);
    } else {
      scene.pop_layer();
    }
  }
  pending.flush(scene);
}

DeviceContentMasks content_mask_device(const SceneBounds& mask, float scale_factor) {
  float x0 = mask.origin.x * scale_factor, y0 = mask.origin.y * scale_factor;
  float x1 = (mask.origin.x + mask.size.width) * scale_factor;
  float y1 = (mask.origin.y + mask.size.height) * scale_factor;
  // Past 2^22 / 256 a float has no 1/256 steps left to round to.
  auto to_256th = [](float v) {
    float scaled = v * 256.0f;
    return std::fabs(scaled) < 4194304.0f ? round_ties_to_even(scaled) / 256.0f : v;
  };
  DeviceContentMasks masks;
  float px0 = std::floor(x0), py0 = std::floor(y0);
  masks.pixels.origin = {px0, py0};
  if (mask.size.width > 0 && mask.size.height > 0) {
    masks.pixels.size = {total_order_max(std::ceil(x1), px0) - px0, total_order_max(std::ceil(y1), py0) - py0};
  }
  float fx0 = to_256th(x0), fy0 = to_256th(y0);
  masks.path_pixels = {{fx0, fy0}, {to_256th(x1) - fx0, to_256th(y1) - fy0}};
  return masks;
}

}  // namespace brix
