#pragma once

#include "framework/scene/primitives.h"
#include "framework_windows/shaders/shader_math.h"
#include "host/gpu/program.h"

// What the quad pixel program computes for one pixel, before clip shapes.
namespace brix_windows::shaders {

// A quad drawn as one flat colour: solid fill, no corner radii, no borders.
bool is_plain_solid_rectangle(const brix::Quad& quad);
// A plain solid rectangle that is also opaque: the opaque pre-pass draws it.
bool is_solid_opaque(const brix::Quad& quad);

// Coverage of a dashed border at the pixel centre (px, py): dashes of two border widths and
// gaps of one, stretched so that whole periods fill each side, or the whole rounded outline.
float dash_coverage(const brix::Quad& quad, float px, float py);

// The quad's colour at the pixel centre (px, py): fill, border and outer edge; `stops` and
// `border` are what the vertex program passes (the fill stops and the border's RGBA).
Rgba shade_quad(const brix::Quad& quad, const FillStops& stops, const Rgba& border, float px, float py);

// The lanes whose pixel centres lie inside the border's inner edge and away from the corners,
// where shade_quad gives the fill alone; decided with the same arithmetic as shade_quad.
host::gpu::LaneI quad_interior(const brix::Quad& quad, host::gpu::LaneF px, host::gpu::LaneF py);

}  // namespace brix_windows::shaders
