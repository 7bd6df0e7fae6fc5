#include "framework_windows/shaders/program_ids.h"
#include "host/gpu/program.h"

namespace brix_windows::shaders {

std::shared_ptr<const host::gpu::ProgramLibrary> renderer_programs() {
  static const std::shared_ptr<const host::gpu::ProgramLibrary> library = [] {
    auto programs = std::make_shared<host::gpu::ProgramLibrary>();
    narrow_lanes::add_lane_programs(*programs);
    // Added on every processor; a device runs them only where the processor has AVX2.
    wide_lanes::add_lane_programs(*programs);
    return programs;
  }();
  return library;
}

}  // namespace brix_windows::shaders
