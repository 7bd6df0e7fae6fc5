/*
 * Checks how a layer's recording reaches the scene in each of its ways: tiles with an overlay,
 * repainted tiles, a flattened scene, a scene with its own path, and list items. The fixture
 * builds a window, plants a hand-made recording in the layer map, optionally paints a backdrop,
 * emits the layer once and hands the result to the test's checks. The checks count what was added
 * to the scene after the backdrop and read the layer's state and the layout counters.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/fast/layers/layer_paint.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/fast/layers/layer_repaint.h"
#include "framework/fast/layers/tile_content_hash.h"
#include "framework/layout/layout_engine.h"
#include "framework/scene/layer_tile_refs.h"
#include "framework/scene/scene_test_support.h"
#include "framework/testing/in_test_window.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using namespace brix::testing;

constexpr Rgba kWhite{1, 1, 1, 1};
// The same white as kWhite, written as full lightness, so a backdrop of it matches the recording's
// colour and leaves the layer clean.
constexpr Hsla kWhiteHsla{0, 0, 1, 1};

// Builds an equal id on every call, so the fixture and the checks find the same map entry without
// sharing an object.
GlobalElementId content_layer_id() {
  ElementIdStack stack;
  stack.push(ElementId("scroller"));
  return GlobalElementId{std::make_shared<const std::vector<ElementId>>(stack.ids()), stack.top_hash()};
}

// A recording of a quad in the first tile and a path over it, made over white.
RecordedLayerPaint recording(std::vector<SceneOp> painted) {
  // Splits the run: a free path moves to the overlay, while one that has to stay in the scene sets
  // has_path.
  NormalisedLayerScene content = normalise_layer_scene(painted, {0, 0});
  RecordedLayerPaint recorded;
  // The area is 900 pixels high, so it spans rows 0 and 1 of the 512-pixel grid and the recording
  // has two tiles, even though its quad lies in the first.
  recorded.tile_hashes =
      build_tile_hashes({content.scene->ops.begin(), content.scene->ops.end()}, rect(0, 0, 300, 900));
  recorded.dirty_tiles = all_tiles(recorded.tile_hashes);
  recorded.paint_state = RetainedLayer::new_paint_state(std::move(content.scene));
  recorded.overlay_primitives = content.overlay;
  recorded.has_path = content.has_path;
  recorded.backdrop = kWhite;
  // Lets a test recognise the generation in the record that is handed to the renderer.
  recorded.paint_generation = 1;
  return recorded;
}

// The quad covers y 110 to 160 and the path lies inside it; scrolled by 100 pixels, both fall
// within the 200-pixel clip.
std::vector<SceneOp> quad_and_path() {
  return {quad(rect(10, 110, 50, 50)), path(rect(20, 120, 10, 10), square_path_geometry(20, 120, 30, 130))};
}

// What an emission left in the scene, sorted by how it draws: tile sprites as references, quads
// and paths as counts.
struct Emitted {
  std::vector<LayerTileRef> tiles;
  size_t quads = 0;
  size_t paths = 0;
};

// Looks only at operations from index `from` on, so that what was painted before the layer stays
// out of the counts.
Emitted emitted(const Scene& scene, size_t from) {
  Emitted out;
  for (size_t i = from; i < scene.ops.size(); ++i) {
    const Primitive* primitive = as_primitive(scene.ops.begin()[i]);
    // Layer and clip markers are no primitives and are passed over.
    if (!primitive) continue;
    if (const auto* sprite = std::get_if<PolychromeSprite>(primitive)) {
      // A sprite that shows no layer tile gives no reference and is left out.
      if (auto ref = layer_tile_ref(*sprite)) out.tiles.push_back(*ref);
    }
    out.quads += std::holds_alternative<Quad>(*primitive);
    out.paths += std::holds_alternative<Path>(*primitive);
  }
  return out;
}

// A window showing the layer through a 300 by 200 clip, scrolled 100 pixels down, over a
// backdrop quad of `under` (none: nothing painted under it).
class LayerContentPaintTest : public ::testing::Test {
 protected:
  // The checks run inside the window callback, while the window and the layer they are given still
  // exist.
  void show(RecordedLayerPaint recorded, std::optional<Hsla> under, bool list_layer,
            const std::function<void(Window&, RetainedLayer&, size_t)>& check) {
    in_a_test_window([&](Window& window, App&) {
      WindowLayers& layers = *window.retained().layers;
      RetainedLayer& layer = layers.map.ensure(content_layer_id(), layers.ids, layers.frame);
      // Placed straight into the map entry, so the test needs no real recording pass.
      layer.recorded_paint = std::move(recorded);
      layer.policy.is_list_layer = list_layer;
      if (under) {
        Quad backdrop = quad(rect(0, 0, 400, 400));
        backdrop.background.solid = *under;
        window.scene().insert_primitive(backdrop);
      }
      // Taken after the backdrop quad went in, so that quad is never counted as the layer's.
      const size_t before = window.scene().ops.size();
      window.push_content_mask({{}, {Pixels(300), Pixels(200)}});
      // The offset of -100 puts layer row 100 at the top of the clip.
      LayerPaint::emit_layer_at_offset(window, content_layer_id(), 0, -100);
      window.pop_content_mask();
      check(window, *layers.map.get(content_layer_id()), before);
    });
  }
  static LayoutCounters counters(Window& window) { return window.layout_engine_slot()->counters(); }
};

TEST_F(LayerContentPaintTest, ACleanLayerShowsTheTilesItsClipReachesWithItsPathsOverThem) {
  show(recording(quad_and_path()), kWhiteHsla, false, [](Window& window, RetainedLayer& layer, size_t before) {
    Emitted out = emitted(window.scene(), before);
    // The clip shows layer rows 100 to 300: tile (0, 0) only.
    EXPECT_EQ(out.tiles, (std::vector<LayerTileRef>{{layer.layer_id, 0, 0}}));
    // The quad is part of the tile's content, so it must not be drawn live as well.
    EXPECT_EQ(out.quads, 0u);
    EXPECT_EQ(out.paths, 1u);
    ASSERT_EQ(window.scene().layer_tiles.size(), 1u);
    const LayerTileRecord& job = window.scene().layer_tiles.front();
    EXPECT_EQ(job.id, layer.layer_id);
    EXPECT_EQ(job.tile_size, 512u);
    EXPECT_EQ(job.generation, 1);
    // The record carries the recording's own dirty list, which names both tiles here, while the
    // counter below stays at 0 because this emission dirtied none.
    EXPECT_EQ(job.dirty_tiles, layer.recorded_paint->dirty_tiles);
    EXPECT_EQ(job.clear_color[0], 1.0f);
    EXPECT_EQ(counters(window).layers_emitted, 1u);
    EXPECT_EQ(counters(window).dirty_tiles, 0u);
    // Showing a clean layer is not a new painting.
    EXPECT_EQ(layer.paint_count, 0u);
  });
}

TEST_F(LayerContentPaintTest, ANewBackdropMakesEveryTileDirtyInANewGeneration) {
  // Grey at half lightness differs from the recorded white, which is enough to count as a new
  // backdrop.
  show(recording(quad_and_path()), Hsla{0, 0, 0.5f, 1}, false, [](Window& window, RetainedLayer& layer, size_t) {
    ASSERT_TRUE(layer.recorded_paint);
    EXPECT_EQ(layer.paint_count, 1u);
    // The generation is taken from the layer's paint count, which has just gone from 0 to 1.
    EXPECT_EQ(layer.recorded_paint->paint_generation, 1u);
    EXPECT_EQ(layer.recorded_paint->backdrop, (Rgba{0.5f, 0.5f, 0.5f, 1}));
    // Both tiles are listed, although the clip shows only the first: the colour lies under all of
    // them.
    EXPECT_EQ(layer.recorded_paint->dirty_tiles, (std::vector<TileCoord>{{0, 0}, {0, 1}}));
    ASSERT_EQ(window.scene().layer_tiles.size(), 1u);
    EXPECT_EQ(window.scene().layer_tiles.front().dirty_tiles.size(), 2u);
    // The same two tiles reach the counter through the dirty count passed on to painting.
    EXPECT_EQ(counters(window).dirty_tiles, 2u);
  });
}

TEST_F(LayerContentPaintTest, WithNothingOpaqueUnderItTheLayerIsFlattenedAndDrawnFromItsScene) {
  show(recording(quad_and_path()), std::nullopt, false, [](Window& window, RetainedLayer& layer, size_t before) {
    // The recording is used up by this one emission.
    EXPECT_FALSE(layer.recorded_paint);
    EXPECT_EQ(layer.policy.hold_until, window.retained().layers->frame + kFlattenedLayerHold);
    Emitted out = emitted(window.scene(), before);
    EXPECT_TRUE(out.tiles.empty());
    // The quad comes from the recorded scene and the path from the overlay, so flattening has to
    // emit both.
    EXPECT_EQ(out.quads, 1u);
    EXPECT_EQ(out.paths, 1u);
    EXPECT_TRUE(window.scene().layer_tiles.empty());
    // A flattened layer is not counted as emitted.
    EXPECT_EQ(counters(window).layers_emitted, 0u);
  });
}

TEST_F(LayerContentPaintTest, ALayerWhosePathStaysInItsSceneIsDrawnFromItWithoutTiles) {
  // The path sits between a clip's opening and closing, which keeps it in the scene and sets
  // has_path instead of moving it to the overlay.
  std::vector<SceneOp> clipped = {open_clip(rect(0, 100, 200, 200)), quad(rect(10, 110, 50, 50)),
                                  path(rect(20, 120, 10, 10), square_path_geometry(20, 120, 30, 130)), close_clip()};
  show(recording(clipped), kWhiteHsla, false, [](Window& window, RetainedLayer& layer, size_t before) {
    EXPECT_TRUE(layer.recorded_paint->has_path);
    Emitted out = emitted(window.scene(), before);
    EXPECT_TRUE(out.tiles.empty());
    EXPECT_EQ(out.quads, 1u);
    EXPECT_TRUE(window.scene().layer_tiles.empty());
    // Drawing from the scene returns before the counters are raised, even though the backdrop is
    // fine here.
    EXPECT_EQ(counters(window).layers_emitted, 0u);
  });
}

TEST_F(LayerContentPaintTest, AListLayerShowsItsItemsWithoutABackdrop) {
  show(recording({quad(rect(10, 110, 50, 50))}), std::nullopt, true,
       [](Window& window, RetainedLayer& layer, size_t before) {
         // An ordinary layer would have lost its recording without a backdrop; a list layer keeps
         // it.
         EXPECT_TRUE(layer.recorded_paint);
         EXPECT_EQ(emitted(window.scene(), before).quads, 1u);
         EXPECT_EQ(counters(window).layers_emitted, 1u);
       });
}

TEST(LayerContentPaintMissingTest, ALayerWithoutARecordingShowsNothing) {
  in_a_test_window([](Window& window, App&) {
    const size_t before = window.scene().ops.size();
    // The first call meets a map with no entry for the id, the later ones an entry without a
    // recording; neither may add an operation.
    LayerPaint::paint_layer_content(window, content_layer_id(), 0, 0, 0);
    WindowLayers& layers = *window.retained().layers;
    layers.map.ensure(content_layer_id(), layers.ids, layers.frame);
    LayerPaint::emit_layer_at_offset(window, content_layer_id(), 0, 0);
    LayerPaint::paint_layer_content(window, content_layer_id(), 0, 0, 0);
    EXPECT_EQ(window.scene().ops.size(), before);
    EXPECT_EQ(window.layout_engine_slot()->counters().layers_emitted, 0u);
  });
}

}  // namespace
}  // namespace brix
