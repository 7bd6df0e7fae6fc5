#pragma once

#include <algorithm>
#include <optional>

#include "lib/flexbox/layout_cache.h"
#include "lib/flexbox/style.h"

namespace flexbox {

class LayoutContext;
struct NodeId;

// A length or a percentage of `base`; nothing for auto or a percentage of an unknown base.
inline std::optional<float> resolve(Dimension d, std::optional<float> base) {
  switch (d.kind) {
    case Dimension::Kind::Length:
      return d.value;
    case Dimension::Kind::Percent:
      if (base) return d.value * *base;
      return std::nullopt;
    case Dimension::Kind::Auto:
      break;
  }
  return std::nullopt;
}

inline float resolve_or_zero(Dimension d, std::optional<float> base) { return resolve(d, base).value_or(0.0f); }

// Edges whose auto or unresolvable values count as zero.
inline Edges<float> resolve_edges(const Edges<Dimension>& edges, std::optional<float> base) {
  return {resolve_or_zero(edges.top, base), resolve_or_zero(edges.right, base), resolve_or_zero(edges.bottom, base),
          resolve_or_zero(edges.left, base)};
}

inline float horizontal(const Edges<float>& e) { return e.left + e.right; }
inline float vertical(const Edges<float>& e) { return e.top + e.bottom; }

// A min wins over a max, as in CSS.
inline float clamp_size(float value, std::optional<float> min, std::optional<float> max) {
  if (max) value = std::min(value, *max);
  if (min) value = std::max(value, *min);
  return value;
}

inline bool is_scroll_container(const Style& style) {
  auto scrolls = [](Overflow o) { return o == Overflow::Hidden || o == Overflow::Scroll; };
  return scrolls(style.overflow.x) || scrolls(style.overflow.y);
}

// Whether a box's automatic minimum along an axis follows its content: not for a scroll
// container, unless it clips along that axis, where it never scrolls.
inline bool content_minimum_along(const Style& style, Overflow along) {
  return along == Overflow::Clip || !is_scroll_container(style);
}

// Padding, border and the scrollbar gutters of a box, resolved against its containing
// block's width.
struct BoxModel {
  Edges<float> padding;
  Edges<float> border;
  Size<float> scrollbar;  // width taken at the right, height taken at the bottom

