#include "framework/scene/snapped_quad.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"

namespace brix {
namespace {

constexpr float kSubpixelLimit = 4194304.0f;  // 2^22: beyond it a float has no 1/256 steps

float snap(float v) { return round_half_toward_zero(v); }

float snap_border(float width, float scale) {
  if (width == 0) return 0;
  return base::float_max(snap(base::float_max(width, 0.0f) * scale), 1.0f);
}

float ceil_to_256th(float v) { return std::fabs(256 * v) < kSubpixelLimit ? std::ceil(256 * v) / 256 : v; }
float floor_to_256th(float v) { return std::fabs(256 * v) < kSubpixelLimit ? std::floor(256 * v) / 256 : v; }

SceneBounds from_corners(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1 - x0, y1 - y0}}; }

bool all_zero(const Edges<float>& e) { return e.top == 0 && e.right == 0 && e.bottom == 0 && e.left == 0; }
bool all_zero(const Corners<float>& c) {
  return c.top_left == 0 && c.top_right == 0 && c.bottom_right == 0 && c.bottom_left == 0;
}

bool is_transparent(const Background& background) {
  if (background.tag == BackgroundTag::LinearGradient) {
    return background.colors[0].color.a == 0 && background.colors[1].color.a == 0;
  }
  return background.solid.a == 0;
}

Quad snapped(const QuadPaintContext& window, const PaintQuad& paint) {
  float s = window.scale_factor;
  float opacity = std::clamp(window.opacity, 0.0f, 1.0f);
  Quad quad;
  quad.border_style = paint.border_style;

  const SceneBounds& b = paint.bounds;
  float x0 = snap(b.origin.x * s), y0 = snap(b.origin.y * s);
  float x1 = snap((b.origin.x + b.size.width) * s), y1 = snap((b.origin.y + b.size.height) * s);
  quad.bounds = {{x0, y0}, {base::float_max(x1, x0) - x0, base::float_max(y1, y0) - y0}};

  quad.content_mask = outward_device_mask(window.content_mask, s);

  quad.background = paint.background;
  quad.background.solid.a *= opacity;
  quad.background.colors[0].color.a *= opacity;
  quad.background.colors[1].color.a *= opacity;
  quad.border_color = paint.border_color;
  quad.border_color.a *= opacity;
  const Corners<float>& r = paint.corner_radii;
  quad.corner_radii = {r.top_left * s, r.top_right * s, r.bottom_right * s, r.bottom_left * s};
  const Edges<float>& w = paint.border_widths;
  quad.border_widths = {snap_border(w.top, s), snap_border(w.right, s), snap_border(w.bottom, s),
                        snap_border(w.left, s)};
  return quad;
}

// The interior a rounded or translucent border leaves plainly filled: each corner's curve
// is kept out of it.
SceneBounds rounded_interior(const Quad& quad) {
  float w = quad.bounds.size.width, h = quad.bounds.size.height;
  float d = std::sqrt(w * w + h * h);
  if (d == 0) return {};
  auto inset_x = [&](float r, float bx) { return std::max(bx, r - (r - bx) * h / d); };
  auto inset_y = [&](float r, float by) { return std::max(by, r - (r - by) * w / d); };
  const Corners<float>& r = quad.corner_radii;
  const Edges<float>& e = quad.border_widths;
  float left = std::max(inset_x(r.top_left, e.left), inset_x(r.bottom_left, e.left));
  float right = std::max(inset_x(r.top_right, e.right), inset_x(r.bottom_right, e.right));
  float top = std::max(inset_y(r.top_left, e.top), inset_y(r.top_right, e.top));
  float bottom = std::max(inset_y(r.bottom_left, e.bottom), inset_y(r.bottom_right, e.bottom));
  const SceneBounds& b = quad.bounds;
  return from_corners(b.origin.x + left + 1, b.origin.y + top + 1, b.origin.x + w - right - 1,
                      b.origin.y + h - bottom - 1);
}

}  // namespace

ContentMask outward_device_mask(const SceneBounds& m, float s) {
  float x0 = std::floor(m.origin.x * s), y0 = std::floor(m.origin.y * s);
  ContentMask device{{{x0, y0}, {0, 0}}};
  if (m.size.width > 0 && m.size.height > 0) {
    float x1 = std::ceil((m.origin.x + m.size.width) * s), y1 = std::ceil((m.origin.y + m.size.height) * s);
    device.bounds.size = {base::float_max(x1, x0) - x0, base::float_max(y1, y0) - y0};
  }
  return device;
}

void paint_snapped_quad(Scene& scene, const QuadPaintContext& window, const PaintQuad& paint) {
  Quad quad = snapped(window, paint);
  bool background_visible = !is_transparent(quad.background);
  bool borders = !all_zero(quad.border_widths);
  if (!background_visible && (!borders || quad.border_color.a == 0)) return;
  if (!borders && all_zero(quad.corner_radii)) {
    scene.offer_and_insert(quad);
    return;
  }

  const SceneBounds& b = quad.bounds;
  SceneBounds inner;
  Quad band = quad;
  if (all_zero(quad.corner_radii) && quad.border_style == 0 && (!background_visible || quad.border_color.a == 1.0f)) {
    const Edges<float>& e = quad.border_widths;
    inner = from_corners(b.origin.x + e.left, b.origin.y + e.top, b.origin.x + b.size.width - e.right,
                         b.origin.y + b.size.height - e.bottom);
    band.background = Background{};
    band.background.solid = quad.border_color;
    band.border_widths = {};
    band.corner_radii = {};
  } else {
    inner = rounded_interior(quad);
  }
  if (has_area(inner)) {
    inner = from_corners(ceil_to_256th(inner.origin.x), ceil_to_256th(inner.origin.y),
                         floor_to_256th(inner.origin.x + inner.size.width),
                         floor_to_256th(inner.origin.y + inner.size.height));
  }
  if (!has_area(inner)) {
    scene.offer_and_insert(band);
    return;
  }

  float bx0 = b.origin.x, by0 = b.origin.y, bx1 = b.origin.x + b.size.width, by1 = b.origin.y + b.size.height;
  float ix0 = inner.origin.x, iy0 = inner.origin.y;
  float ix1 = inner.origin.x + inner.size.width, iy1 = inner.origin.y + inner.size.height;
  auto piece = [&](Quad piece, const SceneBounds& area) {
    piece.content_mask.bounds = clip_to(quad.content_mask.bounds, area);
    scene.offer_and_insert(piece);
  };
  scene.start_capture();
  if (background_visible) {
    Quad interior = quad;
    interior.border_widths = {};
    interior.corner_radii = {};
    piece(interior, inner);
  }
  piece(band, from_corners(bx0, by0, bx1, iy0));
  piece(band, from_corners(bx0, iy1, bx1, by1));
  piece(band, from_corners(bx0, iy0, ix0, iy1));
  piece(band, from_corners(ix1, iy0, bx1, iy1));
  scene.finish_capture();
}

}  // namespace brix
