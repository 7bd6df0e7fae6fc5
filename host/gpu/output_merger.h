#pragma once

#include <cstdint>

#include "host/gpu/descriptors.h"
#include "host/gpu/program.h"

// The last stage of a draw: blending of the program's outputs with the target, the write
// mask, and the conversion to the target's format.
namespace host::gpu {

// Merges `count` lanes (pixels x, x+1, ... whose texels start at `texels`); lanes whose
// `write` is 0 are left as they are.
void merge_lanes(const BlendDesc& blend, Format format, uint8_t* texels, int count, LaneI write,
                 const PixelOutput& output);

}  // namespace host::gpu
