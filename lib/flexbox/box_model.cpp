#include "lib/flexbox/box_model.h"

#include "lib/flexbox/layout_context.h"

namespace flexbox {

Edges<float> resolve_edges(const Edges<Dimension>& edges, std::optional<float> base) {
  return {resolve_or_zero(edges.top, base), resolve_or_zero(edges.right, base),
          resolve_or_zero(edges.bottom, base), resolve_or_zero(edges.left, base)};
}

namespace {

Edges<float> non_negative(Edges<float> e) {
  return {std::max(e.top, 0.0f), std::max(e.right, 0.0f), std::max(e.bottom, 0.0f),
          std::max(e.left, 0.0f)};
}

}  // namespace

BoxModel resolve_box(const Style& style, std::optional<float> containing_width) {
  BoxModel box;
  box.padding = non_negative(resolve_edges(style.padding, containing_width));
  box.border = non_negative(resolve_edges(style.border, containing_width));
  float gutter = std::max(style.scrollbar_width, 0.0f);
  if (style.overflow.y == Overflow::Scroll) box.scrollbar.width = gutter;
  if (style.overflow.x == Overflow::Scroll) box.scrollbar.height = gutter;
  return box;
}

SizeLimits resolve_limits(const Style& style, Size<std::optional<float>> containing_block,
                          const BoxModel& box) {
  SizeLimits limits;
  limits.min_width = std::max(resolve(style.min_size.width, containing_block.width).value_or(0),
                              box.inset_width());
  limits.max_width = resolve(style.max_size.width, containing_block.width);
  limits.min_height = std::max(
      resolve(style.min_size.height, containing_block.height).value_or(0), box.inset_height());
  limits.max_height = resolve(style.max_size.height, containing_block.height);
  return limits;
}

void transfer_height_limits(const Style& style, Size<std::optional<float>> containing_block,
                            SizeLimits& limits) {
  if (!style.aspect_ratio || !(*style.aspect_ratio > 0)) return;
  if (resolve(style.size.height, containing_block.height)) return;
  float ratio = *style.aspect_ratio;
  if (auto max = resolve(style.max_size.height, containing_block.height))
    limits.max_width = std::min(limits.max_width.value_or(*max * ratio), *max * ratio);
  if (auto min = resolve(style.min_size.height, containing_block.height))
    limits.min_width = std::max(limits.min_width.value_or(0), *min * ratio);
}

namespace {

bool content_sets_minimum(const Style& style) {
  return style.min_size.height.is_auto() && !is_scroll_container(style);
}

std::optional<float> ratio_height(const Style& style, const LayoutInput& input) {
  if (!style.aspect_ratio || !(*style.aspect_ratio > 0)) return std::nullopt;
  return input.width / *style.aspect_ratio;
}

}  // namespace

std::optional<float> definite_height(const Style& style, const LayoutInput& input,
                                     const BoxModel&, const SizeLimits& limits) {
  if (input.height) return input.height;
  if (input.content_height) return std::nullopt;
  if (auto h = resolve(style.size.height, input.containing_block.height))
    return clamp_size(*h, limits.min_height, limits.max_height);
  if (auto r = ratio_height(style, input)) return clamp_size(*r, limits.min_height, limits.max_height);
  return std::nullopt;
}

std::optional<float> percent_base_height(const Style& style, const LayoutInput& input,
                                         const BoxModel& box, const SizeLimits& limits) {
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

float final_height(const Style& style, const LayoutInput& input, const BoxModel& box,
                   const SizeLimits& limits, float content_height) {
  if (input.height) return *input.height;
  if (input.content_height) return std::max(content_height, box.inset_height());
  if (auto h = resolve(style.size.height, input.containing_block.height))
    return clamp_size(*h, limits.min_height, limits.max_height);
  if (auto r = ratio_height(style, input)) {
    float height = clamp_size(*r, limits.min_height, limits.max_height);
    if (content_sets_minimum(style)) {
      float content = limits.max_height ? std::min(content_height, *limits.max_height) : content_height;
      height = std::max(height, content);
    }
    return height;
  }
  return clamp_size(content_height, limits.min_height, limits.max_height);
}

float fit_content(float available, const ContentSizes& sizes, float inset) {
  return std::min(std::max(sizes.min_content + inset, available), sizes.max_content + inset);
}

Point<float> relative_offset(const Style& style, Size<std::optional<float>> containing_block) {
  Point<float> offset;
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

float inline_contribution(LayoutContext& context, NodeId child, bool max_content) {
  const Style& style = context.style(child);
  BoxModel box = resolve_box(style, std::nullopt);
  SizeLimits limits = resolve_limits(style, {}, box);
  std::optional<float> width = resolve(style.size.width, std::nullopt);
  if (!width && style.aspect_ratio && *style.aspect_ratio > 0) {
    if (auto h = resolve(style.size.height, std::nullopt))
      width = clamp_size(*h, limits.min_height, limits.max_height) * *style.aspect_ratio;
  }
  float size;
  if (width) {
    size = *width;
  } else {
    ContentSizes sizes = context.intrinsic(child);
    size = (max_content ? sizes.max_content : sizes.min_content) + box.inset_width();
  }
  size = clamp_size(size, limits.min_width, limits.max_width);
  Edges<float> margin = resolve_edges(style.margin, std::nullopt);
  return size + margin.left + margin.right;
}

}  // namespace flexbox
