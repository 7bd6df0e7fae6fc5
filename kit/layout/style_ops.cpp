/*
 * Writes small groups of fields into a caller's style refinement, in place. Fields that a helper
 * does not name keep what they held, so calls combine freely and the last write to a field wins.
 * The focus ring differs: it builds a refinement of its own and hands it to the element, to be
 * used only while the focus is visible.
 */
#include "kit/layout/style_ops.h"

namespace brix_kit {

void set_size(brix::StyleRefinement& style, brix::Length width, brix::Length height) {
  style.size.width = width;
  style.size.height = height;
}

void set_padding(brix::StyleRefinement& style, brix::Pixels horizontal, brix::Pixels vertical) {
  style.padding.left = style.padding.right = brix::DefiniteLength(horizontal);
  style.padding.top = style.padding.bottom = brix::DefiniteLength(vertical);
}

void set_gap(brix::StyleRefinement& style, brix::Pixels gap) {
  style.gap.width = style.gap.height = brix::DefiniteLength(gap);
}

void set_background(brix::StyleRefinement& style, brix::Hsla color) {
  brix::Background fill;
  fill.solid = color;
  style.background = fill;
}

void set_border(brix::StyleRefinement& style, brix::Pixels width, brix::Hsla color) {
  style.border_widths.left = style.border_widths.right = style.border_widths.top = style.border_widths.bottom =
      brix::AbsoluteLength(width);
  style.border_color = color;
}

void set_radius(brix::StyleRefinement& style, brix::Pixels radius) {
  style.corner_radii.top_left = style.corner_radii.top_right = style.corner_radii.bottom_left =
      style.corner_radii.bottom_right = brix::AbsoluteLength(radius);
}

void set_text(brix::StyleRefinement& style, brix::Hsla color, brix::Pixels size) {
  style.text.color = color;
  style.text.font_size = brix::AbsoluteLength(size);
}

// Leaves the right and bottom insets alone; a caller that wants the box stretched sets those as
// well.
void set_absolute(brix::StyleRefinement& style, brix::Length left, brix::Length top) {
  style.position = brix::Position::Absolute;
  style.inset.left = left;
  style.inset.top = top;
}

// Replaces the element's whole focus-visible refinement, so whatever was set there before is lost.
void show_focus_ring(brix::Div& element, brix::Hsla ring, brix::Hsla background) {
  brix::BoxShadow outer;
  outer.color = ring;
  outer.spread_radius = brix::Pixels(3);
  brix::BoxShadow gap;
  gap.color = background;
  gap.spread_radius = brix::Pixels(1);
  auto style = std::make_unique<brix::StyleRefinement>();
  // The ring shadow reaches 3 px beyond the box and the background shadow covers the first 1 px,
  // which leaves a visible band 2 px wide. The gap has to stay after the ring in the list to lie
  // over it.
  style->box_shadow = {outer, gap};
  element.interactivity().focus_visible_style = std::move(style);
}

brix::StyleRefinement background_only(brix::Hsla color) {
  brix::StyleRefinement style;
  set_background(style, color);
  return style;
}

}  // namespace brix_kit
