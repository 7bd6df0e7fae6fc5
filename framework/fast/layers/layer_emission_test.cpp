/*
 * Checks the sprites, primitives and chunks that layer emission puts in a scene, and how the tile
 * records travel when scene ranges are copied. Most tests emit into an empty scene at scale 1,
 * where logical and device pixels agree, and read the operations back in order. The range tests
 * start from a scene with four emitted tiles and patch parts of it into others.
 */
#include "framework/fast/layers/layer_emission.h"

#include <gtest/gtest.h>

#include "framework/scene/layer_tile_refs.h"
#include "framework/scene/scene_replay.h"
#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using namespace brix::testing;

TEST(LayerTileSpriteTest, NamesItsLayersTileAndSitsAtTheOffset) {
  // Tile (-1, 2) starts at (-512, 1024) in the layer, and the offset of (10, 20) brings it to
  // (-502, 1044).
  PolychromeSprite sprite = layer_tile_sprite(5, {-1, 2}, {10, 20}, rect(0, 0, 300, 200));
  EXPECT_EQ(sprite.order, 0u);
  // The layer's id is added to the base of the tile textures, so layer 5 ends in 5.
  EXPECT_EQ(sprite.tile.texture_id, (AtlasTextureId{0xF0000005, 1}));
  // Column -1 and row 2, each with the bias of 2048 added, in the high and the low half.
  EXPECT_EQ(sprite.tile.tile_id, (2047u << 16) | 2050u);
  EXPECT_EQ(sprite.tile.padding, 0u);
  EXPECT_EQ(sprite.tile.bounds, (Bounds<int32_t>{{0, 0}, {512, 512}}));
  EXPECT_EQ(sprite.grayscale, 0u);
  EXPECT_EQ(sprite.opacity, 1.0f);
  EXPECT_EQ(sprite.bounds, rect(-502, 1044, 512, 512));
  EXPECT_EQ(sprite.content_mask.bounds, rect(0, 0, 300, 200));
  EXPECT_EQ(sprite.corner_radii.top_left, 0);
  // Reading the reference back undoes both the texture base and the bias, the negative column
  // included.
  EXPECT_EQ(layer_tile_ref(sprite), (LayerTileRef{5, -1, 2}));
}

// Expects tile sprites to be the only primitives: std::get throws on any other kind, which fails
// the test.
std::vector<LayerTileRef> emitted_tiles(const Scene& scene) {
  std::vector<LayerTileRef> tiles;
  for (const SceneOp& op : scene.ops) {
    const Primitive* primitive = as_primitive(op);
    if (!primitive) continue;
    if (auto ref = layer_tile_ref(std::get<PolychromeSprite>(*primitive))) tiles.push_back(*ref);
  }
  return tiles;
}

// Sets no tile size, so the 512 checked later can only come from the emission.
LayerTileRecord tile_record(uint32_t id) {
  LayerTileRecord record;
  record.id = id;
  record.generation = 4;
  record.dirty_tiles = {{0, 0}};
  return record;
}

struct TileEmissionCase {
  std::string name;
  SceneBounds clip;  // logical pixels at scale 1
  Point<float> offset;
  std::vector<LayerTileRef> tiles;
};

TEST(EmitLayerTilesTest, OneSpritePerTileTheClipShowsRowByRow) {
  // With the layer at (50, 50), a clip of 100 by 100 covers -50 to 50 in its coordinates and so
  // touches tiles -1 and 0 both ways. None of these tiles needs recorded content: the record names
  // only (0, 0) as dirty, yet all that the clip touches are emitted.
  const std::vector<TileEmissionCase> cases = {
      {"1000 by 600", rect(0, 0, 1000, 600), {0, 0}, {{7, 0, 0}, {7, 1, 0}, {7, 0, 1}, {7, 1, 1}}},
      {"left of and above the layer", rect(0, 0, 100, 100), {50, 50}, {{7, -1, -1}, {7, 0, -1}, {7, -1, 0}, {7, 0, 0}}},
      {"scrolled far", rect(0, 0, 100, 100), {0, -2000}, {{7, 0, 3}, {7, 0, 4}}},
      {"nothing shown", rect(10, 10, 0, 100), {0, 0}, {}},
  };
  for (const TileEmissionCase& c : cases) {
    Scene scene;
    emit_layer_tiles(scene, content_mask_device(c.clip, 1), c.offset, tile_record(7));
    EXPECT_EQ(emitted_tiles(scene), c.tiles) << c.name;
    if (c.tiles.empty()) {
      // An empty clip may not leave even the layer's opening and closing behind, nor a record.
      EXPECT_TRUE(scene.ops.empty()) << c.name;
      EXPECT_TRUE(scene.layer_tiles.empty()) << c.name;
      continue;
    }
    // Inside one scene layer of the clip, and the renderer is given the layer's record once.
    EXPECT_EQ(std::get<PushLayer>(scene.ops[0]).bounds, c.clip) << c.name;
    // The closing comes last, so every tile sprite stands between the two markers.
    EXPECT_TRUE(std::holds_alternative<PopLayer>(scene.ops.back())) << c.name;
    ASSERT_EQ(scene.layer_tiles.size(), 1u) << c.name;
    EXPECT_EQ(scene.layer_tiles[0].id, 7u);
    EXPECT_EQ(scene.layer_tiles[0].generation, 4);
    EXPECT_EQ(scene.layer_tiles[0].tile_size, 512u);
    EXPECT_EQ(scene.layer_tiles[0].dirty_tiles, (std::vector<TileCoord>{{0, 0}}));
  }
}

