#include "framework_windows/shaders/program_ids.h"
#include "host/gpu/program.h"

namespace brix_windows::shaders {

std::shared_ptr<const host::gpu::ProgramLibrary> renderer_programs() {
  static const std::shared_ptr<const host::gpu::ProgramLibrary> library = [] {
    auto programs = std::make_shared<host::gpu::ProgramLibrary>();
    add_quad_programs(*programs);
    add_shadow_programs(*programs);
    add_underline_programs(*programs);
    add_sprite_programs(*programs);
    add_path_programs(*programs);
    return programs;
  }();
  return library;
}

}  // namespace brix_windows::shaders
