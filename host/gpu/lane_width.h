#pragma once

// Pixel code is built twice: for four SSE2 lanes, which every x86-64 processor runs, and for
// eight AVX2 lanes, which a device uses where the processor has AVX2. Each build keeps its
// lane-dependent names in its own inline namespace, `narrow_lanes` or `wide_lanes`, so the two
// live side by side in one program while the code names them as if there were one.
#if defined(HOST_GPU_WIDE_LANES)
#define HOST_GPU_LANES wide_lanes
#else
#define HOST_GPU_LANES narrow_lanes
#endif

namespace host::gpu {

inline namespace HOST_GPU_LANES {
// Lanes of pixels that a pixel program handles per call in this build.
#if defined(HOST_GPU_WIDE_LANES)
inline constexpr int lane_count = 8;
#else
inline constexpr int lane_count = 4;
#endif
// Whether this is the eight-lane build, whose code runs only where the processor has AVX2.
inline constexpr bool wide_lane_build = lane_count == 8;
}  // namespace HOST_GPU_LANES

// Whether this processor runs the eight-lane build: asked of the processor once.
bool wide_lanes_available();

}  // namespace host::gpu
