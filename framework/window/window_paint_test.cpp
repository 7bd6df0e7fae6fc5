/*
 * Checks how windows turn logical geometry into device pixels, which atlas tiles they ask for, and
 * what ends up in the scene. Most tests paint through a fixture that holds a window and a
 * recording atlas; each paint call enters the window's update, installs the atlas and sets the
 * scale factor before the test's code runs. The results are then read from the next frame's scene,
 * or from the rendered frame once a draw has ended it. The counters of the atlas, the text system
 * and the asset source show when work is reused. Tables of cases cover rounding, masks and
 * opacity.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/assets/asset_source.h"
#include "framework/path_winding/vector_path_builder.h"
#include "framework/platform/platform_atlas.h"
#include "framework/style/style.h"
#include "framework/svg_renderer/decoded_image.h"
#include "framework/svg_renderer/svg_renderer.h"
#include "framework/testing/font_list_text_system.h"
#include "framework/testing/recording_atlas.h"
#include "framework/testing/test_app.h"
#include "framework/window/atlas_tiles.h"
#include "framework/window/glyph_cache.h"
#include "framework/window/stroke_snapping.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using testing::RecordingAtlas;
using testing::TestApp;

// Runs `f` in the window's update, painting into the atlas at the scale factor.
template <class F>
void paint_in(AppMut& app, AnyWindowHandle handle, const std::shared_ptr<RecordingAtlas>& atlas, float scale_factor,
              F&& f) {
  // The atlas and the scale are set anew on each call, so a test may paint several times into one
  // window and still count tiles in the same atlas.
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
    window.set_sprite_atlas(atlas);
    window.paint_state().scale_factor = scale_factor;
    f(window, app);
  }));
}

// The members depend on one another in their declared order: the App is borrowed from the test
// app, and the window is opened in the borrowed App. The borrow lasts as long as the fixture, so a
// test must not borrow the App again beside it.
struct WindowPaintFixture {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  std::shared_ptr<RecordingAtlas> atlas = std::make_shared<RecordingAtlas>();

  template <class F>
  void paint(float scale_factor, F&& f) {
    paint_in(app, handle, atlas, scale_factor, std::forward<F>(f));
  }
};

Bounds<Pixels> px(float x, float y, float w, float h) { return {{Pixels(x), Pixels(y)}, {Pixels(w), Pixels(h)}}; }

std::shared_ptr<DecodedImage> image_of(uint32_t width, uint32_t height) {
  // Each image gets an id of its own, and the atlas key is made of that id and the frame index, so
  // two images never share a tile. The single frame is opaque white, at four bytes a pixel.
  auto image = std::make_shared<DecodedImage>();
  image->id = next_image_id();
  image->frames.push_back(ImageFrame{width, height, std::vector<uint8_t>(width * height * 4, 0xff), FrameDelay{}});
  return image;
}

TEST(PaintRoundingTest, GlyphOriginsRoundHalfDown) {
  struct Case {
    float v, rounded;
  };
  // A half goes toward negative infinity and not toward zero, which only the negative case tells
  // apart: −2.5 gives −3, while 2.5 gives 2.
  for (Case c : {Case{2.5f, 2}, Case{2.51f, 3}, Case{-2.5f, -3}, Case{-2.49f, -2}, Case{3.0f, 3}, Case{0.4f, 0}}) {
    EXPECT_EQ(round_half_down(c.v), c.rounded) << c.v;
  }
}

TEST(WindowPaintTest, HitboxIdsGrowAcrossFramesAndOverlayHitboxesAreListed) {
  WindowPaintFixture f;
  std::vector<uint64_t> ids;
  f.paint(1, [&](Window& window, App& app) {
    // Inserted before the draw to show that ending a frame does not start the ids again.
    ids.push_back(window.insert_hitbox(px(0, 0, 10, 10), 0).id.value);
    window.draw(app).clear(app.element_arena());
    // With the current surface equal to the root, the second hitbox belongs to no overlay. Only
    // the third, inserted on another surface, may be listed.
    window.next_frame().root_surface = CompositionSurfaceId{0, 0};
    window.next_frame().current_surface = CompositionSurfaceId{0, 0};
    ids.push_back(window.insert_hitbox(px(0, 0, 10, 10), 0).id.value);
    window.next_frame().current_surface = CompositionSurfaceId{1, 0};
    Hitbox overlay = window.insert_hitbox(px(5, 5, 10, 10), 1);
    ids.push_back(overlay.id.value);
    EXPECT_EQ(window.next_frame().overlay_hitboxes, std::vector<HitboxId>{overlay.id});
    EXPECT_EQ(overlay.content_mask.bounds, (SceneBounds{{0, 0}, {800, 600}})) << "the viewport from (0, 0)";
  });
  EXPECT_EQ(ids, (std::vector<uint64_t>{0, 1, 2}));
}

TEST(WindowPaintTest, UnderlinesCoverWholeDevicePixels) {
  struct Case {
    float thickness;
    bool wavy;
    float scale;
    float height;
  };
  // A line that has any thickness is at least one device pixel high, a wavy one three times as
  // high, and a thickness of zero stays zero. Halves go down: 1.25 at scale 2 is 2.5 device
  // pixels, which gives 2.
  for (Case c : {Case{0.2f, false, 1, 1}, Case{0.2f, true, 1, 3}, Case{0, false, 1, 0}, Case{1.5f, false, 2, 3},
                 Case{1.25f, false, 2, 2}}) {
    UnderlineStyle style{Pixels(c.thickness), Hsla{0.5f, 1, 0.5f, 0.8f}, c.wavy};
    Underline line = snap_stroke_to_device_pixels({Pixels(1.25f), Pixels(2.75f)}, Pixels(10.25f), style, c.scale, 1,
                                                  ContentMask{{{0, 0}, {100, 100}}});
    EXPECT_EQ(line.bounds.size.height, c.height) << c.thickness << (c.wavy ? " wavy" : "");
    // A wave takes three times the stroke's thickness in height, so the stroke is a third of the
    // bounds.
    EXPECT_EQ(line.thickness, c.wavy ? c.height / 3 : c.height);
  }
  // A width of 0.1 would round away to nothing, so this covers the smallest width as well as the
  // rounding of the origin.
  Underline line = snap_stroke_to_device_pixels({Pixels(1.25f), Pixels(2.75f)}, Pixels(0.1f), UnderlineStyle{}, 1, 1.5f,
                                                ContentMask{{{0, 0}, {100, 100}}});
  EXPECT_EQ(line.bounds.origin, (Point<float>{1, 3})) << "halves toward zero";
  EXPECT_EQ(line.bounds.size.width, 1) << "at least one pixel wide";
  UnderlineStyle colored{Pixels(1), Hsla{0, 0, 0, 0.8f}, false};
  EXPECT_FLOAT_EQ(snap_stroke_to_device_pixels({}, Pixels(1), colored, 1, 1.5f, {}).color.a, 0.8f)
      << "an opacity above 1 does not brighten";
  // Below 1 the opacity multiplies the alpha: 0.8 × 0.5 = 0.4.
  EXPECT_FLOAT_EQ(snap_stroke_to_device_pixels({}, Pixels(1), colored, 1, 0.5f, {}).color.a, 0.4f);
}

TEST(WindowPaintTest, APathFillsInTheFadedColourInsideTheCurrentMask) {
  VectorPathBuilder builder;
  // A right triangle with 50-pixel legs; each case paints its own copy, since paint_path takes the
  // path by value.
  builder.move_to({10, 10}).line_to({60, 10}).line_to({60, 60}).close();
  VectorPath triangle = std::move(builder).build().value();
  struct Case {
    const char* name;
    std::optional<Bounds<Pixels>> mask;
    float opacity;
    SceneBounds painted_mask;  // device pixels at scale 2
    float alpha;
  };
  // The mask is scaled but not rounded: 5.25 at scale 2 stays 10.5. Without a pushed mask, the
  // 1000 × 800 viewport becomes 2000 × 1600.
  const Case cases[] = {
      {"the viewport without a mask", std::nullopt, 1, {{0, 0}, {2000, 1600}}, 0.8f},
      {"the mask on top of the stack", px(5.25f, 6, 30, 40), 0.5f, {{10.5f, 12}, {60, 80}}, 0.4f},
      {"an opacity above 1 does not brighten", std::nullopt, 1.5f, {{0, 0}, {2000, 1600}}, 0.8f},
  };
  for (const Case& c : cases) {
    // A new window for each case keeps the scene to one path, and keeps the pushed mask and the
    // opacity from reaching the next case.
    WindowPaintFixture f;
    f.paint(2, [&](Window& window, App&) {
      window.paint_state().viewport_size = {Pixels(1000), Pixels(800)};
      window.set_element_opacity(c.opacity);
      if (c.mask) window.push_content_mask(*c.mask);
      window.paint_path(triangle, Hsla{0.3f, 0.5f, 0.5f, 0.8f});
      ASSERT_EQ(window.next_frame().scene.paths.size(), 1u) << c.name;
      const Path& path = window.next_frame().scene.paths[0];
      EXPECT_EQ(path.paint.content_mask.bounds, c.painted_mask) << c.name;
      EXPECT_FLOAT_EQ(path.paint.color.solid.a, c.alpha) << c.name;
      EXPECT_EQ(path.paint.color.solid.h, 0.3f) << c.name;
      EXPECT_FALSE(path.geometry->tiles.empty()) << c.name;
    });
  }
}

TEST(WindowPaintTest, ImagesUseTheTilePartThatShowsAndRadiiFitTheVisiblePart) {
  WindowPaintFixture f;
  // The image's pixels are not square with its box by accident of scale: 64 × 32 shown in 40 × 20
  // means 1.6 tile pixels to a logical one.
  std::shared_ptr<DecodedImage> image = image_of(64, 32);
  f.paint(2, [&](Window& window, App&) {
    ASSERT_TRUE(
        window.paint_image(px(0, 0, 100, 100), px(10, 10, 40, 20), Corners<Pixels>::all(Pixels(4)), image, 0, false));
    ASSERT_TRUE(
        window.paint_image(px(30, 0, 100, 100), px(10, 10, 40, 20), Corners<Pixels>::all(Pixels(50)), image, 0, true));
    ASSERT_TRUE(window.paint_image(px(200, 0, 10, 10), px(10, 10, 40, 20), {}, image, 0, false)) << "hidden: no-op";
  });
  // The second paint finds the first one's tile, and the hidden one returns before it asks.
  EXPECT_EQ(f.atlas->builds, 1) << "one frame of one image is uploaded once";
  f.paint(2, [&](Window& window, App& app) {
    (void)window.draw(app);  // ends the frame; the next frame's scene is now the rendered one
  });
  f.paint(2, [&](Window& window, App&) {
    const std::vector<PolychromeSprite>& sprites = window.rendered_frame().scene.polychrome_sprites;
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[0].tile.bounds, (Bounds<int32_t>{{0, 0}, {64, 32}})) << "whole tile";
    // The origin and the size double with the scale: (10, 10) and 40 × 20 become (20, 20) and 80 ×
    // 40.
    EXPECT_EQ(sprites[0].bounds, (SceneBounds{{20, 20}, {80, 40}}));
    EXPECT_EQ(sprites[0].corner_radii.top_left, 8);
    // The visible area starts at x = 30, halfway through a box that runs from 10 to 50, so the
    // tile is cut at 32 of its 64 pixels.
    EXPECT_EQ(sprites[1].tile.bounds, (Bounds<int32_t>{{32, 0}, {32, 32}})) << "the right half";
    EXPECT_EQ(sprites[1].corner_radii.top_left, 20) << "half the smaller side (10) times the scale";
    EXPECT_EQ(sprites[1].grayscale, 1u);
  });
}

TEST(WindowPaintTest, ImageSourceRectanglesRoundHalfAwayFromZeroAndStayInTheTile) {
  Bounds<int32_t> tile{{100, 50}, {3, 3}};
  // The cut at 1.5 rounds to 2 for both parts: the left one takes columns 100 and 101, the right
  // one starts at 102 with the single column left. They meet without a gap or an overlap.
  EXPECT_EQ(image_source_rect(tile, px(0, 0, 1.5f, 3), px(0, 0, 3, 3)), (Bounds<int32_t>{{100, 50}, {2, 3}}));
  EXPECT_EQ(image_source_rect(tile, px(1.5f, 0, 1.5f, 3), px(0, 0, 3, 3)), (Bounds<int32_t>{{102, 50}, {1, 3}}));
}

TEST(WindowPaintTest, AGlyphWithoutRasterBoundsPaintsNothing) {
  WindowPaintFixture f;
  f.paint(1, [&](Window& window, App&) {
    // The default test text system reports an empty raster box, so the call succeeds early and no
    // tile is built.
    EXPECT_TRUE(window.paint_glyph({Pixels(1), Pixels(1)}, FontId{0}, 1, Pixels(12)));
    EXPECT_TRUE(window.next_frame().scene.polychrome_sprites.empty());
  });
  EXPECT_EQ(f.atlas->builds, 0);
}

// A window whose text system gives every glyph a 6 x 8 raster box, 1 px left of and 7 px
// above its origin.
struct GlyphPaintFixture {
  // Declared before the platform, whose initialiser reads it through `this`; the App is then
  // created on that platform. Moving any of these members would use one before it exists. Tests
  // keep the text system at hand to change its answers and read its counters.
  std::shared_ptr<testing::FontListTextSystem> text = [] {
    auto text = std::make_shared<testing::FontListTextSystem>();
    text->glyph_bounds = Bounds<DevicePixels>{{DevicePixels(-1), DevicePixels(-7)}, {DevicePixels(6), DevicePixels(8)}};
    return text;
  }();
  std::shared_ptr<TestPlatform> platform = [this] {
    auto platform = std::make_shared<TestPlatform>();
    platform->set_text_system(text);
    return platform;
  }();
  TestApp test{platform, App::create(platform)};
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  std::shared_ptr<RecordingAtlas> atlas = std::make_shared<RecordingAtlas>();
  // The mask is large enough to hold the glyphs the tests paint, unless a test narrows it.
  GlyphRunMode mode{.content_mask = {{0, 0}, {1000, 1000}}, .color = {0, 0, 0, 1}};

  template <class F>
  void paint(float scale_factor, F&& f) {
    paint_in(app, handle, atlas, scale_factor, std::forward<F>(f));
  }
  // Paints through the cached run path at 12 px in font 0. The mode is shared by the fixture's
  // calls, so what it has decided for one glyph is there for the next.
  base::Result<void> glyph(Window& window, float x, float y, GlyphId id = 1, Hsla color = {0, 0, 0, 1}) {
    return window.paint_glyph_run_cached_mode(mode, {Pixels(x), Pixels(y)}, FontId{0}, id, Pixels(12), color);
  }
};

TEST(WindowGlyphTest, GlyphsSitOnQuarterPixelsAcrossAndWholePixelsDown) {
  struct Case {
    float x, y;
    uint8_t variant;
    // Across, the position goes to the nearest quarter: 10.3 becomes 10 and variant 1, while 10.9
    // becomes 11 and variant 0. Down, it goes to a whole pixel with halves going down, so 5.5
    // gives 5 and 5.6 gives 6. The −1 and −7 are the raster box's own offset.
    float sprite_x, sprite_y;
  } cases[] = {
      {10.3f, 5.5f, 1, 10 - 1, 5 - 7},
      {10.9f, 5.6f, 0, 11 - 1, 6 - 7},
      {10.125f, 5.0f, 0, 10 - 1, 5 - 7},  // an eighth goes down
      {10.5f, 5.0f, 2, 10 - 1, 5 - 7},
  };
  for (const Case& c : cases) {
    GlyphPaintFixture f;
    f.paint(1, [&](Window& window, App&) {
      ASSERT_TRUE(f.glyph(window, c.x, c.y));
      const std::vector<MonochromeSprite>& sprites = window.next_frame().scene.monochrome_sprites;
      ASSERT_EQ(sprites.size(), 1u) << c.x;
      EXPECT_EQ(sprites[0].bounds, (SceneBounds{{c.sprite_x, c.sprite_y}, {6, 8}})) << c.x << ", " << c.y;
      ASSERT_EQ(f.atlas->tiles.size(), 1u);
      // The variant is part of the atlas key, so the same glyph at another quarter pixel has a
      // tile of its own.
      EXPECT_EQ(std::get<AtlasGlyphKey>(f.atlas->tiles[0].first.value).subpixel_variant_x, c.variant) << c.x;
    });
  }
}

TEST(WindowGlyphTest, ASpaceAsksNoAtlasAndPaintsNothing) {
  GlyphPaintFixture f;
  // An empty raster box stands for a glyph without ink. The call must still succeed, or a space
  // would break off the text around it.
  f.text->glyph_bounds = Bounds<DevicePixels>{};
  f.paint(1, [&](Window& window, App&) {
    ASSERT_TRUE(f.glyph(window, 3, 3));
    EXPECT_TRUE(window.next_frame().scene.monochrome_sprites.empty());
  });
  EXPECT_EQ(f.atlas->requests, 0);
}

TEST(WindowGlyphTest, TheRunDecidesItsAntialiasingOncePerFontAndColour) {
  GlyphPaintFixture f;
  f.text->antialias_answer = 1;
  f.paint(1, [&](Window& window, App&) {
    ASSERT_TRUE(f.glyph(window, 1, 10));
    // Another glyph in the same font and colour reuses the decision, so the count stays at one.
    ASSERT_TRUE(f.glyph(window, 8, 10, 2));
    EXPECT_EQ(f.text->antialias_calls, 1);
    EXPECT_EQ(window.next_frame().scene.subpixel_sprites.size(), 2u);
    // The colour is new, so the text system is asked a second time.
    ASSERT_TRUE(f.glyph(window, 15, 10, 2, {0.5f, 1, 0.5f, 1}));
    EXPECT_EQ(f.text->antialias_calls, 2);
    // The window's opacity scales the colour's alpha.
    window.paint_state().element_opacity = 0.5f;
    // Back to black, with the opacity halved: an alpha of 1 becomes 0.5.
    ASSERT_TRUE(f.glyph(window, 22, 10));
    EXPECT_EQ(window.next_frame().scene.subpixel_sprites.back().color.a, 0.5f);
  });
}

TEST(WindowGlyphTest, AWindowThatIsNotOpaqueNeverGetsSubpixelGlyphs) {
  GlyphPaintFixture f;
  // This is the same answer that gives subpixel sprites in the test above, so here only the
  // window's appearance can turn them off.
  f.text->antialias_answer = 1;
  f.platform->windows().back()->background_appearance = 2;
  f.paint(1, [&](Window& window, App&) {
    ASSERT_TRUE(f.glyph(window, 1, 10));
    EXPECT_TRUE(window.next_frame().scene.subpixel_sprites.empty());
    EXPECT_EQ(window.next_frame().scene.monochrome_sprites.size(), 1u);
  });
  // A second window, with its appearance left alone, shows that the text rendering mode is enough
  // by itself to rule them out.
  GlyphPaintFixture grayscale;
  grayscale.text->antialias_answer = 1;
  grayscale.paint(1, [&](Window& window, App&) {
    window.set_text_rendering_mode(2);
    ASSERT_TRUE(grayscale.glyph(window, 1, 10));
    EXPECT_TRUE(window.next_frame().scene.subpixel_sprites.empty());
  });
}

TEST(WindowGlyphTest, AGlyphIsRasterisedOnceAndAskedOfTheAtlasOncePerFrame) {
  GlyphPaintFixture f;
  for (int frame = 0; frame < 2; ++frame) {
    f.paint(1, [&](Window& window, App&) {
      // Starts a new frame for the glyph cache, which makes it ask the atlas for the tile again.
      window.glyph_cache().next_frame();
      ASSERT_TRUE(f.glyph(window, 1, 10));
      ASSERT_TRUE(f.glyph(window, 1, 10));
    });
  }
  // One request for each of the two frames, though four glyphs were painted. Only the first
  // request finds no tile and rasterises.
  EXPECT_EQ(f.atlas->requests, 2);
  EXPECT_EQ(f.text->rasterize_calls, 1);
}

TEST(WindowGlyphTest, AStaleGlyphOutOfSightIsSkippedButANewOneIsRasterised) {
  GlyphPaintFixture f;
  // Narrowed so that (200, 200) lies outside the mask and (20, 20) inside it.
  f.mode.content_mask = {{0, 0}, {50, 50}};
  f.paint(1, [&](Window& window, App&) {
    ASSERT_TRUE(f.glyph(window, 200, 200));
    EXPECT_EQ(f.atlas->requests, 1) << "never seen: rasterised even outside the mask";
    // The entry now remembers that it had a tile but no longer offers it, which is the state in
    // which a glyph out of sight can be skipped.
    window.glyph_cache().next_frame();
    ASSERT_TRUE(f.glyph(window, 200, 200));
    EXPECT_EQ(f.atlas->requests, 1) << "seen before, out of sight: no request";
    // The same glyph comes back into sight and needs its tile again, so the atlas gets its second
    // request.
    ASSERT_TRUE(f.glyph(window, 20, 20));
    EXPECT_EQ(f.atlas->requests, 2);
  });
}

TEST(WindowGlyphTest, TheGlyphCacheKeepsOneGlyphPerSlot) {
  GlyphCache cache;
  RenderGlyphParams a{.font_id = FontId{1}, .glyph_id = 7, .font_size = Pixels(12), .scale_factor = 1};
  EXPECT_FALSE(cache.lookup(a));
  cache.insert_bounds(a, {{DevicePixels(1), DevicePixels(2)}, {DevicePixels(3), DevicePixels(4)}});
  ASSERT_TRUE(cache.lookup(a));
  // Bounds may be stored before there is a tile; the entry is found, but has had none so far.
  EXPECT_FALSE(cache.lookup(a)->had_tile);
  cache.insert_tile(a, AtlasTile{.tile_id = 5});
  EXPECT_EQ(cache.lookup(a)->tile->tile_id, 5u);
  cache.next_frame();
  EXPECT_FALSE(cache.lookup(a)->tile) << "a tile of an earlier frame is not trusted";
  EXPECT_TRUE(cache.lookup(a)->had_tile);
  RenderGlyphParams b = a;
  // The variant is compared as well, so one glyph at two quarter positions is two different
  // entries.
  b.subpixel_variant.x = 1;
  EXPECT_FALSE(cache.lookup(b));
  // A glyph whose slot another took: its tile is not stored in the other's entry.
  RenderGlyphParams other = a;
  // Searches for another glyph id that falls into the same slot, so that the collision does not
  // depend on how slots are computed.
  other.glyph_id = 8;
  while (GlyphCache::slot_of(other) != GlyphCache::slot_of(a)) ++other.glyph_id;
  cache.insert_bounds(other, {});
  // The slot now belongs to the other glyph, so this insert must change nothing; otherwise the
  // other glyph would be drawn with the wrong tile.
  cache.insert_tile(a, AtlasTile{.tile_id = 9});
  EXPECT_FALSE(cache.lookup(a));
  EXPECT_FALSE(cache.lookup(other)->had_tile);
}

TEST(WindowPaintTest, LayoutBoundsMoveByTheOffsetSnappedToDevicePixels) {
  WindowPaintFixture f;
  f.paint(2, [&](Window& window, App& app) {
    Style style;
    LayoutId node = window.request_layout(style, {});
    window.compute_layout(node, {AvailableSpace::definite(100), AvailableSpace::definite(100)}, app);
    // Read before the offset is pushed, so the checks measure only what the offset adds.
    Bounds<Pixels> plain = window.layout_bounds(node);
    window.paint_state().element_offset_stack.push_back({Pixels(10.3f), Pixels(-0.25f)});
    Bounds<Pixels> moved = window.layout_bounds(node);
    // 10.3 at scale 2 is 20.6 device pixels; this rounds to 21, which is 10.5 logical pixels.
    EXPECT_EQ(moved.origin.x.value - plain.origin.x.value, 10.5f);
    EXPECT_EQ(moved.origin.y.value - plain.origin.y.value, 0.0f) << "-0.5 device pixels go toward zero";
  });
}

// The rectangle fills the whole document, so the icon's proportions are just those of the width
// and height passed in.
std::vector<uint8_t> svg_document(int width, int height) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) + "\"><rect width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) + "\"/></svg>";
  return std::vector<uint8_t>(svg.begin(), svg.end());
}

// Holds one icon, a filled 4 × 4 square, and counts the loads asked of it.
struct OneAsset final : AssetSource {
  int loads = 0;
  base::Result<std::optional<std::vector<uint8_t>>> load(std::string_view path) override {
    // Counted before the path is looked at, so a request for a missing asset counts as a load too.
    ++loads;
    // A missing asset is a success that holds nothing, which callers can tell apart from a failed
    // load.
    if (path != "icons/dot.svg") return std::optional<std::vector<uint8_t>>();
    return std::optional(svg_document(4, 4));
  }
  base::Result<std::vector<SharedString>> list(std::string_view) override { return std::vector<SharedString>{}; }
};

TEST(WindowPaintTest, SvgTilesNeedASizeAndAnAssetOrInlineBytes) {
  auto assets = std::make_shared<OneAsset>();
  SvgRenderer renderer(assets);
  // One side of zero is enough to fail, even though the asset exists.
  base::Result<std::optional<AtlasImage>> zero = svg_tile(renderer, *assets, AtlasSvgKey{"icons/dot.svg", {0, 8}}, {});
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().to_string(), "can't render at a zero size");
  base::Result<std::optional<AtlasImage>> missing =
      svg_tile(renderer, *assets, AtlasSvgKey{"icons/none.svg", {8, 8}}, {});
  // The outer result succeeds and the inner optional is empty; paint_svg relies on this to paint
  // nothing without an error.
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  base::Result<std::optional<AtlasImage>> loaded =
      svg_tile(renderer, *assets, AtlasSvgKey{"icons/dot.svg", {8, 8}}, {});
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ((*loaded)->size, (Size<int32_t>{8, 8}));
  int loads = assets->loads;
  std::string_view inline_svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="2" height="2"><rect width="2" height="2"/></svg>)";
  std::vector<uint8_t> bytes(inline_svg.begin(), inline_svg.end());
  ASSERT_TRUE(svg_tile(renderer, *assets, AtlasSvgKey{"inline", {6, 6}}, std::span<const uint8_t>(bytes)));
  // The key names no asset here, so the icon can only have come from the bytes.
  EXPECT_EQ(assets->loads, loads) << "inline bytes skip the asset source";
}

TEST(WindowPaintTest, IconsAreRasterisedAtTwiceTheirDeviceSizeAndShownAtHalfTheTileAboutTheirCentre) {
  struct Case {
    const char* key;
    float scale;
    Bounds<Pixels> bounds;
    int doc_width, doc_height;
    float opacity;
    std::optional<ContentMask> mask;  // logical pixels
    Size<int32_t> raster;
    SceneBounds sprite;
    float alpha;
    SceneBounds device_mask;
  };
  // The raster size is the one asked for, twice the device box, while the sprite follows the tile
  // that came back. In the second case a square icon asked for at 20 × 14 gives a 20 × 20 tile,
  // shown at 10 × 10. Its mask grows outward to whole pixels: 0.75 to 15.75 becomes 0 to 16.
  const Case cases[] = {
      {"whole pixels",
       1,
       px(10, 20, 16, 16),
       4,
       4,
       1,
       std::nullopt,
       {32, 32},
       {{10, 20}, {16, 16}},
       0.8f,
       {{0, 0}, {800, 600}}},
      // Edges 4.95 → 5, 15.45 → 15 and 7.5 → 7; the centre 3.5 less a quarter tile is −1.5 → −1.
      {"halves toward zero",
       1.5f,
       px(3.3f, 0, 7, 5),
       4,
       4,
       0.5f,
       ContentMask{{{0.5f, 0.5f}, {10, 10}}},
       {20, 14},
       {{5, -1}, {10, 10}},
       0.4f,
       {{0, 0}, {16, 16}}},
      // Only the width sets the scale: a tall icon's tile is taller than the box it was asked for.
      {"tall icon",
       1,
       px(0, 0, 10, 10),
       4,
       8,
       1.5f,
       std::nullopt,
       {20, 20},
       {{0, -5}, {10, 20}},
       0.8f,
       {{0, 0}, {800, 600}}},
  };
  // A quarter turn with a shift of 7 across. paint_svg must hand it to the sprite unchanged and
  // leave it out of the bounds.
  TransformationMatrix turned;
  turned.rotation_scale[0][1] = -1;
  turned.rotation_scale[1][0] = 1;
  turned.translation[0] = 7;
  for (const Case& c : cases) {
    WindowPaintFixture f;
    std::vector<uint8_t> bytes = svg_document(c.doc_width, c.doc_height);
    f.paint(c.scale, [&](Window& window, App& app) {
      window.paint_state().element_opacity = c.opacity;
      if (c.mask) window.paint_state().content_mask_stack.push_back(*c.mask);
      ASSERT_TRUE(window.paint_svg(c.bounds, c.key, std::span<const uint8_t>(bytes), turned,
                                   Hsla{0.6f, 0.5f, 0.4f, 0.8f}, app));
      const std::vector<MonochromeSprite>& sprites = window.next_frame().scene.monochrome_sprites;
      ASSERT_EQ(sprites.size(), 1u) << c.key;
      const MonochromeSprite& sprite = sprites[0];
      ASSERT_EQ(f.atlas->tiles.size(), 1u);
      // The key holds the size that was asked for, even where the tile's own size differs from it.
      EXPECT_EQ(f.atlas->tiles[0].first, (AtlasKey{AtlasSvgKey{c.key, c.raster}})) << c.key;
      EXPECT_EQ(sprite.tile.bounds, f.atlas->tiles[0].second.bounds) << c.key;
      EXPECT_EQ(sprite.bounds, c.sprite) << c.key;
      EXPECT_EQ(sprite.content_mask.bounds, c.device_mask) << c.key;
      EXPECT_FLOAT_EQ(sprite.color.a, c.alpha) << c.key;
      EXPECT_EQ(sprite.color.h, 0.6f);
      // No transition was passed, so the sprite has to be marked as one that does not move.
      EXPECT_EQ(sprite.pad, kStillSprite);
      EXPECT_EQ(sprite.transformation.rotation_scale[0][1], -1);
      EXPECT_EQ(sprite.transformation.translation[0], 7);
    });
  }
}

TEST(WindowPaintTest, IconTilesAreReusedPerKeyAndSizeAndAssetsComeFromTheAppsSource) {
  WindowPaintFixture f;
  auto assets = std::make_shared<OneAsset>();
  // With no inline bytes in the calls below, the icon has to come from this source.
  f.app->set_asset_source(assets);
  Hsla black{0, 0, 0, 1};
  f.paint(1, [&](Window& window, App& app) {
    // Refers to the scene's own vector, so each later check sees the sprites added since.
    const std::vector<MonochromeSprite>& sprites = window.next_frame().scene.monochrome_sprites;
    ASSERT_TRUE(window.paint_svg(px(0, 0, 8, 8), "icons/dot.svg", std::nullopt, {}, black, app));
    // Only the position differs from the call before, and the position is not part of the key.
    ASSERT_TRUE(window.paint_svg(px(20, 0, 8, 8), "icons/dot.svg", std::nullopt, {}, black, app));
    EXPECT_EQ(f.atlas->builds, 1) << "one tile for a key and size";
    EXPECT_EQ(assets->loads, 1);
    ASSERT_TRUE(window.paint_svg(px(40, 0, 9, 9), "icons/dot.svg", std::nullopt, {}, black, app));
    EXPECT_EQ(f.atlas->builds, 2) << "a new size is a new tile";
    ASSERT_EQ(sprites.size(), 3u);
    // The tile is 18 × 18 and the centre (44.5, 4.5); a quarter tile less is (40, 0), and half the
    // tile is 9 × 9.
    EXPECT_EQ(sprites[2].bounds, (SceneBounds{{40, 0}, {9, 9}}));

    ASSERT_TRUE(window.paint_svg(px(0, 0, 8, 8), "icons/none.svg", std::nullopt, {}, black, app))
        << "a missing asset is no error";
    // Unlike a missing asset, a box without width reports an error to the caller.
    base::Result<void> zero = window.paint_svg(px(0, 0, 0, 8), "icons/dot.svg", std::nullopt, {}, black, app);
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error().to_string(), "can't render at a zero size");
    EXPECT_EQ(sprites.size(), 3u) << "neither paints anything";
  });
}

TEST(WindowPaintDeathTest, AnImageFrameOutsideTheImageEndsTheProgram) {
  std::shared_ptr<DecodedImage> image = image_of(2, 2);
  // The image has one frame, so 0 is its only valid index. EXPECT_DEATH runs the call in a child
  // process, and the test program itself goes on.
  EXPECT_DEATH((void)image_frame_tile(*image, 1), "It's the caller's job to pass a valid frame index");
}

}  // namespace
}  // namespace brix
