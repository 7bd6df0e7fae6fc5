#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "framework/scene/layer_tiles.h"
#include "framework/scene/rounded_clip_scene.h"
#include "framework/scene/scene.h"
#include "framework_windows/directx_atlas.h"
#include "framework_windows/testing/settings_scene.h"

// A settings-like window whose frames change the way a user changes them: a button under the
// pointer, a list scrolled, a label edited, an image swapped, a panel moved, the window resized.
// The panel is either painted straight into the window or shown as a retained layer through
// its tiles.
namespace brix_windows::testing {

struct ChangingFrame {
  uint32_t width = 640;
  uint32_t height = 400;
  int hovered = -1;  // the rail button under the pointer, or none
  float scroll = 0;  // how far the list is scrolled down
  std::string label = "Wallpaper settings";
  int image = 0;  // which picture the header shows
  float panel_x = 0, panel_y = 0;
  bool panel_as_layer = false;
};

namespace changing_parts {

inline constexpr uint32_t kPanelLayer = 7;
inline constexpr uint32_t kPanelTile = 64;
inline constexpr float kRowHeight = 36;

inline brix::Quad box(float x, float y, float w, float h, brix::Hsla color, float radius, float border,
                      const brix::SceneBounds& mask) {
  brix::Quad q = settings_parts::quad(x, y, w, h, color, radius, border, {0.6f, 0.1f, 0.75f, 1});
  q.content_mask.bounds = mask;
  return q;
}

inline brix::Shadow card_shadow(float x, float y, float w, float h, const brix::SceneBounds& mask) {
  brix::Shadow s;
  s.shape_bounds = {{x, y + 2}, {w, h}};
  s.shape_corner_radii = brix::Corners<float>::all(8);
  s.bounds = {{x - 12, y + 2 - 12}, {w + 24, h + 24}};
  s.content_mask.bounds = mask;
  s.blur_radius = 4;
  s.color = {0, 0, 0, 0.15f};
  return s;
}

inline void text(brix::Scene& scene, DirectXAtlas& atlas, const std::string& letters, float x, float y,
                 const brix::SceneBounds& mask, brix::Hsla color = {0.6f, 0.2f, 0.15f, 1}) {
  for (size_t k = 0; k < letters.size(); ++k) {
    const uint32_t glyph = uint8_t(letters[k]);
    if (glyph == ' ') continue;
    brix::MonochromeSprite s;
    s.bounds = {{x + float(k) * 8, y}, {8, 14}};
    s.content_mask.bounds = mask;
    s.color = color;
    s.tile = settings_parts::tile(atlas, {brix::AtlasGlyphKey{1, glyph, 14}}, 8, 14, glyph, false);
    scene.insert_primitive(s);
  }
}

// What the panel paints in its own coordinates, 120 x 100.
inline void paint_panel(brix::Scene& scene, float dx, float dy, const brix::SceneBounds& mask) {
  scene.insert_primitive(box(dx, dy, 120, 100, {0.12f, 0.6f, 0.85f, 1}, 10, 1, mask));
  scene.insert_primitive(box(dx + 14, dy + 16, 60, 20, {0.95f, 0.6f, 0.5f, 1}, 6, 0, mask));
  scene.insert_primitive(box(dx + 14, dy + 52, 92, 30, {0.4f, 0.5f, 0.45f, 1}, 0, 0, mask));
}

inline void show_panel_tiles(brix::Scene& scene, float x, float y) {
  brix::Scene content;
  paint_panel(content, 0, 0, {{-1e4f, -1e4f}, {2e4f, 2e4f}});
  brix::RoundedClipScene::build(content);
  brix::LayerTileRecord record;
  record.id = kPanelLayer;
  record.tile_size = kPanelTile;
  record.generation = 1;
  record.paint_states = brix::new_paint_state(std::move(content));
  scene.layer_tiles.push_back(std::move(record));
  for (int32_t ty = 0; ty < 2; ++ty) {
    for (int32_t tx = 0; tx < 2; ++tx) {
      brix::PolychromeSprite s;
      s.bounds = {{x + float(tx * kPanelTile), y + float(ty * kPanelTile)}, {float(kPanelTile), float(kPanelTile)}};
      s.content_mask.bounds = {{0, 0}, {1e4f, 1e4f}};
      s.tile.texture_id = {brix::kLayerTileTextureBase + kPanelLayer, brix::kLayerTileTextureKind};
      s.tile.tile_id = (uint32_t(tx + 2048) << 16) | uint32_t(ty + 2048);
      s.tile.bounds = {{0, 0}, {int32_t(kPanelTile), int32_t(kPanelTile)}};
      scene.insert_primitive(s);
    }
  }
}

}  // namespace changing_parts

inline brix::Scene changing_scene(DirectXAtlas& atlas, const ChangingFrame& f) {
  using namespace changing_parts;
  const float width = float(f.width), height = float(f.height);
  const brix::SceneBounds window{{0, 0}, {width, height}};
  brix::Scene scene;
  scene.insert_primitive(box(0, 0, width, height, {0.6f, 0.1f, 0.97f, 1}, 0, 0, window));
  // The rail and its buttons.
  scene.insert_primitive(box(0, 0, 200, height, {0.6f, 0.1f, 0.93f, 1}, 0, 1, window));
  const int buttons = int((height - 60) / 34);
  for (int i = 0; i < buttons; ++i) {
    const brix::Hsla fill = i == f.hovered ? brix::Hsla{0.6f, 0.5f, 0.85f, 1} : brix::Hsla{0.6f, 0.2f, 0.95f, 1};
    scene.insert_primitive(box(12, 50 + i * 34.0f, 176, 28, fill, 6, 1, window));
    text(scene, atlas, "Section " + std::to_string(i + 1), 24, 57 + i * 34.0f, window);
  }
  // The header: a label and a picture.
  text(scene, atlas, f.label, 220, 18, window, {0.6f, 0.3f, 0.1f, 1});
  brix::PolychromeSprite picture;
  picture.bounds = {{width - 72, 8}, {48, 36}};
  picture.content_mask.bounds = window;
  picture.tile = settings_parts::tile(atlas, {brix::AtlasImageKey{uint64_t(100 + f.image), 0}}, 48, 36,
                                      uint32_t(7 + f.image), true);
  scene.insert_primitive(picture);
  // The list: a flat region clipping rows of their own content. (A rounded card or a shadow
  // behind it would have to be drawn again wherever the rows move over it.)
  const float list_x = 220, list_y = 60, list_w = std::max(width - 220 - 200, 200.0f), list_h = height - 80;
  scene.insert_primitive(box(list_x, list_y, list_w, list_h, {0, 0, 1, 1}, 0, 0, window));
  const brix::SceneBounds rows_mask{{list_x, list_y}, {list_w, list_h}};
  const int first = std::max(0, int(f.scroll / kRowHeight) - 1);
  const int last = int((f.scroll + list_h) / kRowHeight) + 1;
  for (int r = first; r <= last; ++r) {
    const float y = list_y + r * kRowHeight - f.scroll;
    scene.insert_primitive(
        box(list_x, y, list_w, kRowHeight - 1, {0.55f, 0.3f, 0.9f + 0.004f * float(r % 20), 1}, 0, 0, rows_mask));
    scene.insert_primitive(box(list_x + 12, y + 8, 20, 20, {0.05f * float(r % 20), 0.6f, 0.5f, 1}, 10, 0, rows_mask));
    text(scene, atlas, "Feed number " + std::to_string(r + 1), list_x + 44, y + 11, rows_mask);
  }
  // The panel beside the list.
  const float panel_x = list_x + list_w + 40 + f.panel_x, panel_y = 80 + f.panel_y;
  scene.insert_primitive(card_shadow(panel_x, panel_y, 120, 100, window));
  if (f.panel_as_layer) {
    show_panel_tiles(scene, panel_x, panel_y);
  } else {
    paint_panel(scene, panel_x, panel_y, window);
  }
  brix::RoundedClipScene::build(scene);
  return scene;
}

}  // namespace brix_windows::testing
