#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "framework/fast/layers/layer_content.h"
#include "framework/fast/layers/layer_emission.h"
#include "framework/fast/layers/layer_overlay.h"
#include "framework/fast/layers/layer_repaint.h"
#include "framework/fast/layers/tile_content_hash.h"
#include "framework/scene/rounded_clip_scene.h"
#include "framework/scene/scene_replay.h"
#include "framework_windows/directx_devices.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "host/gpu/present_target.h"
#include "tools/scene_render/png_image.h"
#include "tools/scene_render/scene_description.h"

// A retained layer's content, moved to where the layer now lies, draws the very pixels the
// content draws where it was painted: as moved operations, from the scene directly, or from
// its cached tiles with its paths drawn live over them.
namespace scene_render {
namespace {

const std::string layer_testdata = SCENE_RENDER_TESTDATA;
// Gradients are dithered by a 4-pixel screen pattern, so only content moved by whole
// periods of it can show the very same pixels.
constexpr uint32_t kOffsetX = 36, kOffsetY = 24;

std::string read_layer_description(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Content across the borders of four tiles: every kind but rounded clips, a path among them.
const char* const kTiledContent = R"({"width": 700, "height": 600, "items": [
  {"quad": {"bounds": [0, 0, 700, 600], "color": "#eef1f5"}},
  {"shadow": {"bounds": [440, 420, 180, 140], "color": "#1a2a4040", "radius": 12, "blur": 6}},
  {"quad": {"bounds": [440, 420, 180, 140], "color": "#ffffff", "radius": 12, "border": 1,
            "border_color": "#c8d0da"}},
  {"image": {"bounds": [500, 40, 24, 24], "png": "sun.png"}},
  {"glyph": {"bounds": [505, 505, 14, 14], "png": "glyph.png", "color": "#1f2937"}},
  {"underline": {"bounds": [480, 300, 60, 2], "color": "#2563eb", "thickness": 1.5, "wavy": true}},
  {"path": {"circle": [512, 200, 30], "color": "#10b981"}},
  {"quad": {"bounds": [500, 190, 40, 20], "color": "#ef444480"}},
  {"quad": {"bounds": [20, 20, 60, 60], "color": "#3b82f6", "radius": 8}}
]})";

class LayerPictureTest : public ::testing::Test {
 protected:
  // Reads the description and draws it where it was painted, into a window with room for
  // it at the offset.
  void draw_in_place(const std::string& json) {
    base::Result<SceneDescription> description = read_description(json);
    ASSERT_TRUE(description.ok()) << description.error().to_string();
    content_width_ = description.value().width;
    content_height_ = description.value().height;
    width_ = content_width_ + kOffsetX;
    height_ = content_height_ + kOffsetY;
    base::Result<brix_windows::DirectXDevices> devices = brix_windows::DirectXDevices::create();
    ASSERT_TRUE(devices.ok()) << devices.error().to_string();
    target_ = std::make_shared<host::gpu::OffscreenTarget>();
    auto renderer = brix_windows::DirectXRenderer::create_for_target({}, target_, devices.value(), false);
    ASSERT_TRUE(renderer.ok()) << renderer.error().to_string();
    renderer_ = std::move(renderer).value();
    ASSERT_TRUE(renderer_->resize(width_, height_).ok());
    ASSERT_TRUE(build_scene(json, layer_testdata, *renderer_->atlas(), painted_).ok());
    in_place_ = draw(painted_, "in_place");
  }

  Picture draw(const brix::Scene& scene, const std::string& name) {
    base::Result<void> presented = renderer_->present_swap_chain(scene, false);
    EXPECT_TRUE(presented.ok()) << presented.error().to_string();
    Picture picture{target_->width(), target_->height(), target_->pixels()};
    EXPECT_TRUE(write_png(::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                              name + ".png",
                          picture)
                    .ok());
    return picture;
  }

