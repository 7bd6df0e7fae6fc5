#pragma once

#include <cstdint>
#include <cstring>

#include "host/gpu/descriptors.h"
#include "host/gpu/lane_math.h"
#include "host/gpu/program.h"

// The last stage of a draw: blending of the program's outputs with the target, the write
// mask, and the conversion to the target's format.
namespace host::gpu::inline HOST_GPU_LANES {

// Merges `count` lanes (pixels x, x+1, ... whose texels start at `texels`); lanes whose
// `write` is 0 are left as they are.
void merge_lanes(const BlendDesc& blend, Format format, uint8_t* texels, int count, LaneI write,
                 const PixelOutput& output);

// Whether a draw may use merge_bgra8 in place of merge_lanes: a BGRA8 target with every
// channel written, and either no blending or the usual alpha blending.
bool takes_bgra8_path(const BlendDesc& blend, Format format);

namespace lanes {

inline LaneF unorm8_to_float(LaneU bytes) { return __builtin_convertvector(LaneI(bytes), LaneF) * (1.0f / 255.0f); }

// v * 255 rounded to the nearest integer, for v in [0, 1] or above 1 by less than 1 / 510,
// which still gives 255.
inline LaneU unit_to_unorm8(LaneF v) {
  LaneF scaled = v * 255.0f;
  // The conversions round to nearest, half to even (the floating-point environment's default).
#if defined(HOST_GPU_WIDE_LANES)
  return LaneU(_mm256_cvtps_epi32(__m256(scaled)));
#elif defined(__SSE2__)
  return LaneU(_mm_cvtps_epi32(__m128(scaled)));
#else
  // Adding 1.5 * 2^23 leaves no fraction bits, so the sum rounds to an integer, half to even.
  constexpr float round_even = 12582912.0f;
  return LaneU(__builtin_convertvector((scaled + round_even) - round_even, LaneI));
#endif
}

inline LaneU float_to_unorm8(LaneF v) { return unit_to_unorm8(saturate(v)); }

#if defined(HOST_GPU_WIDE_LANES)
// The first `count` lanes, as a mask of masked loads and stores.
inline __m256i first_lanes(int count) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
#endif

// Full lanes move as one block; a row's last, partial lanes through a masked move (which reads
// and writes nothing past them), or texel by texel where the processor has none.
inline LaneU load_texels(const uint8_t* texels, int count) {
  LaneU packed{};
  if (count == lane_count) {
    std::memcpy(&packed, texels, sizeof packed);
  } else {
#if defined(HOST_GPU_WIDE_LANES)
    packed = LaneU(_mm256_maskload_epi32(reinterpret_cast<const int*>(texels), first_lanes(count)));
#else
    std::memcpy(&packed, texels, size_t(count) * 4);
#endif
  }
  return packed;
}

inline void store_texels(uint8_t* texels, int count, LaneU packed) {
  if (count == lane_count) {
    std::memcpy(texels, &packed, sizeof packed);
  } else {
#if defined(HOST_GPU_WIDE_LANES)
    _mm256_maskstore_epi32(reinterpret_cast<int*>(texels), first_lanes(count), __m256i(packed));
#else
    std::memcpy(texels, &packed, size_t(count) * 4);
#endif
  }
}

// Channels in [0, 1] as BGRA8 texels. An alpha blend of channels in [0, 1] with a texel stays
// within a few roundings of that range, so its result needs no second clamp.
inline LaneU pack_bgra8(LaneF r, LaneF g, LaneF b, LaneF a) {
  return unit_to_unorm8(b) | unit_to_unorm8(g) << 8 | unit_to_unorm8(r) << 16 | unit_to_unorm8(a) << 24;
}

}  // namespace lanes

// The common case of merge_lanes, inlined into the rasteriser's loop; it computes exactly what
// merge_lanes computes for the same state.
[[gnu::always_inline]] inline void merge_bgra8(bool alpha_blend, uint8_t* texels, int count, LaneI write,
                                               const PixelOutput& output) {
  using namespace lanes;
  LaneF r = saturate(output.target0[0]), g = saturate(output.target0[1]);
  LaneF b = saturate(output.target0[2]), a = saturate(output.target0[3]);
  if (!alpha_blend && count == lane_count && all(write)) {
    // Every texel is replaced: the old ones need not be read.
    store_texels(texels, count, pack_bgra8(r, g, b, a));
    return;
  }
  if (alpha_blend && count == lane_count && all(write)) {
    // Opaque lanes blend to the source itself (old * 0 adds nothing), and clear lanes to the
    // old texels (their bytes come back through the conversion unchanged), so neither needs
    // the blend's arithmetic.
    if (all(a == 1.0f)) {
      store_texels(texels, count, pack_bgra8(r, g, b, a));
      return;
    }
    if (all(a == 0.0f)) return;
  }
  LaneU old = load_texels(texels, count);
  if (alpha_blend) {
    LaneF keep = 1.0f - a;
    r = r * a + unorm8_to_float((old >> 16) & 0xFF) * keep;
    g = g * a + unorm8_to_float((old >> 8) & 0xFF) * keep;
    b = b * a + unorm8_to_float(old & 0xFF) * keep;
    a = a * 1.0f + unorm8_to_float(old >> 24) * keep;
  }
  LaneU packed = pack_bgra8(r, g, b, a);
  LaneU keep_new = LaneU(write);
  store_texels(texels, count, (packed & keep_new) | (old & ~keep_new));
}

}  // namespace host::gpu::inline HOST_GPU_LANES