TEST(EmitOverlayPrimitivesTest, MovesAndCutsEachAndFilesIt) {
  Scene scene;
  std::vector<Primitive> overlay = {path(rect(0, 0, 10, 10)), quad(rect(5, 5, 10, 10))};
  emit_overlay_primitives(scene, content_mask_device(rect(0, 0, 50, 50), 1), {40, 0}, overlay);
  // No layer is opened around overlay primitives, so two primitives make exactly two operations.
  ASSERT_EQ(scene.ops.size(), 2u);
  EXPECT_EQ(bounds_of(std::get<Primitive>(scene.ops[0])), rect(40, 0, 10, 10));
  // The quad lands at x 45 to 55, past the clip's edge at 50, and its mask takes the clip's bounds
  // while its own box stays whole.
  EXPECT_EQ(content_mask_of(std::get<Primitive>(scene.ops[1])).bounds, rect(0, 0, 50, 50));
  EXPECT_EQ(bounds_of(overlay[1]), rect(5, 5, 10, 10));  // the overlay is left alone
}

TEST(EmitLayerChunksTest, ListChunksTheClipMissesAreSkipped) {
  // Makes a chunk from the box it paints and, separately, the bounds it is judged by, so the two
  // can disagree.
  auto chunk = [](SceneBounds item, std::optional<SceneBounds> cull) {
    Scene scene;
    scene.insert_primitive(quad(item));
    return PaintStateEntry{std::make_shared<PaintState>(std::make_unique<Scene>(std::move(scene))), cull};
  };
  auto chunks = std::make_shared<std::vector<PaintStateEntry>>();
  chunks->push_back(chunk(rect(0, 0, 100, 20), rect(0, 0, 100, 20)));
  // Its bounds say it lies below the clip: skipped by what they say, not by what it paints.
  chunks->push_back(chunk(rect(0, 70, 100, 20), rect(0, 500, 100, 20)));
  chunks->push_back(chunk(rect(0, 40, 100, 20), std::nullopt));  // never skipped
  PaintStateList list = chunks;
  DeviceContentMasks clip = content_mask_device(rect(0, 0, 200, 200), 1);

  Scene visible;
  // At an offset of 10 the second chunk's stated bounds start at y 510, below the clip's end at
  // 200, although its quad would show at y 80.
  emit_visible_layer_chunks(visible, clip, {0, 10}, list);
  std::vector<SceneBounds> placed;
  for (const SceneOp& op : visible.ops) placed.push_back(bounds_of(std::get<Primitive>(op)));
  // The remaining two keep their order and are moved down by 10.
  EXPECT_EQ(placed, (std::vector<SceneBounds>{rect(0, 10, 100, 20), rect(0, 50, 100, 20)}));

  Scene every;
  emit_layer_chunks(every, clip, {0, 10}, list);
  // Without skipping, the chunk with the distant bounds is emitted as well.
  EXPECT_EQ(every.ops.size(), 3u);
}

// A scene showing four tiles of layer 7, as a tiled emission leaves it.
Scene scene_with_tiles_of_layer_7() {
  Scene scene;
  LayerTileRecord record;
  record.id = 7;
  record.tile_size = 512;
  emit_layer_tiles(scene, content_mask_device(rect(0, 0, 1000, 600), 1), {0, 0}, record);
  return scene;
}

TEST(PatchOperationsTest, CarriesOneTileRecordPerLayerWhateverRangesAreCopied) {
  Scene source = scene_with_tiles_of_layer_7();
  ASSERT_EQ(source.ops.size(), 6u);  // the layer, four tiles, its end
  Scene target;
  // The end of a range is exclusive: 1 to 4 takes operations 1, 2 and 3 and leaves both markers
  // and the last tile behind.
  patch_operations(target, 1, 4, source);  // three of the tiles
  ASSERT_EQ(target.layer_tiles.size(), 1u);
  EXPECT_EQ(target.layer_tiles[0].id, 7u);
  // The last tile belongs to the same layer, whose record the target already has, so no second one
  // is added.
  patch_operations(target, 4, 6, source);
  EXPECT_EQ(target.layer_tiles.size(), 1u);

  Scene markers_only;
  // Operation 0 is the layer's opening; without a tile sprite in the range no record comes along.
  patch_operations(markers_only, 0, 1, source);
  EXPECT_TRUE(markers_only.layer_tiles.empty());
}

TEST(PatchOperationsDeathTest, ARangeOutsideTheSourceStops) {
  Scene source = scene_with_tiles_of_layer_7();
  Scene target;
  // The start lies after the end, though both are within the six operations.
  EXPECT_DEATH(patch_operations(target, 3, 2, source), "scene range out of bounds");
  // Six operations allow an end of at most 6.
  EXPECT_DEATH(patch_operations(target, 0, 7, source), "scene range out of bounds");
}

}  // namespace
}  // namespace brix
