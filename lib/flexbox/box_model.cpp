#include "lib/flexbox/box_model.h"

#include <limits>

#include "lib/flexbox/layout_context.h"

namespace flexbox {

void transfer_height_limits(const Style& style, Size<std::optional<float>> containing_block, SizeLimits& limits) {
  if (!style.aspect_ratio || !(*style.aspect_ratio > 0)) return;
  if (resolve(style.size.height, containing_block.height)) return;
  float ratio = *style.aspect_ratio;
  if (auto max = resolve(style.max_size.height, containing_block.height)) {
    // A minimum height above the maximum wins over it, and so do the padding and border.
    if (limits.min_height) max = std::max(*max, *limits.min_height);
    limits.max_width = std::min(limits.max_width.value_or(*max * ratio), *max * ratio);
  }
  // A minimum carried over through the ratio yields to the box's own maximum width.
  if (auto min = resolve(style.min_size.height, containing_block.height)) {
    float transferred = *min * ratio;
    if (auto max = resolve(style.max_size.width, containing_block.width)) transferred = std::min(transferred, *max);
    limits.min_width = std::max(limits.min_width.value_or(0), transferred);
  }
}

namespace {

// Only a box whose height is automatic grows past its ratio to fit its content: a percentage
// height keeps to the ratio even where it has nothing to resolve against.
bool content_sets_minimum(const Style& style) {
  return style.size.height.is_auto() && style.min_size.height.is_auto() &&
         content_minimum_along(style, style.overflow.y);
}

std::optional<float> ratio_height(const Style& style, const LayoutInput& input) {
  if (!style.aspect_ratio || !(*style.aspect_ratio > 0)) return std::nullopt;
  return input.width / *style.aspect_ratio;
}

}  // namespace

std::optional<float> definite_height(const Style& style, const LayoutInput& input, const BoxModel&,
                                     const SizeLimits& limits) {
  if (input.height) return input.height;
  if (input.content_height) return std::nullopt;
  if (auto h = resolve(style.size.height, input.containing_block.height))
    return clamp_size(*h, limits.min_height, limits.max_height);
  if (auto r = ratio_height(style, input)) return clamp_size(*r, limits.min_height, limits.max_height);
  return std::nullopt;
}

std::optional<float> percent_base_height(const Style& style, const LayoutInput& input, const BoxModel& box,
                                         const SizeLimits& limits) {
  if (input.height && input.indefinite_height) return std::nullopt;
  return definite_height(style, input, box, limits);
}

bool height_needs_content(const Style& style, const LayoutInput& input) {
  if (input.height) return false;
  if (input.content_height) return true;
  if (resolve(style.size.height, input.containing_block.height)) return false;
  if (ratio_height(style, input)) return content_sets_minimum(style);
  return true;
}

float final_height(const Style& style, const LayoutInput& input, const BoxModel& box, const SizeLimits& limits,
                   float content_height) {
  if (input.height) return *input.height;
  if (input.content_height) return std::max(content_height, box.inset_height());
  if (auto h = resolve(style.size.height, input.containing_block.height))
    return clamp_size(*h, limits.min_height, limits.max_height);
  if (auto r = ratio_height(style, input)) {
    // A scrollbar gutter along the bottom takes no room from a height the ratio gives.
    float height = clamp_size(*r, limits.min_height, limits.max_height);
    if (content_sets_minimum(style)) {
      float content = limits.max_height ? std::min(content_height, *limits.max_height) : content_height;
      height = std::max(height, content);
    }
    return height;
  }
  return clamp_size(content_height, limits.min_height, limits.max_height);
}

float ratio_min_width(LayoutContext& context, NodeId id, const BoxModel& box, const SizeLimits& limits) {
  const Style& style = context.style(id);
  if (!style.aspect_ratio || !(*style.aspect_ratio > 0)) return 0;
  return std::max(limits.min_height.value_or(0), box.least_height()) * *style.aspect_ratio;
}

float ratio_content_cap(LayoutContext& context, NodeId id, const BoxModel& box, const SizeLimits& limits,
                        Size<std::optional<float>> containing_block) {
  SizeLimits transferred = limits;
  transfer_height_limits(context.style(id), containing_block, transferred);
  if (!transferred.max_width) return std::numeric_limits<float>::infinity();
  return std::max({*transferred.max_width, box.least_width(), ratio_min_width(context, id, box, limits)});
}

float width_for_height(LayoutContext& context, NodeId id, const BoxModel& box, const SizeLimits& limits, float height) {
  const Style& style = context.style(id);
  float width = clamp_size(height, limits.min_height, limits.max_height) * *style.aspect_ratio;
  if (style.min_size.width.is_auto() && content_minimum_along(style, style.overflow.x))
    width = std::max(width, context.content_width(id, ContentWidth::Min) + box.inset_width());
  return width;
}

std::optional<float> width_from_height(LayoutContext& context, NodeId id, const BoxModel& box, const SizeLimits& limits,
                                       std::optional<float> height_base) {
  const Style& style = context.style(id);
  if (!style.aspect_ratio || !(*style.aspect_ratio > 0)) return std::nullopt;
  std::optional<float> height = resolve(style.size.height, height_base);
  if (!height) return std::nullopt;
  return width_for_height(context, id, box, limits, *height);
}

bool uses_containing_height(const Style& s) {
  auto percent = [](Dimension d) { return d.kind == Dimension::Kind::Percent; };
  return percent(s.size.height) || percent(s.min_size.height) || percent(s.max_size.height) || percent(s.inset.top) ||
         percent(s.inset.bottom) || percent(s.flex_basis) ||
         (s.aspect_ratio.has_value() && s.position != Position::Absolute);
}

float fit_content_width(LayoutContext& context, NodeId id, const BoxModel& box, const SizeLimits& limits,
                        float available) {
  return fit_content_width(context, id, box, limits, available, context.intrinsic(id));
}

float fit_content_width(LayoutContext& context, NodeId id, const BoxModel& box, const SizeLimits& limits,
                        float available, ContentSizes sizes) {
  float floor = ratio_min_width(context, id, box, limits);
  float inset = box.inset_width();
  return std::min(std::max(std::max(sizes.min_content + inset, floor), available),
                  std::max(sizes.max_content + inset, floor));
}

Point<float> relative_offset(const Style& style, Size<std::optional<float>> containing_block) {
  Point<float> offset;
  // Most boxes set no inset, which their kinds tell before anything is resolved.
  if (style.inset.left.is_auto() && style.inset.right.is_auto() && style.inset.top.is_auto() &&
      style.inset.bottom.is_auto())
    return offset;
  if (auto left = resolve(style.inset.left, containing_block.width)) {
    offset.x = *left;
  } else if (auto right = resolve(style.inset.right, containing_block.width)) {
    offset.x = -*right;
  }
  if (auto top = resolve(style.inset.top, containing_block.height)) {
    offset.y = *top;
  } else if (auto bottom = resolve(style.inset.bottom, containing_block.height)) {
    offset.y = -*bottom;
  }
  return offset;
}

std::optional<float> intrinsic_child_height(const Style& style, const ContentBase& base) {
  std::optional<float> height = resolve(style.size.height, base.containing_height);
  if (!height || !base.own_height) return std::nullopt;
  BoxModel box = resolve_box(style, std::nullopt);
  SizeLimits limits = resolve_limits(style, {std::nullopt, base.containing_height}, box);
  return std::max(clamp_size(*height, limits.min_height, limits.max_height) - box.inset_height(), 0.0f);
}

float inline_contribution(LayoutContext& context, NodeId child, ContentWidth which,
                          std::optional<float> containing_height) {
  const Style& style = context.style(child);
  BoxModel box = resolve_box(style, std::nullopt);
  SizeLimits limits = resolve_limits(style, {std::nullopt, containing_height}, box);
  std::optional<float> width = resolve(style.size.width, std::nullopt);
  // Only a ratio turns a height into a width.
  if (!width && style.aspect_ratio) width = width_from_height(context, child, box, limits, containing_height);
  float size;
  if (width) {
    size = *width;
  } else {
    size = context.content_width(child, which, containing_height) + box.inset_width();
    // A box can be no shorter than its padding and border, and its ratio turns that height
    // into a width. Its height limits cap both its content-based widths through the ratio.
    size = std::max(size, ratio_min_width(context, child, box, limits));
    if (style.aspect_ratio) transfer_height_limits(style, {std::nullopt, containing_height}, limits);
  }
  Edges<float> margin = resolve_edges(style.margin, std::nullopt);
  return clamp_size(size, limits.min_width, limits.max_width) + margin.left + margin.right;
}

}  // namespace flexbox
