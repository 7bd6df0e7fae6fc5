/*
 * Gives the retained layers a primitive's paint extent, cut to its content mask.
 */
#include "framework/fast/layers/layer_primitive.h"

namespace brix {

SceneBounds primitive_paint_bounds(const Primitive& primitive) {
  PaintBounds extent = paint_bounds(primitive);
  return clip_to(extent.bounds, extent.content_mask.bounds);
}

}  // namespace brix
