/*
 * Draws a scrolling list through a sequence of offsets and inspects the layer and the rendered
 * scene left by the last frame. The offsets decide the path taken: three frames end in a
 * recording, a fourth reuses it, and a translucent page forces the children to paint directly.
 * Checks run inside a callback because the app and its window live just as long as the drawing
 * helper's call.
 */
#include "framework/fast/layers/layer_paint.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "framework/app/app.h"
#include "framework/elements/div/div.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/fast/layers/tile_content_hash.h"
#include "framework/path_winding/vector_path_builder.h"
#include "framework/scene/layer_tile_refs.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"

namespace brix {
namespace {

Background solid_fill(Hsla color) {
  Background background;
  background.solid = color;
  return background;
}

void paint_marker(Bounds<Pixels> bounds, const Style&, ElementWindow& window, App&) {
  // The triangle spans 4 to 14 pixels from the row's top left corner, well inside a row of 180 by
  // 30.
  const float x = bounds.origin.x.value + 4, y = bounds.origin.y.value + 4;
  VectorPathBuilder builder;
  builder.move_to({x, y}).line_to({x + 10, y + 5}).line_to({x, y + 10}).close();
  drawing_window(window, "a marker").paint_path(std::move(builder).build().value(), {0.3f, 0.5f, 0.4f, 1});
}

// A list of 40 rows of 30 pixels scrolling in a 200 by 150 box over a page of `page` colour;
// every fourth row carries a path.
struct LayerPaintedRows {
  // Shared with the list by the render below, so setting its offset from outside scrolls the list
  // without a wheel event.
  ScrollHandle handle;
  Hsla page{0, 0, 0.9f, 1};

  Div render(Window&, Context<LayerPaintedRows>&) {
    Div root = div();
    root.style().size = {Length::fraction(1), Length::fraction(1)};
    root.style().background = solid_fill(page);
    Div list = div().id("list").track_scroll(handle);
    list.style().display = Display::Flex;
    list.style().flex_direction = FlexDirection::Column;
    list.style().overflow = {Overflow::Hidden, Overflow::Scroll};
    list.style().size = {Length::pixels(200), Length::pixels(150)};
    for (int i = 0; i < 40; ++i) {
      Div row = div();
      // Without this the column would squeeze its 1200 pixels of rows towards the 150 pixel box,
      // leaving less or nothing to scroll.
      row.style().flex_shrink = 0;
      row.style().size = {Length::pixels(180), Length::pixels(30)};
      // The hue steps through six values, so neighbouring rows differ in colour and their tiles in
      // content.
      row.style().background = solid_fill({static_cast<float>(i % 6) / 6.0f, 0.5f, 0.7f, 1});
      if (i % 4 == 0) row = std::move(row).paint_content(paint_marker);
      list.children().push_back(AnyElement(std::move(row)));
    }
    root.children().push_back(AnyElement(std::move(list)));
    return root;
  }
};

// Keeps the last id visited, which identifies the list because it is the one scrolling element on
// the page. An empty map gives a default id.
GlobalElementId list_id(Window& window) {
  GlobalElementId found;
  window.retained().layers->map.for_each([&](const GlobalElementId& id, RetainedLayer&) { found = id; });
  return found;
}

size_t tile_sprites(const Scene& scene) { return collect_layer_tile_refs(scene.polychrome_sprites, true).size(); }

class LayerPaintTest : public ::testing::Test {
 protected:
  // Draws the rows scrolled to each offset in turn, then hands the window to `check`.
  void draw_scrolled(Hsla page, std::initializer_list<float> offsets,
                     const std::function<void(Window&, RetainedLayer*)>& check) {
    testing::TestApp test;
    AppMut app = test.borrow();
    AnyWindowHandle handle =
        app->open_window<LayerPaintedRows>({},
                                           [&](Window&, App& app) {
                                             return app.new_entity<LayerPaintedRows>([&](Context<LayerPaintedRows>&) {
                                               LayerPaintedRows rows;
                                               rows.page = page;
                                               return rows;
                                             });
                                           })
            .value();
    for (float offset : offsets) {
      ASSERT_TRUE(app->update_window(handle.id, [&](AnyView view, Window&, App& app) {
        // Scrolling down means a negative offset: 30 in the list of offsets puts the content at y
        // -30.
        app.read_entity(view.downcast<LayerPaintedRows>().value()).handle.set_offset({Pixels(0), Pixels(-offset)});
      }));
      // Drawing is a separate update for each offset, so that the layer policy sees one scroll
      // step per frame.
      ASSERT_TRUE(app->update_window(
          handle.id, [&](AnyView, Window& window, App& app) { window.draw(app).clear(app.element_arena()); }));
    }
    ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App&) {
      WindowLayers& layers = *window.retained().layers;
      // A null layer reaches the check when no layer exists, which is why the tests assert on it
      // before reading its fields.
      check(window, layers.map.empty() ? nullptr : layers.map.get(list_id(window)));
    }));
  }
};

