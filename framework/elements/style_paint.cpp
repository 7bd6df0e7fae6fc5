#include <algorithm>
#include <cmath>

#include "framework/elements/element_window.h"
#include "framework/scene/bounds_ops.h"
#include "framework/scene/rounded_clip.h"
#include "framework/scene/snapped_quad.h"
#include "framework/style/overflow_clip.h"
#include "framework/style/paint_reach.h"
#include "framework/style/shadow_paint.h"
#include "framework/style/style.h"

namespace brix {
namespace {

bool is_invisible(const Background& background) {
  if (background.tag == BackgroundTag::LinearGradient) {
    return background.colors[0].color.a == 0 && background.colors[1].color.a == 0;
  }
  return background.solid.a == 0;
}

Hsla fill_color(const Background& background) {
  return background.tag == BackgroundTag::LinearGradient ? background.colors[0].color : background.solid;
}

}  // namespace

void Style::paint(const Bounds<Pixels>& bounds, ElementWindow& window, App& app,
                  FunctionRef<void(ElementWindow&, App&)> content) const {
  Pixels rem_size = window.rem_size();
  QuadPaintContext quad_context = window.quad_paint_context();
  Scene& scene = window.scene();

  // A box the content mask hides (a row scrolled out of a page) builds no primitives: the
  // scene would drop each of them after snapping it. Its content still paints, since children
  // may lie outside it.
  const bool reaches = !quad_context.skip_masked_out_boxes ||
                       box_reaches_mask(bounds, box_shadow, quad_context.content_mask, quad_context.scale_factor);
  Corners<Pixels> radii;
  if (reaches) {
    float limit = std::fmin(bounds.size.width.value, bounds.size.height.value) * 0.5f;
    auto radius = [&](const AbsoluteLength& r) { return Pixels(std::fmin(r.to_pixels(rem_size).value, limit)); };
    radii = {radius(corner_radii.top_left), radius(corner_radii.top_right), radius(corner_radii.bottom_right),
             radius(corner_radii.bottom_left)};
  }
  const Corners<float> radii_px{radii.top_left.value, radii.top_right.value, radii.bottom_right.value,
                                radii.bottom_left.value};

  if (reaches) {
    paint_shadows(scene, quad_context, bounds, radii, box_shadow);
    if (background && !is_invisible(*background)) {
      Hsla edge = fill_color(*background);
      edge.a = 0;
      paint_snapped_quad(scene, quad_context,
                         PaintQuad{border_style.value, *background, scene_bounds(bounds), radii_px, {}, edge});
    }
    paint_inset_shadows(scene, quad_context, bounds, radii, box_shadow);
  }

  paint_clipped_content(scene, overflow_clip(*this, bounds, rem_size, quad_context.scale_factor), [&] {
    window.with_text_style(text.is_empty() ? nullptr : &text, [&] { content(window, app); });
  });

  const Edges<AbsoluteLength>& widths = border_widths;
  bool has_width =
      widths.top.value != 0 || widths.right.value != 0 || widths.bottom.value != 0 || widths.left.value != 0;
  if (reaches && border_color && border_color->a != 0 && has_width) {
    auto px = [&](const AbsoluteLength& w) { return w.to_pixels(rem_size).value; };
    Edges<float> widths_px{px(widths.top), px(widths.right), px(widths.bottom), px(widths.left)};
    Background clear;
    clear.solid = {border_color->h, border_color->s, border_color->l, 0};
    paint_snapped_quad(scene, quad_context,
                       PaintQuad{border_style.value, clear, scene_bounds(bounds), radii_px, widths_px, *border_color});
  }
}

}  // namespace brix
