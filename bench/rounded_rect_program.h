#pragma once

#include "host/gpu/lane_width.h"
#include "host/gpu/program.h"

// The device benchmark's program: a translucent rounded rectangle per instance of the shapes
// bound at t1, shaped like the renderer's quad program (record read by instance, distance to
// the rounded box, coverage, interior early-out). Built for four lanes and for eight.
namespace bench {

enum RoundedRectProgram : host::gpu::ProgramId { rounded_rect_vertices = 1, rounded_rect_pixels };

// The four-lane build adds the vertex program and its pixel program, the eight-lane build its
// pixel program.
inline namespace narrow_lanes {
void add_rounded_rect_programs(host::gpu::ProgramLibrary& library);
}
inline namespace wide_lanes {
void add_rounded_rect_programs(host::gpu::ProgramLibrary& library);
}

}  // namespace bench
