#include "framework_windows/fast/font_fallback.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/log.h"
#include "framework/text_system/text_system.h"
#include "framework_windows/fast/synthetic_italic.h"

namespace brix_windows::font_fallback {

namespace {

using host::text::FontLibrary;

host::text::Slant slant_of(brix::FontStyle style) {
  switch (style) {
    case brix::FontStyle::Normal:
      return host::text::Slant::Upright;
    case brix::FontStyle::Italic:
      return host::text::Slant::Italic;
    case brix::FontStyle::Oblique:
      return host::text::Slant::Oblique;
  }
  return host::text::Slant::Upright;
}

// The weight as an integer, saturating; NaN gives 0.
float integer_weight(brix::FontWeight weight) {
  if (std::isnan(weight.value)) return 0;
  constexpr auto kMax = static_cast<float>(std::numeric_limits<int32_t>::max());
  return std::trunc(std::clamp(weight.value, -kMax, kMax));
}

// The style's own fallback families, at normal weight and style, in the installed fonts.
std::vector<std::shared_ptr<const host::text::Face>> custom_fallback(const FontLibrary& library,
                                                                     const brix::Font& font) {
  std::vector<std::shared_ptr<const host::text::Face>> faces;
  if (!font.fallbacks) return faces;
  for (const brix::SharedString& family : font.fallbacks->families()) {
    std::shared_ptr<const host::text::Face> face =
        library.best_match(FontLibrary::Collection::System, {.family = std::string_view(family)}, false);
    if (face) faces.push_back(std::move(face));
  }
  return faces;
}

std::optional<FontRecord> record_for(const FontLibrary& library, const brix::Font& font,
                                     std::shared_ptr<const host::text::Face> face, FontLibrary::Collection collection,
                                     std::string_view family) {
  FontRecord record;
  record.face = with_synthetic_style(library, std::move(face), font.style, font.weight);
  record.features = font_features(font.features);
  record.collection = collection;
  record.family = std::string(family);
  record.fallback = custom_fallback(library, font);
  return record;
}

}  // namespace

std::vector<host::text::Feature> font_features(const brix::FontFeatures& features) {
  std::vector<host::text::Feature> settings;
  constexpr std::string_view kDefaults[] = {"liga", "clig", "calt"};
  bool default_on[3] = {true, true, true};
  for (const auto& [tag, value] : features.settings()) {
    std::string_view name(tag);
    auto is_default = std::find(std::begin(kDefaults), std::end(kDefaults), name);
    if (is_default != std::end(kDefaults) && value == 0) {
      default_on[is_default - std::begin(kDefaults)] = false;
      continue;
    }
    host::text::Feature feature;
    std::copy_n(name.begin(), std::min<size_t>(name.size(), 4), feature.tag);
    feature.value = value;
    settings.push_back(feature);
  }
  for (size_t i = 0; i < 3; ++i) {
    host::text::Feature feature;
    std::copy_n(kDefaults[i].begin(), 4, feature.tag);
    feature.value = default_on[i] ? 1 : 0;
    settings.push_back(feature);
  }
  return settings;
}

std::optional<FontRecord> find_font_face(const FontLibrary& library, const brix::Font& font,
                                         std::string_view ui_font_family) {
  std::string_view family = brix::font_family_alias(std::string_view(font.family), ui_font_family);
  host::text::FaceRequest request{family, integer_weight(font.weight), 5, slant_of(font.style)};
  constexpr FontLibrary::Collection kCollections[] = {FontLibrary::Collection::Added, FontLibrary::Collection::System};
  for (FontLibrary::Collection collection : kCollections) {
    if (auto face = library.best_match(collection, request, false))
      return record_for(library, font, std::move(face), collection, family);
  }
  for (FontLibrary::Collection collection : kCollections) {
    if (auto face = library.best_match(collection, request, true)) {
      LOG_WARN(kFontFallbackLog, "font family {} resolved through its style-linked family name", family);
      return record_for(library, font, std::move(face), collection, family);
    }
  }
  // The Windows families the theme names, and any other the configuration aliases.
  for (const std::string& substitute : library.substitutes(family)) {
    host::text::FaceRequest instead = request;
    instead.family = substitute;
    if (auto face = library.best_match(FontLibrary::Collection::System, instead, false)) {
      LOG_DEBUG(kFontFallbackLog, "font family {} is drawn with {}", family, substitute);
      return record_for(library, font, std::move(face), FontLibrary::Collection::System, family);
    }
  }
  return std::nullopt;
}

}  // namespace brix_windows::font_fallback
