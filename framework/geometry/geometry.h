#pragma once

#include <compare>
#include <cstdint>

#include "base/formatting.h"

namespace brix {

// Arithmetic shared by the float length units: each unit adds and subtracts only with
// itself and scales by plain numbers, so lengths of different units never mix by accident.
// Comparisons are those of 32-bit floats: a NaN is unequal to everything, itself included.
template <class Unit>
struct FloatLength {
  float value = 0;

  constexpr FloatLength() = default;
  constexpr explicit FloatLength(float v) : value(v) {}

  friend constexpr Unit operator+(Unit a, Unit b) { return Unit(a.value + b.value); }
  friend constexpr Unit operator-(Unit a, Unit b) { return Unit(a.value - b.value); }
  friend constexpr Unit operator-(Unit a) { return Unit(-a.value); }
  friend constexpr Unit operator*(Unit a, float factor) { return Unit(a.value * factor); }
  friend constexpr Unit operator*(float factor, Unit a) { return Unit(factor * a.value); }
  friend constexpr Unit operator/(Unit a, float divisor) { return Unit(a.value / divisor); }
  friend constexpr float operator/(Unit a, Unit b) { return a.value / b.value; }
  friend constexpr Unit& operator+=(Unit& a, Unit b) { return a = a + b; }
  friend constexpr Unit& operator-=(Unit& a, Unit b) { return a = a - b; }
  friend constexpr bool operator==(Unit a, Unit b) { return a.value == b.value; }
  friend constexpr std::partial_ordering operator<=>(Unit a, Unit b) { return a.value <=> b.value; }
};

// Logical pixels multiplied by the window's scale factor; scene primitives are stored in them.
struct ScaledPixels : FloatLength<ScaledPixels> {
  using FloatLength::FloatLength;
};

// Logical pixels: elements, styles and layout work in them.
struct Pixels : FloatLength<Pixels> {
  using FloatLength::FloatLength;
  constexpr ScaledPixels scale(float factor) const { return ScaledPixels(value * factor); }
};

// Multiples of the window's current rem size.
struct Rems : FloatLength<Rems> {
  using FloatLength::FloatLength;
  constexpr Pixels to_pixels(Pixels rem_size) const { return Pixels(value * rem_size.value); }
};

// Whole device pixels: atlas tiles and render targets.
struct DevicePixels {
  int32_t value = 0;

  constexpr DevicePixels() = default;
  constexpr explicit DevicePixels(int32_t v) : value(v) {}
  friend constexpr DevicePixels operator+(DevicePixels a, DevicePixels b) { return DevicePixels(a.value + b.value); }
  friend constexpr DevicePixels operator-(DevicePixels a, DevicePixels b) { return DevicePixels(a.value - b.value); }
  friend constexpr bool operator==(DevicePixels, DevicePixels) = default;
  friend constexpr auto operator<=>(DevicePixels, DevicePixels) = default;
};

template <class T>
struct Point {
  T x{};
  T y{};
  friend constexpr bool operator==(const Point&, const Point&) = default;
};
// Spelt out for compilers that deduce no aggregate's arguments (clang before 17).
template <class T>
Point(T, T) -> Point<T>;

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

// Per-side values, in the order CSS writes them.
template <class T>
struct Edges {
  T top{};
  T right{};
  T bottom{};
  T left{};

  static constexpr Edges all(T value) { return {value, value, value, value}; }
  friend constexpr bool operator==(const Edges&, const Edges&) = default;
};

// Per-corner values, clockwise from the top left.
template <class T>
struct Corners {
  T top_left{};
  T top_right{};
  T bottom_right{};
  T bottom_left{};

  static constexpr Corners all(T value) { return {value, value, value, value}; }
  friend constexpr bool operator==(const Corners&, const Corners&) = default;
};

}  // namespace brix

// Debug forms: "12.5px", "Point { x: 1px, y: 2px }", "Bounds { origin: …, size: … }".
template <>
struct fmt::formatter<brix::Pixels> : fmt::formatter<float> {
  auto format(brix::Pixels v, fmt::format_context& ctx) const {
    return fmt::format_to(fmt::formatter<float>::format(v.value, ctx), "px");
  }
};

template <>
struct fmt::formatter<brix::ScaledPixels> : fmt::formatter<float> {
  auto format(brix::ScaledPixels v, fmt::format_context& ctx) const {
    return fmt::format_to(fmt::formatter<float>::format(v.value, ctx), "px (scaled)");
  }
};

template <>
struct fmt::formatter<brix::Rems> : fmt::formatter<float> {
  auto format(brix::Rems v, fmt::format_context& ctx) const {
    return fmt::format_to(fmt::formatter<float>::format(v.value, ctx), "rem");
  }
};

template <>
struct fmt::formatter<brix::DevicePixels> : fmt::formatter<int32_t> {
  auto format(brix::DevicePixels v, fmt::format_context& ctx) const {
    return fmt::format_to(fmt::formatter<int32_t>::format(v.value, ctx), "px (device)");
  }
};

namespace brix::detail {
struct RecordFormatter {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
};
}  // namespace brix::detail

template <class T>
struct fmt::formatter<brix::Point<T>> : brix::detail::RecordFormatter {
  auto format(const brix::Point<T>& p, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Point {{ x: {}, y: {} }}", p.x, p.y);
  }
};

template <class T>
struct fmt::formatter<brix::Size<T>> : brix::detail::RecordFormatter {
  auto format(const brix::Size<T>& s, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Size {{ width: {}, height: {} }}", s.width, s.height);
  }
};

template <class T>
struct fmt::formatter<brix::Bounds<T>> : brix::detail::RecordFormatter {
  auto format(const brix::Bounds<T>& b, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Bounds {{ origin: {}, size: {} }}", b.origin, b.size);
  }
};

template <class T>
struct fmt::formatter<brix::Edges<T>> : brix::detail::RecordFormatter {
  auto format(const brix::Edges<T>& e, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Edges {{ top: {}, right: {}, bottom: {}, left: {} }}", e.top, e.right, e.bottom,
                          e.left);
  }
};

template <class T>
struct fmt::formatter<brix::Corners<T>> : brix::detail::RecordFormatter {
  auto format(const brix::Corners<T>& c, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Corners {{ top_left: {}, top_right: {}, bottom_right: {}, bottom_left: {} }}",
                          c.top_left, c.top_right, c.bottom_right, c.bottom_left);
  }
};
