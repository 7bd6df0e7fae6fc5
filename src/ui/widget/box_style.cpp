/*
 * Small setters that write a few fields of a style and leave the rest alone, so several can be
 * applied to one StyleRefinement. Where two of them write the same field, the later call wins. The
 * colour helpers make the Hsla values that set_border and set_fill take.
 */
#include "src/ui/widget/box_style.h"

#include "kit/theme/rgb.h"

namespace kivora::ui::widget {

brix::Hsla rgba255(uint8_t r, uint8_t g, uint8_t b, uint8_t alpha) {
  return brix_kit::hsla_from_rgb(r, g, b, alpha / 255.0f);
}

// Takes 0xRRGGBB: 0x3366CC splits into 0x33, 0x66 and 0xCC, since each cast keeps the low eight
// bits. Bits above the lowest 24 are dropped.
brix::Hsla rgb_hex(uint32_t rgb, uint8_t alpha) {
  return rgba255(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), alpha);
}

void fill_parent(brix::StyleRefinement& style, float inset) {
  style.position = brix::Position::Absolute;
  style.inset.top = style.inset.right = style.inset.bottom = style.inset.left = brix::Length::pixels(inset);
}

// Right and bottom are not written, so insets set there earlier, for example by fill_parent, stay
// in force.
void place_at(brix::StyleRefinement& style, float left, float top) {
  style.position = brix::Position::Absolute;
  style.inset.left = brix::Length::pixels(left);
  style.inset.top = brix::Length::pixels(top);
}

void set_radius(brix::StyleRefinement& style, float radius) {
  const brix::AbsoluteLength r = brix::AbsoluteLength::pixels(radius);
  style.corner_radii.top_left = style.corner_radii.top_right = style.corner_radii.bottom_right =
      style.corner_radii.bottom_left = r;
}

void set_border(brix::StyleRefinement& style, float width, brix::Hsla color) {
  const brix::AbsoluteLength w = brix::AbsoluteLength::pixels(width);
  style.border_widths.top = style.border_widths.right = style.border_widths.bottom = style.border_widths.left = w;
  style.border_color = color;
}

void set_fill(brix::StyleRefinement& style, brix::Hsla color) {
  // Starts from a fresh Background, so whatever fill the style had before is replaced as a whole.
  brix::Background fill;
  fill.solid = color;
  style.background = fill;
}

void set_full_width(brix::StyleRefinement& style) { style.size.width = brix::Length::fraction(1); }

// Leaves align_items as it was, so a style that went through set_row first keeps its centring.
void set_column(brix::StyleRefinement& style, float gap) {
  style.display = brix::Display::Flex;
  style.flex_direction = brix::FlexDirection::Column;
  style.gap.width = style.gap.height = brix::DefiniteLength::pixels(gap);
}

void set_row(brix::StyleRefinement& style, float gap) {
  style.display = brix::Display::Flex;
  style.flex_direction = brix::FlexDirection::Row;
  style.align_items = brix::AlignItems::Center;
  style.gap.width = style.gap.height = brix::DefiniteLength::pixels(gap);
}

void hide_overflow(brix::StyleRefinement& style) {
  style.overflow.x = brix::Overflow::Hidden;
  style.overflow.y = brix::Overflow::Hidden;
}

}  // namespace kivora::ui::widget
