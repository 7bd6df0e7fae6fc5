#include "framework/scene/path_paint.h"

#include "framework/path_winding/clip_prepared.h"
#include "framework/path_winding/curve_snap.h"
#include "framework/path_winding/prepare_path.h"

namespace brix {
namespace {

// The mask in device pixels with its corners on the grid: its size is what lies between the
// snapped corners, never a snapped size, so that touching masks stay touching.
SceneBounds snapped_mask(const Bounds<Pixels>& mask, float scale) {
  auto axis = [scale](float origin, float size, float& out_origin, float& out_size) {
    float scaled_origin = origin * scale;
    float scaled_size = size * scale;
    out_origin = snap_to_256th(scaled_origin);
    out_size = snap_to_256th(scaled_origin + scaled_size) - out_origin;
  };
  SceneBounds out;
  axis(mask.origin.x.value, mask.size.width.value, out.origin.x, out.size.width);
  axis(mask.origin.y.value, mask.size.height.value, out.origin.y, out.size.height);
  return out;
}

}  // namespace

Path build_path_paint(VectorPath path, float scale_factor, const Bounds<Pixels>& content_mask,
                      const Background& background) {
  const SceneBounds mask = snapped_mask(content_mask, scale_factor);
  Path out;
  out.geometry = path_winding::clip_prepared(path_winding::prepare_path(path, scale_factor), mask);
  out.paint.bounds = out.geometry->bounds;
  out.paint.content_mask = ContentMask{mask};
  out.paint.color = background;
  out.paint.even_odd = path.fill != 0 ? 1 : 0;
  out.paint.pad = 0;
  out.bounds = out.geometry->paint_bounds();
  // The caller's share of the curves ends here, not whenever its argument happens to go.
  path.curves.reset();
  return out;
}

}  // namespace brix
