#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__AVX__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

// Lanes of 32-bit numbers in one vector, as GCC's vector extensions give them. Arithmetic and
// comparisons work lane by lane (a comparison sets every bit of a lane where it holds and
// clears it elsewhere) and compile to SSE2 or AVX instructions on x86-64, to plain code where
// there are no such instructions. Reading a comparison back as bits has no operator: the
// functions below do it.
namespace base {

template <int Count>
struct LaneVectors;
template <>
struct LaneVectors<4> {
  using F = float __attribute__((vector_size(16)));
  using I = int32_t __attribute__((vector_size(16)));
  using U = uint32_t __attribute__((vector_size(16)));
};
template <>
struct LaneVectors<8> {
  using F = float __attribute__((vector_size(32)));
  using I = int32_t __attribute__((vector_size(32)));
  using U = uint32_t __attribute__((vector_size(32)));
};

namespace lanes {

// The result of comparing lanes.
template <class Mask>
concept LaneMask = std::is_same_v<Mask, LaneVectors<4>::I> || std::is_same_v<Mask, LaneVectors<8>::I>;

template <LaneMask Mask>
inline constexpr int count_of = sizeof(Mask) / sizeof(int32_t);

// The sign bits of a comparison's lanes, lane 0 lowest.
template <LaneMask Mask>
int sign_bits(const Mask& mask) {
#if defined(__AVX__)
  if constexpr (count_of<Mask> == 8) return _mm256_movemask_ps(_mm256_castsi256_ps(__m256i(mask)));
#endif
#if defined(__SSE2__)
  if constexpr (count_of<Mask> == 4) return _mm_movemask_ps(_mm_castsi128_ps(__m128i(mask)));
#endif
  int32_t lanes[count_of<Mask>];
  std::memcpy(lanes, &mask, sizeof(lanes));
  int bits = 0;
  for (int i = 0; i < count_of<Mask>; ++i) bits |= (lanes[i] < 0 ? 1 : 0) << i;
  return bits;
}

// Whether any lane, or every lane, of a comparison's result is set.
template <LaneMask Mask>
bool any(const Mask& mask) {
  return sign_bits(mask) != 0;
}
template <LaneMask Mask>
bool all(const Mask& mask) {
  constexpr int count = count_of<Mask>;
  return sign_bits(mask) == (1 << count) - 1;
}

}  // namespace lanes
}  // namespace base
