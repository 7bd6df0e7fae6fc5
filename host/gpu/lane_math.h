#pragma once

#include <cmath>

#include "base/lanes.h"
#include "host/gpu/program.h"

#if defined(HOST_GPU_WIDE_LANES)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

// Arithmetic on lanes of pixels for pixel programs and the output merger. Each function gives
// exactly the IEEE result per lane, on eight AVX2 lanes, four SSE2 lanes or plain vectors, so
// that pixels stay the same on every machine. (The eight-lane build is always compiled for
// AVX2.)
namespace host::gpu::inline HOST_GPU_LANES::lanes {

inline LaneF splat(float value) { return LaneF{} + value; }

// a > b ? a : b, per lane (b when either is NaN).
inline LaneF max(LaneF a, LaneF b) {
#if defined(HOST_GPU_WIDE_LANES)
  return LaneF(_mm256_max_ps(__m256(a), __m256(b)));
#elif defined(__SSE2__)
  return LaneF(_mm_max_ps(__m128(a), __m128(b)));
#else
  return a > b ? a : b;
#endif
}

// a < b ? a : b, per lane (b when either is NaN).
inline LaneF min(LaneF a, LaneF b) {
#if defined(HOST_GPU_WIDE_LANES)
  return LaneF(_mm256_min_ps(__m256(a), __m256(b)));
#elif defined(__SSE2__)
  return LaneF(_mm_min_ps(__m128(a), __m128(b)));
#else
  return a < b ? a : b;
#endif
}

// Clamps to [0, 1]; NaN becomes 0.
inline LaneF saturate(LaneF v) { return min(max(v, LaneF{}), splat(1.0f)); }

inline LaneF abs(LaneF v) { return LaneF(LaneU(v) & 0x7FFFFFFFu); }

inline LaneF sqrt(LaneF v) {
#if defined(HOST_GPU_WIDE_LANES)
  return LaneF(_mm256_sqrt_ps(__m256(v)));
#elif defined(__SSE2__)
  return LaneF(_mm_sqrt_ps(__m128(v)));
#else
  LaneF out;
  for (int i = 0; i < lane_count; ++i) out[i] = std::sqrt(v[i]);
  return out;
#endif
}

// Whether any lane, or every lane, of a comparison's result is set.
using base::lanes::all;
using base::lanes::any;

// mask ? a : b, per lane.
inline LaneF select(LaneI mask, LaneF a, LaneF b) {
  return LaneF((LaneU(mask) & LaneU(a)) | (~LaneU(mask) & LaneU(b)));
}

}  // namespace host::gpu::inline HOST_GPU_LANES::lanes
