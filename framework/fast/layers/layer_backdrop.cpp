/*
 * Finds the colour that can stand in for what lies below a layer. The operations painted so far
 * are searched for the topmost primitive touching the clip, and that primitive must then pass a
 * chain of tests; the first one failed gives no colour. The window entry point supplies its
 * current clip and scene to the same search.
 */
#include "framework/fast/layers/layer_backdrop.h"

#include "framework/fast/layers/device_clip.h"
#include "framework/fast/layers/layer_primitive.h"
#include "framework/window/window.h"

namespace brix {
namespace {

// Shared edges count as covering, so a quad with exactly the clip's bounds passes.
bool contains(const SceneBounds& outer, const SceneBounds& inner) {
  return outer.origin.x <= inner.origin.x && outer.origin.y <= inner.origin.y &&
         outer.origin.x + outer.size.width >= inner.origin.x + inner.size.width &&
         outer.origin.y + outer.size.height >= inner.origin.y + inner.size.height;
}

// The clip lies inside the quad's border, when the quad shows one.
bool inside_border(const Quad& quad, const SceneBounds& clip) {
  // A border is taken as shown only when its colour has some alpha and at least one side has a
  // width.
  const Edges<float>& w = quad.border_widths;
  const bool has_border = w.top > 0 || w.right > 0 || w.bottom > 0 || w.left > 0;
  if (!(quad.border_color.a > 0 && has_border)) return true;
  const SceneBounds& b = quad.bounds;
  return clip.origin.x >= b.origin.x + w.left && clip.origin.y >= b.origin.y + w.top &&
         clip.origin.x + clip.size.width <= b.origin.x + b.size.width - w.right &&
         clip.origin.y + clip.size.height <= b.origin.y + b.size.height - w.bottom;
}

// No rounded corner of the quad reaches into the clip: the square of each radius in its
// corner misses it.
bool corners_outside(const Quad& quad, const SceneBounds& clip) {
  const SceneBounds& b = quad.bounds;
  const float right = b.origin.x + b.size.width, bottom = b.origin.y + b.size.height;
  const Corners<float>& r = quad.corner_radii;
  const struct {
    float radius, x, y;
  } corners[] = {{r.top_left, b.origin.x, b.origin.y},
                 {r.top_right, right - r.top_right, b.origin.y},
                 {r.bottom_right, right - r.bottom_right, bottom - r.bottom_right},
                 {r.bottom_left, b.origin.x, bottom - r.bottom_left}};
  for (const auto& corner : corners) {
    // In a 400 x 300 quad a bottom right radius of 120 has its square at (280, 180), which reaches
    // into a clip ending at (300, 200); with 90 it starts at (310, 210) and misses.
    if (corner.radius > 0 && intersects({{corner.x, corner.y}, {corner.radius, corner.radius}}, clip)) return false;
  }
  return true;
}

}  // namespace

std::optional<Rgba> backdrop_under(std::span<const SceneOp> operations, const SceneBounds& device_clip) {
  const Primitive* top = nullptr;
  uint32_t top_order = 0;
  size_t at_top_order = 0;
  for (const SceneOp& op : operations) {
    const Primitive* primitive = as_primitive(op);
    if (primitive == nullptr || !intersects(primitive_paint_bounds(*primitive), device_clip)) continue;
    const uint32_t order = order_of(*primitive);
    // The draw order decides, not the place in the list. A higher order restarts the tie count at
    // 1.
    if (top == nullptr || order > top_order) {
      top = primitive;
      top_order = order;
      at_top_order = 1;
    } else if (order == top_order) {
      ++at_top_order;
    }
  }
  const Quad* quad = top ? std::get_if<Quad>(top) : nullptr;
  // With two primitives at the top order there is no single topmost one, so a tie gives no colour
  // even if both are quads of the same colour.
  if (quad == nullptr || at_top_order != 1 || quad->border_style > 1) return std::nullopt;
  // Written as a negated comparison so that an alpha of NaN is refused as well.
  if (quad->background.tag != BackgroundTag::Solid || !(quad->background.solid.a >= 1.0f)) return std::nullopt;
  // What counts is the part of the quad its own mask lets show.
  if (!contains(clip_to(quad->bounds, quad->content_mask.bounds), device_clip)) return std::nullopt;
  if (!inside_border(*quad, device_clip) || !corners_outside(*quad, device_clip)) return std::nullopt;
  return to_rgba(quad->background.solid);
}

std::optional<Rgba> find_layer_backdrop(Window& window) {
  const SceneBounds clip = content_mask_device(window).pixels;
  if (window.platform_window().background_appearance() != 0) return std::nullopt;
  const OpList& ops = window.scene().ops;
  return backdrop_under({ops.begin(), ops.end()}, clip);
}

}  // namespace brix
