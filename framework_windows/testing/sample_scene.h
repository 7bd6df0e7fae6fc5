#pragma once

#include <vector>

#include "framework/path_winding/path_winding.h"
#include "framework/path_winding/vector_path_builder.h"
#include "framework/scene/rounded_clip_scene.h"
#include "framework/scene/scene_test_support.h"
#include "framework/testing/circle_path.h"
#include "framework_windows/testing/offscreen_renderer.h"

// A scene with every kind the renderer draws, big opaque rectangles that hide some of it, and
// rounded clips, one inside another.
namespace brix_windows::testing {

using brix::testing::rect;

inline brix::Hsla hsla(float h, float s, float l, float a) { return {h, s, l, a}; }

inline brix::Quad filled(brix::SceneBounds bounds, brix::Hsla color, float radius = 0, float border = 0,
                         brix::Hsla border_color = {}) {
  brix::Quad q = brix::testing::quad(bounds);
  q.background.solid = color;
  q.corner_radii = brix::Corners<float>::all(radius);
  q.border_widths = brix::Edges<float>::all(border);
  q.border_color = border_color;
  return q;
}

inline brix::Path circle_path(float cx, float cy, float r, brix::Hsla color) {
  brix::VectorPathBuilder builder;
  brix::testing::add_circle(builder, cx, cy, r);
  brix::PreparedPath prepared = brix::compute_path_winding(std::move(builder).build().value(), 1.0f);
  const brix::Bounds<float> paint = prepared.paint_bounds();
  brix::Path path = brix::testing::path(paint, brix::make_rc<brix::PreparedPath>(std::move(prepared)));
  path.paint.color.solid = color;
  return path;
}

// A checker of two colours, BGRA straight alpha.
inline std::vector<uint8_t> checker(int32_t size, bool opaque) {
  std::vector<uint8_t> pixels(size_t(size) * size * 4);
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      uint8_t* p = &pixels[(size_t(y) * size + x) * 4];
      const bool dark = ((x / 4) + (y / 4)) % 2 == 0;
      p[0] = dark ? 200 : 30;
      p[1] = dark ? 60 : 180;
      p[2] = dark ? 20 : 240;
      p[3] = opaque ? 255 : uint8_t(128 + x * 4);
    }
  }
  return pixels;
}

// A disc mask of one byte per pixel.
inline std::vector<uint8_t> disc(int32_t size) {
  std::vector<uint8_t> mask(size_t(size) * size);
  const float c = size / 2.0f;
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      const float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
      mask[size_t(y) * size + x] = uint8_t(std::clamp((c - d) * 255.0f, 0.0f, 255.0f));
    }
  }
  return mask;
}

// 200 x 150 pixels of everything; the sprites' tiles go into the atlas. With a banner, a
// rounded bar lies over the middle of it all: the same frame with something changed.
inline brix::Scene sample_scene(DirectXAtlas& atlas, bool banner) {
  brix::Scene scene;
  const brix::AtlasTile icon = atlas_tile(atlas, {brix::AtlasImageKey{1, 0}}, 16, 16, checker(16, false));
  const brix::AtlasTile photo = atlas_tile(atlas, {brix::AtlasImageKey{2, 0}}, 16, 16, checker(16, true));
  const brix::AtlasTile glyph = atlas_tile(atlas, {brix::AtlasSvgKey{"disc", {12, 12}}}, 12, 12, disc(12));

  brix::Shadow shadow = brix::testing::shadow(rect(20, 20, 60, 40));
  shadow.blur_radius = 4;
  shadow.corner_radii = brix::Corners<float>::all(6);
  shadow.color = hsla(0, 0, 0, 0.5f);
  scene.insert_primitive(shadow);
  scene.insert_primitive(filled(rect(20, 20, 60, 40), hsla(0.6f, 0.7f, 0.5f, 1), 6, 2, hsla(0.1f, 0.9f, 0.5f, 1)));
  scene.insert_primitive(filled(rect(5, 70, 90, 70), hsla(0.3f, 0.5f, 0.6f, 0.6f)));
  // An opaque rectangle above some of it: an occluder.
  scene.insert_primitive(filled(rect(60, 60, 80, 70), hsla(0.9f, 0.4f, 0.4f, 1)));
  for (int i = 0; i < 6; ++i) {
    brix::MonochromeSprite s = brix::testing::glyph(rect(100 + i * 14.0f, 8, 12, 12));
    s.tile = glyph;
    s.color = hsla(0.05f * i, 0.8f, 0.3f, 1);
    scene.insert_primitive(s);
  }
  brix::Underline line = brix::testing::underline(rect(100, 22, 80, 2));
  line.color = hsla(0.0f, 0.8f, 0.4f, 1);
  line.thickness = 2;
  scene.insert_primitive(line);
  scene.insert_primitive(circle_path(160, 50, 15, hsla(0.75f, 0.6f, 0.5f, 0.9f)));
  brix::PolychromeSprite colour = brix::testing::image(rect(100, 40, 32, 32));
  colour.tile = photo;
  colour.tile.texture_id = photo.texture_id;
  scene.insert_primitive(colour);

  // A rounded clip holding a nested one; the content of both is partly hidden by a later quad.
  scene.push_rounded_clip(brix::testing::open_clip(rect(100, 80, 90, 60), 14));
  scene.insert_primitive(filled(rect(90, 70, 110, 80), hsla(0.15f, 0.8f, 0.6f, 1)));
  brix::PolychromeSprite tinted = brix::testing::image(rect(104, 84, 24, 24));
  tinted.tile = icon;
  scene.insert_primitive(tinted);
  scene.push_rounded_clip(brix::testing::open_clip(rect(140, 95, 40, 40), 20));
  scene.insert_primitive(filled(rect(130, 90, 60, 60), hsla(0.55f, 0.8f, 0.4f, 0.8f)));
  scene.push_rounded_clip(brix::testing::close_clip());
  scene.push_rounded_clip(brix::testing::close_clip());
  scene.insert_primitive(filled(rect(150, 120, 45, 25), hsla(0.0f, 0.0f, 0.2f, 1), 0, 1, hsla(0, 0, 0.9f, 1)));
  if (banner) scene.insert_primitive(filled(rect(30, 40, 120, 30), hsla(0.45f, 0.8f, 0.45f, 1), 8));
  brix::RoundedClipScene::build(scene);
  return scene;
}

inline brix::Scene sample_scene(DirectXAtlas& atlas) { return sample_scene(atlas, false); }
inline brix::Scene sample_scene(OffscreenRenderer& r) { return sample_scene(*r.renderer->atlas()); }

}  // namespace brix_windows::testing
