#pragma once

#include <cstdint>

#include "host/gpu/draw_primitives.h"
#include "host/gpu/rasterizer.h"

// The pixels of a draw's primitives within rows [top, bottom): coverage, depth and clip tests,
// the pixel program on lanes and the output merger. Built once for each lane width; the
// eight-lane painter runs only where the processor has AVX2, and only for draws whose pixel
// program has an eight-lane form.
namespace host::gpu {

inline namespace narrow_lanes {
void paint_rows(const DrawSetup& setup, const Layout& layout, const Frame& frame, int32_t top, int32_t bottom);
}
inline namespace wide_lanes {
void paint_rows(const DrawSetup& setup, const Layout& layout, const Frame& frame, int32_t top, int32_t bottom);
}

}  // namespace host::gpu
