#pragma once

#include <compare>

namespace brix {

// A length in logical pixels.
struct Pixels {
  float value = 0;

  constexpr Pixels() = default;
  constexpr explicit Pixels(float v) : value(v) {}

  // Compared as 32-bit floats: a NaN is unequal to everything, itself included.
  friend constexpr bool operator==(Pixels, Pixels) = default;
};

template <class T>
struct Point {
  T x{};
  T y{};
  friend constexpr bool operator==(const Point&, const Point&) = default;
};

template <class T>
struct Size {
  T width{};
  T height{};
  friend constexpr bool operator==(const Size&, const Size&) = default;
};

template <class T>
struct Bounds {
  Point<T> origin;
  Size<T> size;
  friend constexpr bool operator==(const Bounds&, const Bounds&) = default;
};

}  // namespace brix
