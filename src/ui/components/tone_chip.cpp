/*
 * Turns a tag into a small pill-shaped label whose colours come from a fixed table of tones.
 * `styled_block` asks `tone_colors` for the background, border and text colour, picks its measures
 * from the compact flag, and wraps a one-line label in a flex box. The tables are built on first
 * use and shared by later calls, while the colours are handed out as copies.
 */
#include "src/ui/components/tone_chip.h"

#include <array>
#include <utility>

#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/theme/rgb.h"
#include "src/ui/components/component_style.h"
#include "src/ui/widget/style_ops.h"

namespace kivora::ui::components {

namespace {

using brix_kit::rgb;

// An alpha out of 255.
constexpr float of255(float alpha) { return alpha / 255; }

// One tone's colours in its three looks; `light` and `dark` apply only when the strong look is not
// asked for.
struct ToneRow {
  std::string_view name;
  ToneColors strong;
  ToneColors light;
  ToneColors dark;
};

const std::array<ToneRow, 6>& tone_rows() {
  static const std::array<ToneRow, 6> rows{{
      {"sky",
       {rgb(0x0C4A6E, 0.8f), rgb(0x38BDF8, of255(128)), rgb(0xE0F2FE)},
       {rgb(0xE0F2FE), rgb(0x7DD3FC), rgb(0x075985)},
       {rgb(0x0284C7, 0.2f), rgb(0x38BDF8, 0.4f), rgb(0xBAE6FD)}},
      {"rose",
       {rgb(0x881337, 0.8f), rgb(0xFB7185, of255(128)), rgb(0xFFE4E6)},
       {rgb(0xFFE4E6), rgb(0xFDA4AF), rgb(0x9F1239)},
       {rgb(0xE11D48, 0.2f), rgb(0xFB7185, 0.4f), rgb(0xFECDD3)}},
      {"amber",
       {rgb(0x78350F, 0.8f), rgb(0xFBBF24, of255(128)), rgb(0xFEF3C7)},
       {rgb(0xFEF3C7), rgb(0xFCD34D), rgb(0x92400E)},
       {rgb(0xD97706, 0.2f), rgb(0xFBBF24, 0.4f), rgb(0xFDE68A)}},
      {"indigo",
       {rgb(0x312E81, 0.8f), rgb(0x818CF8, of255(128)), rgb(0xE0E7FF)},
       {rgb(0xE0E7FF), rgb(0xA5B4FC), rgb(0x3730A3)},
       {rgb(0x4F46E5, 0.2f), rgb(0x818CF8, 0.4f), rgb(0xC7D2FE)}},
      {"violet",
       {rgb(0x4C1D95, 0.8f), rgb(0xA78BFA, of255(128)), rgb(0xEDE9FE)},
       {rgb(0xEDE9FE), rgb(0xC4B5FD), rgb(0x5B21B6)},
       {rgb(0x7C3AED, 0.2f), rgb(0xA78BFA, 0.4f), rgb(0xDDD6FE)}},
      {"emerald",
       {rgb(0x064E3B, 0.8f), rgb(0x34D399, of255(128)), rgb(0xD1FAE5)},
       {rgb(0xD1FAE5), rgb(0x6EE7B7), rgb(0x065F46)},
       {rgb(0x059669, 0.2f), rgb(0x34D399, 0.4f), rgb(0xA7F3D0)}},
  }};
  return rows;
}

// Kept apart from the named rows because it is the fallback, not the result of a match.
const ToneRow& neutral_row() {
  static const ToneRow row{"neutral",
                           {rgb(0x000000, 0.6f), rgb(0xFFFFFF, of255(56)), rgb(0xF1F5F9)},
                           {rgb(0x000000, of255(12)), rgb(0x000000, of255(24)), rgb(0x334155)},
                           {rgb(0xFFFFFF, of255(22)), rgb(0xFFFFFF, of255(38)), rgb(0xE2E8F0)}};
  return row;
}

}  // namespace

ToneColors tone_colors(std::string_view tone, bool dark, bool strong) {
  const ToneRow* row = &neutral_row();
  // The search starts from neutral, so an unmatched name needs no branch of its own. The names in
  // the table are distinct, so at most one row replaces it.
  for (const ToneRow& named : tone_rows()) {
    if (named.name == tone) row = &named;
  }
  // Strong is decided before the mode, which is why `dark` has no effect on a strong chip.
  if (strong) return row->strong;
  return dark ? row->dark : row->light;
}

std::optional<brix::Div> styled_block(const app::TagChip& tag, bool dark, bool strong, bool compact, bool dimmed,
                                      float max_width) {
  if (tag.label.empty()) return std::nullopt;
  const ToneColors colors = tone_colors(tag.tone.view(), dark, strong);
  // A compact chip is 17 px high with 10 px text on an 11.5 px line and a corner radius of 8.5; a
  // normal one is 20 px high with 11 px text on 12.5 and a radius of 10.
  const float font_size = compact ? 10 : 11;
  const float height = compact ? 17 : 20;
  const float padding = compact ? 6 : 8;

  brix::Div label = text_box(tag.label, font_size, font_size + 1.5f, colors.text, kSemibold);
  // A flex item does not shrink below its content's width by default; without this a long label
  // would push past the chip's maximum width instead of being cut.
  label.style().min_size.width = brix::Length::pixels(0);
  keep_on_one_line(label.style());

  brix::Div chip = brix_kit::h_flex();
  brix::StyleRefinement& style = chip.style();
  style.justify_content = brix::AlignContent::Center;
  style.size.height = brix::Length::pixels(height);
  style.max_size.width = brix::Length::pixels(max_width);
  brix_kit::set_padding(style, brix::Pixels(padding), brix::Pixels(0));
  // Half the height rounds the ends fully, so the radius has to follow the height.
  brix_kit::set_radius(style, brix::Pixels(height / 2));
  brix_kit::set_background(style, colors.background);
  brix_kit::set_border(style, brix::Pixels(1), colors.border);
  if (dimmed) style.opacity = 0.55f;
  if (strong)
    widget::set_box_shadows(
        style, {brix::BoxShadow{
                   brix_kit::black(of255(64)), {brix::Pixels(0), brix::Pixels(1)}, brix::Pixels(4), brix::Pixels(0)}});
  return std::move(chip).child(brix::AnyElement(std::move(label)));
}

}  // namespace kivora::ui::components
