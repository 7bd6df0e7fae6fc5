#pragma once

#include <cstdint>

#include "base/formatting.h"
#include "framework/geometry/geometry.h"

namespace brix {

// The kinds a style length can take; each length type admits a prefix of them.
enum class LengthKind : uint32_t { Pixels = 0, Rems = 1, Fraction = 2, Auto = 3 };

// A length in pixels or rems.
struct AbsoluteLength {
  LengthKind kind = LengthKind::Pixels;
  float value = 0;

  static constexpr AbsoluteLength pixels(float v) { return {LengthKind::Pixels, v}; }
  static constexpr AbsoluteLength rems(float v) { return {LengthKind::Rems, v}; }
  constexpr AbsoluteLength(Pixels v) : value(v.value) {}
  constexpr AbsoluteLength(Rems v) : kind(LengthKind::Rems), value(v.value) {}
  constexpr AbsoluteLength() = default;

  // Rems are multiplied by the rem size; pixels are taken as they are.
  constexpr Pixels to_pixels(Pixels rem_size) const {
    return kind == LengthKind::Rems ? Pixels(value * rem_size.value) : Pixels(value);
  }
  friend constexpr bool operator==(const AbsoluteLength&, const AbsoluteLength&) = default;

 private:
  constexpr AbsoluteLength(LengthKind k, float v) : kind(k), value(v) {}
};

// A length in pixels or rems, or a fraction of the parent's size.
struct DefiniteLength {
  LengthKind kind = LengthKind::Pixels;
  float value = 0;

  static constexpr DefiniteLength pixels(float v) { return {LengthKind::Pixels, v}; }
  static constexpr DefiniteLength rems(float v) { return {LengthKind::Rems, v}; }
  static constexpr DefiniteLength fraction(float f) { return {LengthKind::Fraction, f}; }
  constexpr DefiniteLength(AbsoluteLength v) : kind(v.kind), value(v.value) {}
  constexpr DefiniteLength(Pixels v) : value(v.value) {}
  constexpr DefiniteLength(Rems v) : kind(LengthKind::Rems), value(v.value) {}
  constexpr DefiniteLength() = default;
  friend constexpr bool operator==(const DefiniteLength&, const DefiniteLength&) = default;

 private:
  constexpr DefiniteLength(LengthKind k, float v) : kind(k), value(v) {}
};

// A definite length or automatic; automatic carries no value (it is kept at 0).
struct Length {
  LengthKind kind = LengthKind::Auto;
  float value = 0;

  static constexpr Length pixels(float v) { return {LengthKind::Pixels, v}; }
  static constexpr Length rems(float v) { return {LengthKind::Rems, v}; }
  static constexpr Length fraction(float f) { return {LengthKind::Fraction, f}; }
  static constexpr Length automatic() { return {LengthKind::Auto, 0}; }
  constexpr Length(DefiniteLength v) : kind(v.kind), value(v.value) {}
  constexpr Length(AbsoluteLength v) : kind(v.kind), value(v.value) {}
  constexpr Length(Pixels v) : kind(LengthKind::Pixels), value(v.value) {}
  constexpr Length(Rems v) : kind(LengthKind::Rems), value(v.value) {}
  constexpr Length() = default;

  constexpr bool is_auto() const { return kind == LengthKind::Auto; }
  friend constexpr bool operator==(const Length&, const Length&) = default;

 private:
  constexpr Length(LengthKind k, float v) : kind(k), value(v) {}
};

}  // namespace brix

template <>
struct fmt::formatter<brix::Length> : brix::detail::RecordFormatter {
  auto format(const brix::Length& l, fmt::format_context& ctx) const {
    switch (l.kind) {
      case brix::LengthKind::Pixels:
        return fmt::format_to(ctx.out(), "{}px", l.value);
      case brix::LengthKind::Rems:
        return fmt::format_to(ctx.out(), "{}rem", l.value);
      case brix::LengthKind::Fraction:
        return fmt::format_to(ctx.out(), "{}%", l.value * 100);
      case brix::LengthKind::Auto:
        break;
    }
    return fmt::format_to(ctx.out(), "auto");
  }
};

template <>
struct fmt::formatter<brix::DefiniteLength> : fmt::formatter<brix::Length> {
  auto format(const brix::DefiniteLength& l, fmt::format_context& ctx) const {
    return fmt::formatter<brix::Length>::format(brix::Length(l), ctx);
  }
};

template <>
struct fmt::formatter<brix::AbsoluteLength> : fmt::formatter<brix::Length> {
  auto format(const brix::AbsoluteLength& l, fmt::format_context& ctx) const {
    return fmt::formatter<brix::Length>::format(brix::Length(l), ctx);
  }
};
