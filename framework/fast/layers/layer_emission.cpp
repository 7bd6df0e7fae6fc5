/*
 * Places a layer's recorded content in a window scene at a device offset. The tiled way turns the
 * clip into layer coordinates, inserts a sprite for each grid tile it touches and hands the
 * renderer one record for the layer. The other ways copy the recorded operations: overlay
 * primitives one by one, and chunks through a shared loop that can skip those the clip misses. The
 * clip is in device pixels throughout, so content is moved before it is cut.
 */
#include "framework/fast/layers/layer_emission.h"

#include <cmath>

#include "framework/fast/layers/layer_tile_grid.h"
#include "framework/scene/scene.h"
#include "framework/scene/scene_replay.h"

namespace brix {
namespace {

// Tile coordinates stand in a sprite's tile id as two unsigned 16-bit halves, biased.
constexpr int64_t kTileIdBias = 2048;

void emit_chunks(Scene& scene, const DeviceContentMasks& clip, Point<float> offset, const PaintStateList& chunks,
                 bool skip_missed) {
  // A layer may have no chunk list at all, which draws nothing.
  if (!chunks) return;
  // The clip is moved into layer coordinates once, instead of moving each chunk's bounds. With an
  // offset of (0, 10), a clip of (0, 0, 200, 200) becomes (0, -10, 200, 200).
  SceneBounds layer_clip = translated(clip.pixels, -offset.x, -offset.y);
  for (const PaintStateEntry& chunk : *chunks) {
    // A chunk without bounds cannot be judged and is emitted.
    if (skip_missed && chunk.bounds && !intersects(*chunk.bounds, layer_clip)) continue;
    emit_layer(scene, clip, chunk.state->scene->ops, offset.x, offset.y);
  }
}

}  // namespace

PolychromeSprite layer_tile_sprite(uint32_t layer_id, TileCoord tile, Point<float> offset,
                                   const SceneBounds& device_clip) {
  PolychromeSprite sprite;
  sprite.tile.texture_id = {layer_id + kLayerTileTextureBase, kLayerTileTextureKind};
  // The bias keeps tiles left of or above the origin positive: (-1, 2) is stored as 2047 in the
  // high half and 2050 in the low half. A coordinate has to lie from -2048 to 63487 to fit its 16
  // bits.
  sprite.tile.tile_id = static_cast<uint32_t>(tile.x + kTileIdBias) << 16 | static_cast<uint32_t>(tile.y + kTileIdBias);
  sprite.tile.bounds = {{0, 0}, {512, 512}};
  sprite.bounds = {
      {static_cast<float>(tile.x) * kLayerTileSize + offset.x, static_cast<float>(tile.y) * kLayerTileSize + offset.y},
      {kLayerTileSize, kLayerTileSize}};
  // The sprite keeps its full tile size and only the mask cuts it, so the texture is not stretched
  // at the clip's edge.
  sprite.content_mask.bounds = device_clip;
  return sprite;
}

void emit_layer_tiles(Scene& scene, const DeviceContentMasks& clip, Point<float> offset, LayerTileRecord tiles) {
  // Written as a negated test so that a NaN size counts as nothing shown, too.
  if (!(clip.pixels.size.width > 0 && clip.pixels.size.height > 0)) return;
  scene.push_layer(clip.pixels);
  // The tiles the clip shows, in the layer's coordinates; the last column and row are the
  // ones before the end.
  const SceneBounds& c = clip.pixels;
  const float x = c.origin.x - offset.x, y = c.origin.y - offset.y;
  // A 100-pixel clip over a layer at y -2000 covers layer rows 2000 to 2100, which gives tile rows
  // 3 and 4.
  TileRange range = tile_range({{x, y}, c.size});
  for (int64_t row = range.first_row; row <= range.last_row; ++row) {
    for (int64_t column = range.first_column; column <= range.last_column; ++column) {
      scene.offer_and_insert(
          layer_tile_sprite(tiles.id, {static_cast<int32_t>(column), static_cast<int32_t>(row)}, offset, clip.pixels));
    }
  }
  scene.pop_layer();
  tiles.tile_size = static_cast<uint32_t>(kLayerTileSize);  // the grid the sprites were placed on
  // Moved from only here, since the loop above still reads the record's id.
  scene.layer_tiles.push_back(std::move(tiles));
}

void emit_overlay_primitives(Scene& scene, const DeviceContentMasks& clip, Point<float> offset,
                             std::span<const Primitive> overlay) {
  for (const Primitive& primitive : overlay) {
    Primitive moved = translate_primitive(primitive, offset.x, offset.y);
    // Cuts after the move, because the clip is in device pixels and the primitive was in the
    // layer's until then.
    clip_content_mask(moved, clip);
    scene.offer_and_insert(moved);
  }
}

void emit_layer_chunks(Scene& scene, const DeviceContentMasks& clip, Point<float> offset,
                       const PaintStateList& chunks) {
  emit_chunks(scene, clip, offset, chunks, false);
}

void emit_visible_layer_chunks(Scene& scene, const DeviceContentMasks& clip, Point<float> offset,
                               const PaintStateList& chunks) {
  emit_chunks(scene, clip, offset, chunks, true);
}

}  // namespace brix
