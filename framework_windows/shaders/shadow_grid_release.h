#pragma once

#include <cstddef>

// The shadow programs remember the blurred coverage of the shadows they drew last, per thread
// (shadow_coverage_grid.h): a closed window's shadows leave a grid of up to a few megabytes
// on each thread that drew them.
namespace brix_windows::shaders {

// Frees what the grids remember, on every thread; the next shadow makes its grid anew. Returns
// the bytes freed. Only while nothing draws: on the thread that starts the draws, between them.
size_t release_shadow_coverage_grids();

// The same for the grids of one lane build.
inline namespace narrow_lanes {
size_t release_coverage_grids();
}
inline namespace wide_lanes {
size_t release_coverage_grids();
}

}  // namespace brix_windows::shaders
