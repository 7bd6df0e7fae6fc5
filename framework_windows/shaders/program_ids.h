#pragma once

#include <memory>

#include "host/gpu/lane_width.h"
#include "host/gpu/objects.h"

namespace host::gpu {
class ProgramLibrary;
}

// The renderer's fifteen shader programs, by the ids the device creates shaders from.
namespace brix_windows::shaders {

enum RendererProgram : host::gpu::ProgramId {
  quad_vertex = 0x100,
  quad_pixel,
  opaque_quad_vertex,
  opaque_quad_pixel,
  shadow_vertex,
  shadow_pixel,
  underline_vertex,
  underline_pixel,
  sprite_vertex,  // monochrome and subpixel sprites
  monochrome_sprite_pixel,
  subpixel_sprite_pixel,
  polychrome_sprite_vertex,
  polychrome_sprite_pixel,
  path_vertex,
  path_pixel,
};

// The library of all fifteen, for the device.
std::shared_ptr<const host::gpu::ProgramLibrary> renderer_programs();

// Every family's programs of one lane build: the four-lane build adds the vertex programs and
// the four-lane pixel programs, the eight-lane build its pixel programs.
inline namespace narrow_lanes {
void add_lane_programs(host::gpu::ProgramLibrary& library);
}
inline namespace wide_lanes {
void add_lane_programs(host::gpu::ProgramLibrary& library);
}

}  // namespace brix_windows::shaders

// Each program family adds its programs.
namespace brix_windows::shaders::inline HOST_GPU_LANES {

void add_quad_programs(host::gpu::ProgramLibrary& library);
void add_shadow_programs(host::gpu::ProgramLibrary& library);
void add_underline_programs(host::gpu::ProgramLibrary& library);
void add_sprite_programs(host::gpu::ProgramLibrary& library);
void add_path_programs(host::gpu::ProgramLibrary& library);

}  // namespace brix_windows::shaders::inline HOST_GPU_LANES
