#pragma once

#include <memory>

#include "framework_windows/shaders/program_ids.h"
#include "host/gpu/device.h"

namespace brix_windows::testing {

// A device on the machine's software adapter with the renderer's programs.
inline host::gpu::CreatedDevice software_device() {
  const host::gpu::FeatureLevel levels[] = {host::gpu::FeatureLevel::level_11_1};
  return host::gpu::create_device(host::gpu::software_adapter(), levels, {shaders::renderer_programs(), 1});
}

}  // namespace brix_windows::testing
