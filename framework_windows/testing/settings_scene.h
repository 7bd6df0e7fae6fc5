#pragma once

#include <cstdint>
#include <vector>

#include "framework/scene/rounded_clip_scene.h"
#include "framework/scene/scene.h"
#include "framework_windows/directx_atlas.h"

// A settings-window-like frame at 1280x800: a rail, cards with shadows holding rows of
// bordered rounded controls, 300 quads in all, 40 card shadows, 2,000 glyph sprites in text
// lines and 20 colour icons. The frame benchmark draws it, and a test pins its pixels.
namespace brix_windows::testing {

inline constexpr uint32_t settings_width = 1280;
inline constexpr uint32_t settings_height = 800;

namespace settings_parts {

inline const brix::SceneBounds everywhere{{0, 0}, {float(settings_width), float(settings_height)}};

inline brix::Quad quad(float x, float y, float w, float h, brix::Hsla color, float radius, float border,
                       brix::Hsla border_color) {
  brix::Quad q;
  q.bounds = {{x, y}, {w, h}};
  q.content_mask.bounds = everywhere;
  q.background.solid = color;
  q.corner_radii = brix::Corners<float>::all(radius);
  q.border_widths = brix::Edges<float>::all(border);
  q.border_color = border_color;
  return q;
}

// A tile of made-up pixels: glyph masks (one byte) or colour icons (BGRA).
inline brix::AtlasTile tile(DirectXAtlas& atlas, brix::AtlasKey key, int32_t w, int32_t h, uint32_t seed, bool colour) {
  std::vector<uint8_t> pixels(size_t(w) * h * (colour ? 4 : 1));
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 37 + seed * 101) % 251);
  auto made = atlas.get_or_insert_with(key, [&]() -> base::Result<std::optional<brix::AtlasImage>> {
    return brix::AtlasImage{{w, h}, std::move(pixels)};
  });
  return *made.value();
}

}  // namespace settings_parts

// `hovered` is the rail item under the pointer, drawn with a half-tinted background.
inline brix::Scene settings_scene(DirectXAtlas& atlas, int hovered) {
  using namespace settings_parts;
  constexpr float width = settings_width, height = settings_height;
  brix::Scene scene;
  const brix::Hsla border{0.6f, 0.1f, 0.8f, 1};
  // The window and its navigation rail.
  scene.insert_primitive(quad(0, 0, width, height, {0.6f, 0.1f, 0.97f, 1}, 0, 0, border));
  scene.insert_primitive(quad(0, 0, 240, height, {0.6f, 0.1f, 0.93f, 1}, 0, 1, border));
  size_t quads = 2;
  for (int i = 0; i < 18; ++i, ++quads) {
    const float alpha = i == 2 ? 1.0f : i == hovered ? 0.5f : 0.0f;
    scene.insert_primitive(quad(12, 60 + i * 38.0f, 216, 32, {0.6f, 0.5f, 0.9f, alpha}, 8, 0, border));
  }
  // Cards with shadows, each holding rows with controls.
  std::vector<brix::AtlasTile> glyphs;
  for (uint32_t g = 0; g < 64; ++g) {
    glyphs.push_back(tile(atlas, {brix::AtlasGlyphKey{1, g, 14}}, 8, 14, g, false));
  }
  std::vector<brix::AtlasTile> icons;
  for (uint32_t i = 0; i < 20; ++i) icons.push_back(tile(atlas, {brix::AtlasImageKey{i + 1, 0}}, 24, 24, i, true));
  size_t glyph_count = 0;
  const auto text = [&](float x, float y, int letters) {
    for (int k = 0; k < letters && glyph_count < 2000; ++k, ++glyph_count) {
      brix::MonochromeSprite s;
      s.bounds = {{x + k * 8.0f, y}, {8, 14}};
      s.content_mask.bounds = everywhere;
      s.color = {0.6f, 0.2f, 0.15f, 1};
      s.tile = glyphs[(glyph_count * 7) % glyphs.size()];
      scene.insert_primitive(s);
    }
  };
  for (int i = 0; i < 18; ++i) text(44, 69 + i * 38.0f, 12);
  int icon = 0;
  for (int card = 0; card < 40; ++card) {
    const float x = 264 + (card % 4) * 252.0f;
    const float y = 16 + (card / 4) * 78.0f;
    // Shaped as a box shadow paints it: the blur reaches three radii beyond the card.
    brix::Shadow shadow;
    shadow.shape_bounds = {{x, y + 2}, {236, 70}};
    shadow.shape_corner_radii = brix::Corners<float>::all(10);
    shadow.bounds = {{x - 18, y + 2 - 18}, {236 + 36, 70 + 36}};
    shadow.content_mask.bounds = everywhere;
    shadow.blur_radius = 6;
    shadow.color = {0, 0, 0, 0.12f};
    scene.insert_primitive(shadow);
    scene.insert_primitive(quad(x, y, 236, 70, {0, 0, 1, 1}, 10, 1, border));
    ++quads;
    for (int row = 0; row < 6 && quads < 300; ++row, ++quads) {
      const float rx = x + 10 + (row % 3) * 74.0f;
      const float ry = y + 12 + (row / 3) * 28.0f;
      scene.insert_primitive(quad(rx, ry, 66, 22, {0.58f, 0.7f, 0.55f, row == 0 ? 1.0f : 0.15f}, 6, 1, border));
    }
    text(x + 14, y + 16, 24);
    text(x + 14, y + 44, 24);
    if (icon < 20) {
      brix::PolychromeSprite s;
      s.bounds = {{x + 200, y + 8}, {24, 24}};
      s.content_mask.bounds = everywhere;
      s.tile = icons[icon++];
      scene.insert_primitive(s);
    }
  }
  while (glyph_count < 2000) text(264, 790 - 14, 100);
  brix::RoundedClipScene::build(scene);
  return scene;
}

inline brix::Scene settings_scene(DirectXAtlas& atlas) { return settings_scene(atlas, -1); }

}  // namespace brix_windows::testing
