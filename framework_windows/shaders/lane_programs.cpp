#include "framework_windows/shaders/program_ids.h"

namespace brix_windows::shaders::inline HOST_GPU_LANES {

void add_lane_programs(host::gpu::ProgramLibrary& library) {
  add_quad_programs(library);
  add_shadow_programs(library);
  add_underline_programs(library);
  add_sprite_programs(library);
  add_path_programs(library);
}

}  // namespace brix_windows::shaders::inline HOST_GPU_LANES
