#pragma once

#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>

// The float helpers that geometry, layout, scenes and text share, so that every place that
// rounds a coordinate or orders two floats does it one way.
namespace brix {

// The nearest whole number; an exact half goes to the even neighbour (2.5 → 2, 3.5 → 4).
inline float round_ties_to_even(float v) { return std::nearbyint(v); }

// The nearest whole number; an exact half goes away from zero (2.5 → 3, −2.5 → −3).
inline float round_half_away_from_zero(float v) { return std::round(v); }

// The nearest whole number; an exact half goes toward zero (2.5 → 2, −2.5 → −2, 2.51 → 3):
// sign(v) · ceil(|v| − 0.5). Device-pixel snapping of layout uses it. The subtraction is
// made in double: in float, |v| − 0.5 rounds to an even neighbour for odd whole numbers
// between 2^23 and 2^24, which would move them by one.
inline float round_half_toward_zero(float v) {
  double magnitude = std::ceil(static_cast<double>(std::fabs(v)) - 0.5);
  return std::copysign(static_cast<float>(magnitude), v);
}

// The IEEE 754 total order of 32-bit floats as a signed integer key: positive values keep
// their bits, negative values have their 31 lower bits inverted. So −0.0 sorts below +0.0
// and NaNs sort by their sign, beyond the infinities.
constexpr int32_t total_order_key(float v) {
  int32_t bits = std::bit_cast<int32_t>(v);
  return bits ^ static_cast<int32_t>(static_cast<uint32_t>(bits >> 31) >> 1);
}

constexpr std::strong_ordering total_order_compare(float a, float b) {
  return total_order_key(a) <=> total_order_key(b);
}

constexpr bool total_order_less(float a, float b) { return total_order_key(a) < total_order_key(b); }

// Equal in the total order: the same bit pattern.
constexpr bool total_order_equal(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// The smaller and larger in the total order; on a tie (same bits) either is the same value.
constexpr float total_order_min(float a, float b) { return total_order_less(b, a) ? b : a; }
constexpr float total_order_max(float a, float b) { return total_order_less(a, b) ? b : a; }

}  // namespace brix
