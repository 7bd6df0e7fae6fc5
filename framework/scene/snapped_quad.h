#pragma once

#include <cstdint>

#include "framework/scene/scene.h"

namespace brix {

// A filled or bordered box in logical pixels.
struct PaintQuad {
  uint32_t border_style = 0;  // 0 solid; other values pass through to the quad
  Background background;
  SceneBounds bounds;
  Corners<float> corner_radii;
  Edges<float> border_widths;
  Hsla border_color;
};

// What painting a box reads of the window.
struct QuadPaintContext {
  float scale_factor = 1;
  float opacity = 1;
  // The current content mask in logical pixels: the top of the window's stack, or the whole
  // window from (0, 0).
  SceneBounds content_mask;
  // Styled boxes wholly outside the content mask build no primitives. Off, they are built and
  // the scene drops them: what the frame shows is the same either way.
  bool skip_masked_out_boxes = true;
};

// A logical content mask in device pixels, widened to whole pixels; no size when the logical
// mask has no area.
ContentMask outward_device_mask(const SceneBounds& mask, float scale_factor);

// Paints a box with its edges and borders on whole device pixels. A bordered or rounded box
// becomes a plain interior and four edge bands under one draw order, so the interior draws
// as a cheap rectangle.
void paint_snapped_quad(Scene& scene, const QuadPaintContext& window, const PaintQuad& quad);

}  // namespace brix