  // Channel values of the content's area that differ from what the offset area shows.
  size_t differences_at_offset(const Picture& moved) const {
    size_t differing = 0;
    for (uint32_t y = 0; y < content_height_; ++y) {
      for (uint32_t x = 0; x < content_width_; ++x) {
        for (uint32_t c = 0; c < 4; ++c) {
          size_t from = (size_t(y) * width_ + x) * 4 + c;
          size_t to = (size_t(y + kOffsetY) * width_ + x + kOffsetX) * 4 + c;
          differing += in_place_.pixels[from] != moved.pixels[to];
        }
      }
    }
    return differing;
  }

  std::vector<brix::SceneOp> painted_operations() const { return {painted_.ops.begin(), painted_.ops.end()}; }
  brix::DeviceContentMasks window_clip() const {
    return brix::content_mask_device({{0, 0}, {float(width_), float(height_)}}, 1);
  }
  static constexpr brix::Point<float> kOffset{float(kOffsetX), float(kOffsetY)};

  uint32_t content_width_ = 0, content_height_ = 0, width_ = 0, height_ = 0;
  std::shared_ptr<host::gpu::OffscreenTarget> target_;
  std::unique_ptr<brix_windows::DirectXRenderer> renderer_;
  brix::Scene painted_;
  Picture in_place_;
};

TEST_F(LayerPictureTest, MovedOperationsDrawTheSamePixels) {
  ASSERT_NO_FATAL_FAILURE(draw_in_place(read_layer_description(layer_testdata + "/settings_card.json")));
  std::unique_ptr<brix::Scene> moved =
      brix::finished_scene_of(brix::copy_translated_operations(painted_operations(), kOffset));
  EXPECT_EQ(differences_at_offset(draw(*moved, "moved")), 0u);
}

TEST_F(LayerPictureTest, ALayerDrawnFromItsSceneDrawsTheSamePixels) {
  // A rounded clip keeps the layer's paths in its scene, so it is drawn from the scene.
  ASSERT_NO_FATAL_FAILURE(draw_in_place(read_layer_description(layer_testdata + "/settings_card.json")));
  ASSERT_FALSE(brix::LayerOverlay::collect(painted_operations()).has_value());
  brix::PaintStateList chunks = brix::new_paint_state(brix::finished_scene_of(painted_operations()));
  brix::Scene window;
  brix::emit_layer_chunks(window, window_clip(), kOffset, chunks);
  brix::RoundedClipScene::build(window);
  EXPECT_EQ(differences_at_offset(draw(window, "from_scene")), 0u);
}

TEST_F(LayerPictureTest, ALayerDrawnFromItsTilesAndOverlayDrawsTheSamePixels) {
  ASSERT_NO_FATAL_FAILURE(draw_in_place(kTiledContent));
  std::optional<brix::OverlaySplit> split = brix::LayerOverlay::collect(painted_operations());
  ASSERT_TRUE(split.has_value());
  ASSERT_EQ(split->overlay.size(), 2u);  // the path and the quad over it

  brix::TileHashes hashes = brix::build_tile_hashes(split->base, {{0, 0}, {700, 600}});
  ASSERT_EQ(hashes.size(), 4u);
  brix::LayerTileRecord tiles;
  tiles.id = 3;
  tiles.tile_size = 512;
  tiles.generation = 1;
  tiles.dirty_tiles = brix::all_tiles(hashes);
  for (float& channel : tiles.clear_color) channel = 1;
  tiles.paint_states = brix::new_paint_state(brix::finished_scene_of(split->base));

  brix::Scene window;
  brix::emit_layer_tiles(window, window_clip(), kOffset, tiles);
  brix::emit_overlay_primitives(window, window_clip(), kOffset, split->overlay);
  brix::RoundedClipScene::build(window);
  ASSERT_EQ(window.layer_tiles.size(), 1u);
  // Three columns and rows of tiles: the window shows a strip left of and above the content.
  EXPECT_EQ(window.polychrome_sprites.size(), 9u);
  EXPECT_EQ(differences_at_offset(draw(window, "from_tiles")), 0u);
}

}  // namespace
}  // namespace scene_render
