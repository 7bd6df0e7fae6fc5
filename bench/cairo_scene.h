#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/scene/scene.h"

// A finished scene's shadows, quads and sprites drawn with cairo into an ARGB32 image surface,
// the way a cairo toolkit draws them: rounded rectangles filled and their borders filled as
// rings, each shadow's shape masked into an A8 surface and blurred there with three box passes
// each way (the usual stand-in for a Gaussian of the same sigma), glyphs and icons as image
// masks and sources. The frame benchmark draws the same scene through the window renderer.
namespace bench {

// The pixels of an atlas tile as the atlas holds them: one byte a texel for glyph tiles,
// straight BGRA for colour tiles.
using TilePixels = std::function<std::vector<uint8_t>(const brix::AtlasTile&)>;

class CairoScene {
 public:
  CairoScene(const brix::Scene& scene, uint32_t width, uint32_t height, const TilePixels& tile_pixels);
  ~CairoScene();
  CairoScene(const CairoScene&) = delete;
  CairoScene& operator=(const CairoScene&) = delete;

  void draw();
  // The surface's pixels, premultiplied BGRA as cairo keeps them.
  cairo_surface_t* surface() const { return surface_; }

 private:
  struct Item {
    uint32_t order;
    int kind;  // batch-kind order: shadow, quad, monochrome sprite, polychrome sprite
    size_t index;
  };
  struct TileSurface {
    brix::AtlasTile tile;
    cairo_surface_t* surface;
  };

  void draw_shadow(const brix::Shadow& shadow);
  void draw_quad(const brix::Quad& quad);
  cairo_surface_t* tile_surface(const brix::AtlasTile& tile) const;

  const brix::Scene& scene_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
  std::vector<Item> items_;
  std::vector<TileSurface> tiles_;
  cairo_surface_t* shadow_mask_ = nullptr;
  std::vector<uint8_t> blur_row_;
};

}  // namespace bench
