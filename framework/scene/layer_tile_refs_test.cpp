#include "framework/scene/layer_tile_refs.h"

#include <gtest/gtest.h>

namespace brix {
namespace {

PolychromeSprite sprite(uint32_t index, uint32_t kind, uint32_t tile_id) {
  PolychromeSprite s;
  s.tile.texture_id = {index, kind};
  s.tile.tile_id = tile_id;
  return s;
}

TEST(LayerTileRefsTest, DecodesTheLayerAndTileOfEveryReferringSprite) {
  std::vector<PolychromeSprite> sprites = {
      sprite(0xF0000000, 1, 0x08000800),  // layer 0, tile (0, 0)
      sprite(0xEFFFFFFF, 1, 0x08000800),  // an atlas texture
      sprite(0xF1000000, 1, 0),           // a nested clip scene
      sprite(0xF0000000, 0, 0x08000800),  // wrong kind
      sprite(0xF0000000, 2, 0x08000800),
      sprite(0xF0FFFFFF, 1, (2047u << 16) | 2049u),
      sprite(0xF0000005, 1, 0x00000000),
      sprite(0xF0000005, 1, 0xFFFFFFFF),
      sprite(0xF0000005, 1, 0xFFFFFFFF),  // the same tile twice stays twice
  };
  std::vector<LayerTileRef> refs = collect_layer_tile_refs(sprites, true);
  EXPECT_EQ(refs, (std::vector<LayerTileRef>{{0, 0, 0},
                                             {16777215, -1, 1},
                                             {5, -2048, -2048},
                                             {5, 65535 - 2048, 65535 - 2048},
                                             {5, 65535 - 2048, 65535 - 2048}}));
}

TEST(LayerTileRefsTest, ASceneWithoutLayerSourcesOrSpritesHasNoReferences) {
  std::vector<PolychromeSprite> sprites = {sprite(0xF0000001, 1, 0x08000800)};
  EXPECT_TRUE(collect_layer_tile_refs(sprites, false).empty());
  EXPECT_TRUE(collect_layer_tile_refs({}, true).empty());
}

}  // namespace
}  // namespace brix
