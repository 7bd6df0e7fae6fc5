#include "framework/text_system/font.h"

#include <bit>
#include <cmath>

namespace brix {

FontFeatures::FontFeatures() {
  static const std::shared_ptr<const List> kDefault = std::make_shared<const List>();
  list_ = kDefault;
}

FontFeatures::FontFeatures(List settings) : list_(std::make_shared<const List>(std::move(settings))) {}

std::string detail::float_debug_text(float value) {
  std::string text = fmt::format("{}", value);
  if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace brix

size_t base::FxHash<brix::Font>::operator()(const brix::Font& font) const {
  base::FxHasher hasher;
  hasher.add_bytes(font.family.view());
  hasher.add_word(0xff);
  const auto& settings = font.features.settings();
  hasher.add_word(settings.size());
  for (const auto& [tag, value] : settings) {
    hasher.add_bytes(tag.view());
    hasher.add_word(0xff);
    hasher.add_word(value);
  }
  hasher.add_word(font.fallbacks.has_value());
  if (font.fallbacks) {
    hasher.add_word(font.fallbacks->families().size());
    for (const brix::SharedString& family : font.fallbacks->families()) {
      hasher.add_bytes(family.view());
      hasher.add_word(0xff);
    }
  }
  // Equal weights hash equally: +0 and −0 compare equal as floats.
  float weight = font.weight.value == 0 ? 0.0f : font.weight.value;
  hasher.add_word(std::bit_cast<uint32_t>(weight));
  hasher.add_word(static_cast<uint64_t>(font.style));
  return hasher.finish();
}

fmt::format_context::iterator fmt::formatter<brix::FontWeight>::format(brix::FontWeight w,
                                                                       fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "FontWeight({})", brix::detail::float_debug_text(w.value));
}

fmt::format_context::iterator fmt::formatter<brix::FontStyle>::format(brix::FontStyle s,
                                                                      fmt::format_context& ctx) const {
  std::string_view name = s == brix::FontStyle::Italic    ? "Italic"
                          : s == brix::FontStyle::Oblique ? "Oblique"
                                                          : "Normal";
  return fmt::format_to(ctx.out(), "{}", name);
}

fmt::format_context::iterator fmt::formatter<brix::FontFeatures>::format(const brix::FontFeatures& f,
                                                                         fmt::format_context& ctx) const {
  auto out = fmt::format_to(ctx.out(), "FontFeatures([");
  bool first = true;
  for (const auto& [tag, value] : f.settings()) {
    out = fmt::format_to(out, "{}({:?}, {})", first ? "" : ", ", tag.view(), value);
    first = false;
  }
  return fmt::format_to(out, "])");
}

fmt::format_context::iterator fmt::formatter<brix::FontFallbacks>::format(const brix::FontFallbacks& f,
                                                                          fmt::format_context& ctx) const {
  auto out = fmt::format_to(ctx.out(), "FontFallbacks([");
  bool first = true;
  for (const brix::SharedString& family : f.families()) {
    out = fmt::format_to(out, "{}{:?}", first ? "" : ", ", family.view());
    first = false;
  }
  return fmt::format_to(out, "])");
}

fmt::format_context::iterator fmt::formatter<brix::Font>::format(const brix::Font& font,
                                                                 fmt::format_context& ctx) const {
  auto out = fmt::format_to(ctx.out(), "Font {{ family: {:?}, features: {}, fallbacks: ", font.family.view(),
                            font.features);
  out = font.fallbacks ? fmt::format_to(out, "Some({})", *font.fallbacks) : fmt::format_to(out, "None");
  return fmt::format_to(out, ", weight: {}, style: {} }}", font.weight, font.style);
}

fmt::format_context::iterator fmt::formatter<brix::FontId>::format(brix::FontId id,
                                                                   fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "FontId({})", id.value);
}