  float left() const { return padding.left + border.left; }
  float top() const { return padding.top + border.top; }
  // Everything between the border-box edge and the content box, per axis.
  float inset_width() const { return horizontal(padding) + horizontal(border) + scrollbar.width; }
  float inset_height() const { return vertical(padding) + vertical(border) + scrollbar.height; }
  // A box's limits keep it no smaller than its padding and border; a scrollbar gutter may
  // overflow it.
  float least_width() const { return horizontal(padding) + horizontal(border); }
  float least_height() const { return vertical(padding) + vertical(border); }
};

inline BoxModel resolve_box(const Style& style, std::optional<float> containing_width) {
  auto non_negative = [](Edges<float> e) {
    return Edges<float>{std::max(e.top, 0.0f), std::max(e.right, 0.0f), std::max(e.bottom, 0.0f),
                        std::max(e.left, 0.0f)};
  };
  BoxModel box;
  box.padding = non_negative(resolve_edges(style.padding, containing_width));
  box.border = non_negative(resolve_edges(style.border, containing_width));
  float gutter = std::max(style.scrollbar_width, 0.0f);
  if (style.overflow.y == Overflow::Scroll) box.scrollbar.width = gutter;
  if (style.overflow.x == Overflow::Scroll) box.scrollbar.height = gutter;
  return box;
}

// The border-box width or height limits of a box, floored at its padding and border.
struct SizeLimits {
  std::optional<float> min_width, max_width, min_height, max_height;
};
inline SizeLimits resolve_limits(const Style& style, Size<std::optional<float>> containing_block, const BoxModel& box) {
  SizeLimits limits;
  limits.min_width = std::max(resolve(style.min_size.width, containing_block.width).value_or(0), box.least_width());
  limits.max_width = resolve(style.max_size.width, containing_block.width);
  limits.min_height = std::max(resolve(style.min_size.height, containing_block.height).value_or(0), box.least_height());
  limits.max_height = resolve(style.max_size.height, containing_block.height);
  return limits;
}

// A child's box and limits as its parent resolved them, in the containing block the parent lays
// it out in: a leaf laid out there has nothing of its own left to resolve.
struct ResolvedBox {
  const BoxModel& box;
  const SizeLimits& limits;
};

// A box whose height follows its width through its aspect ratio also takes its height limits
// over to its width.
void transfer_height_limits(const Style& style, Size<std::optional<float>> containing_block, SizeLimits& limits);

// The box's height when its content does not decide it: the parent's, its own style's
// (clamped), or the one its aspect ratio gives. Border box.
std::optional<float> definite_height(const Style& style, const LayoutInput& input, const BoxModel& box,
                                     const SizeLimits& limits);
// What the box's children resolve percentage heights against (border box): its definite
// height, unless its parent marked that height as no percentage base.
std::optional<float> percent_base_height(const Style& style, const LayoutInput& input, const BoxModel& box,
                                         const SizeLimits& limits);
// Whether final_height will need the content height.
bool height_needs_content(const Style& style, const LayoutInput& input);
// The border-box height once the content's (border box) is known.
float final_height(const Style& style, const LayoutInput& input, const BoxModel& box, const SizeLimits& limits,
                   float content_height);

// The border-box width a node takes from an available width it shrinks to fit into. An aspect
// ratio also keeps it at least as wide as its padding and border height (or minimum height)
// turned into a width.
float fit_content_width(LayoutContext& context, NodeId id, const BoxModel& box, const SizeLimits& limits,
                        float available);
// The same with the content's widths given (found at a height the box was stretched to).
float fit_content_width(LayoutContext& context, NodeId id, const BoxModel& box, const SizeLimits& limits,
                        float available, ContentSizes sizes);

// The margin-box width a child adds to its parent's min-content or max-content width, in a
// containing block of the given height.
float inline_contribution(LayoutContext& context, NodeId child, ContentWidth which,
                          std::optional<float> containing_height = std::nullopt);
// The height a box's children resolve percentages against while its content's widths are
// found: its own, when its style gives it one in the containing block and it counts.
std::optional<float> intrinsic_child_height(const Style& style, const ContentBase& base);

// The least width of a box with an aspect ratio: the least height it can have (its padding
// and border, or its minimum height), through its ratio. Zero for other boxes.
float ratio_min_width(LayoutContext& context, NodeId id, const BoxModel& box, const SizeLimits& limits);

// How wide a box with an aspect ratio may be where its content sizes it: as wide as its height
// limits allow through the ratio, though no narrower than its least height makes it. Infinite
// for other boxes, or when its height limits bound nothing.
float ratio_content_cap(LayoutContext& context, NodeId id, const BoxModel& box, const SizeLimits& limits,
                        Size<std::optional<float>> containing_block);

// The width a box with an aspect ratio takes from a border-box height (held within its height
// limits): no narrower than its content's min-content width while its minimum width is
// automatic (its maximum width, applied by the caller, still wins).
float width_for_height(LayoutContext& context, NodeId id, const BoxModel& box, const SizeLimits& limits, float height);
// The width a box with an aspect ratio takes from its own height, given the base its height
// percentages resolve against; nothing without a ratio or a definite height. Its content's
// min-content width is the least it takes while its minimum width is automatic (its maximum
// width, applied by the caller, still wins).
std::optional<float> width_from_height(LayoutContext& context, NodeId id, const BoxModel& box, const SizeLimits& limits,
                                       std::optional<float> height_base);

// Whether a child's layout depends on its containing block's height: percentages of it, or
// an aspect ratio a stretched height feeds.
bool uses_containing_height(const Style& child);

// How far a relatively positioned box moves from where its parent placed it.
Point<float> relative_offset(const Style& style, Size<std::optional<float>> containing_block);

}  // namespace flexbox
