#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "framework/support/shared_string.h"

namespace brix {

// A font weight on the usual 100-900 scale; normal is 400.
struct FontWeight {
  float value = 400;
  static constexpr float kNormal = 400;
  // Compared as floats: a NaN weight matches nothing.
  friend constexpr bool operator==(FontWeight a, FontWeight b) { return a.value == b.value; }
};

enum class FontStyle : uint8_t { Normal = 0, Italic = 1, Oblique = 2 };

// OpenType feature settings: a shared, immutable list of (tag, value). Every font the
// framework builds itself shares one process-wide empty list, so copying a font only raises a
// count.
struct FontFeatures {
  using Setting = std::pair<SharedString, uint32_t>;
  using List = std::vector<Setting>;

  // The shared default (empty) list.
  FontFeatures();
  explicit FontFeatures(List settings);

  const List& settings() const { return *list_; }
  bool shares_list_with(const FontFeatures& other) const { return list_ == other.list_; }

  friend bool operator==(const FontFeatures& a, const FontFeatures& b) {
    return a.list_ == b.list_ || *a.list_ == *b.list_;
  }

 private:
  std::shared_ptr<const List> list_;
};

// Family names a style gives as its own fallbacks: a shared, immutable list.
struct FontFallbacks {
  explicit FontFallbacks(std::vector<SharedString> families)
      : families_(std::make_shared<const std::vector<SharedString>>(std::move(families))) {}
  const std::vector<SharedString>& families() const { return *families_; }
  friend bool operator==(const FontFallbacks& a, const FontFallbacks& b) {
    return a.families_ == b.families_ || *a.families_ == *b.families_;
  }

 private:
  std::shared_ptr<const std::vector<SharedString>> families_;
};

// What a style asks for. The family is as the style wrote it: aliases are resolved by the
// platform's lookup.
struct Font {
  SharedString family;
  FontFeatures features{};
  std::optional<FontFallbacks> fallbacks{};
  FontWeight weight{};
  FontStyle style = FontStyle::Normal;

  friend bool operator==(const Font&, const Font&) = default;
};

// The index of a resolved face in the platform text system's list; never reused.
struct FontId {
  size_t value = 0;
  friend constexpr bool operator==(FontId, FontId) = default;
  friend constexpr auto operator<=>(FontId, FontId) = default;
};

// A glyph index within a face.
using GlyphId = uint32_t;

}  // namespace brix

template <>
struct base::FxHash<brix::Font> {
  size_t operator()(const brix::Font& font) const;
};

template <>
struct base::FxHash<brix::FontId> {
  size_t operator()(brix::FontId id) const { return FxHash<size_t>()(id.value); }
};

template <>
struct std::hash<brix::FontId> : base::FxHash<brix::FontId> {};

// Debug texts, as log lines embed them:
// Font { family: "X", features: FontFeatures([]), fallbacks: None, weight: FontWeight(400.0), style: Normal }
namespace brix::detail {
struct DebugFormatter {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
};
// A float as a debug text shows it: always with a fractional part ("400.0", "0.5").
std::string float_debug_text(float value);
}  // namespace brix::detail

template <>
struct fmt::formatter<brix::FontWeight> : brix::detail::DebugFormatter {
  fmt::format_context::iterator format(brix::FontWeight w, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<brix::FontStyle> : brix::detail::DebugFormatter {
  fmt::format_context::iterator format(brix::FontStyle s, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<brix::FontFeatures> : brix::detail::DebugFormatter {
  fmt::format_context::iterator format(const brix::FontFeatures& f, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<brix::FontFallbacks> : brix::detail::DebugFormatter {
  fmt::format_context::iterator format(const brix::FontFallbacks& f, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<brix::Font> : brix::detail::DebugFormatter {
  fmt::format_context::iterator format(const brix::Font& font, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<brix::FontId> : brix::detail::DebugFormatter {
  fmt::format_context::iterator format(brix::FontId id, fmt::format_context& ctx) const;
};