TEST_F(LayerPaintTest, ARepaintKeepsTileHashesAndTheOverlayAndShowsTheTiles) {
  // Scrolled in two frames in a row, the list is recorded in the second.
  draw_scrolled({0, 0, 0.9f, 1}, {0, 30, 60}, [](Window& window, RetainedLayer* layer) {
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->recorded_paint);
    const RecordedLayerPaint& recorded = *layer->recorded_paint;
    EXPECT_EQ(layer->paint_count, 1u);
    EXPECT_EQ(recorded.paint_generation, 1u);
    // With no saturation, a lightness of 0.9 gives 0.9 in red, green and blue.
    EXPECT_EQ(recorded.backdrop, (Rgba{0.9f, 0.9f, 0.9f, 1}));
    EXPECT_FALSE(recorded.tile_hashes.empty());
    EXPECT_EQ(recorded.dirty_tiles, all_tiles(recorded.tile_hashes)) << "nothing was recorded before";
    ASSERT_TRUE(recorded.overlay_primitives);
    EXPECT_FALSE(recorded.overlay_primitives->empty());
    // A marker ends 14 pixels into its 30 pixel row, so the rows painted later do not overlap it
    // and nothing but paths is taken into the overlay.
    for (const Primitive& primitive : *recorded.overlay_primitives)
      EXPECT_TRUE(std::holds_alternative<Path>(primitive));
    // The paths went to the overlay, so the scene kept for the tiles holds none.
    EXPECT_FALSE(recorded.has_path);
    EXPECT_EQ(recorded.extra_offset.y.value, -60);
    // The frame counter has already moved on when the check runs, so the frame just drawn is one
    // less.
    EXPECT_EQ(layer->last_painted_frame, window.retained().layers->frame - 1);
    const Scene& shown = window.rendered_frame().scene;
    ASSERT_EQ(shown.layer_tiles.size(), 1u);
    EXPECT_EQ(shown.layer_tiles.front().id, layer->layer_id);
    // On a first recording the scene must announce the full set of tiles as dirty, or some would
    // have no pixels to show.
    EXPECT_EQ(shown.layer_tiles.front().dirty_tiles, recorded.dirty_tiles);
    EXPECT_EQ(tile_sprites(shown), 1u);
    EXPECT_EQ(shown.quads.size(), 1u) << "only the page is painted outside the layer";
    EXPECT_EQ(window.layout_engine_slot()->counters().layers_repainted, 1u);
  });
}

TEST_F(LayerPaintTest, AReusedLayerIsShownAgainWithoutPaintingAChild) {
  draw_scrolled({0, 0, 0.9f, 1}, {0, 30, 60, 90}, [](Window& window, RetainedLayer* layer) {
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->recorded_paint);
    // The fourth frame moved the list from 60 to 90, yet the count is still the one from the
    // recording at 60.
    EXPECT_EQ(layer->paint_count, 1u);
    EXPECT_EQ(layer->last_painted_frame, window.retained().layers->frame - 1);
    const Scene& shown = window.rendered_frame().scene;
    ASSERT_EQ(shown.layer_tiles.size(), 1u);
    // Rows painted again would add their backgrounds here; the single quad is the page.
    EXPECT_EQ(shown.quads.size(), 1u);
    EXPECT_EQ(window.layout_engine_slot()->counters().layers_repainted, 1u);
    // The counters add up over frames: one emission came with the recording and one with the
    // reuse.
    EXPECT_EQ(window.layout_engine_slot()->counters().layers_emitted, 2u);
  });
}

TEST_F(LayerPaintTest, WithoutAnOpaqueBackdropTheChildrenPaintDirectlyAndTheLayerWaits) {
  draw_scrolled({0, 0, 0.9f, 0.5f}, {0, 30, 60}, [](Window& window, RetainedLayer* layer) {
    ASSERT_NE(layer, nullptr);
    // The page's alpha of 0.5 leaves no opaque colour under the list, so the recording is dropped.
    EXPECT_FALSE(layer->recorded_paint);
    EXPECT_FALSE(layer->policy.snapshot);
    // The hold counts from the last drawn frame, in which the layer was flattened.
    EXPECT_EQ(layer->policy.hold_until, window.retained().layers->frame - 1 + kFlattenedLayerHold);
    const Scene& shown = window.rendered_frame().scene;
    EXPECT_TRUE(shown.layer_tiles.empty());
    EXPECT_EQ(tile_sprites(shown), 0u);
    EXPECT_GT(shown.quads.size(), 1u) << "the rows are painted into the frame";
    // Flattening returns before the repaint counter is reached, even though the children did
    // paint.
    EXPECT_EQ(window.layout_engine_slot()->counters().layers_repainted, 0u);
  });
}

}  // namespace
}  // namespace brix
