#pragma once

#include <cmath>

#include "host/gpu/program.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Arithmetic on lanes of pixels for pixel programs and the output merger. Each function gives
// exactly the IEEE result per lane, with or without SSE2, so that pixels stay the same on
// every machine.
namespace host::gpu::lanes {

#if defined(__SSE2__)
inline constexpr bool sse2_lanes = lane_count == 4;
#else
inline constexpr bool sse2_lanes = false;
#endif

inline LaneF splat(float value) { return LaneF{} + value; }

// a > b ? a : b, per lane (b when either is NaN).
inline LaneF max(LaneF a, LaneF b) {
#if defined(__SSE2__)
  if constexpr (sse2_lanes) return LaneF(_mm_max_ps(__m128(a), __m128(b)));
#endif
  return a > b ? a : b;
}

// a < b ? a : b, per lane (b when either is NaN).
inline LaneF min(LaneF a, LaneF b) {
#if defined(__SSE2__)
  if constexpr (sse2_lanes) return LaneF(_mm_min_ps(__m128(a), __m128(b)));
#endif
  return a < b ? a : b;
}

// Clamps to [0, 1]; NaN becomes 0.
inline LaneF saturate(LaneF v) { return min(max(v, LaneF{}), splat(1.0f)); }

inline LaneF abs(LaneF v) { return LaneF(LaneU(v) & 0x7FFFFFFFu); }

inline LaneF sqrt(LaneF v) {
#if defined(__SSE2__)
  if constexpr (sse2_lanes) return LaneF(_mm_sqrt_ps(__m128(v)));
#endif
  LaneF out;
  for (int i = 0; i < lane_count; ++i) out[i] = std::sqrt(v[i]);
  return out;
}

// Whether any lane, or every lane, of a comparison's result is set.
inline bool any(LaneI mask) {
#if defined(__SSE2__)
  if constexpr (sse2_lanes) return _mm_movemask_ps(_mm_castsi128_ps(__m128i(mask))) != 0;
#endif
  bool set = false;
  for (int i = 0; i < lane_count; ++i) set |= mask[i] != 0;
  return set;
}

inline bool all(LaneI mask) {
#if defined(__SSE2__)
  if constexpr (sse2_lanes) return _mm_movemask_ps(_mm_castsi128_ps(__m128i(mask))) == 0xF;
#endif
  bool set = true;
  for (int i = 0; i < lane_count; ++i) set &= mask[i] != 0;
  return set;
}

// mask ? a : b, per lane.
inline LaneF select(LaneI mask, LaneF a, LaneF b) { return LaneF((LaneU(mask) & LaneU(a)) | (~LaneU(mask) & LaneU(b))); }

}  // namespace host::gpu::lanes
