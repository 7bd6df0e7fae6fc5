#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace base {

// Converts a floating-point value to an integer the way a cast should: NaN gives 0 and
// values beyond the target's range give its nearest bound, fractions are truncated.
template <std::integral To, std::floating_point From>
constexpr To saturating_cast(From value) {
  if (value != value) return 0;
  if (value <= static_cast<From>(std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
  // The largest integers do not fit a float exactly; compare against 2^digits instead.
  constexpr From upper = static_cast<From>(std::numeric_limits<To>::max()) + From(1);
  if (value >= upper) return std::numeric_limits<To>::max();
  return static_cast<To>(value);
}

// Minimum and maximum that ignore a NaN operand: a NaN only wins when both are NaN.
template <std::floating_point T>
constexpr T float_min(T a, T b) {
  if (a != a) return b;
  if (b != b) return a;
  return b < a ? b : a;
}

template <std::floating_point T>
constexpr T float_max(T a, T b) {
  if (a != a) return b;
  if (b != b) return a;
  return b > a ? b : a;
}

}  // namespace base
