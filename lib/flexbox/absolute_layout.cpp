#include "lib/flexbox/absolute_layout.h"

#include <algorithm>

#include "lib/flexbox/alignment.h"
#include "lib/flexbox/flex_layout.h"

namespace flexbox {

namespace {

// One axis of an absolutely positioned box: insets, margins and the resolved size.
struct AxisPlacement {
  std::optional<float> start_inset, end_inset;
  float margin_start = 0, margin_end = 0;
  bool margin_start_auto = false, margin_end_auto = false;
  // Two auto margins share even negative room along the vertical axis; along the horizontal one
  // an overflowing box keeps to the start.
  bool share_negative = false;
  // The parent's padding box along this axis, from the containing block's start: an aligned box
  // that overflows is kept within it (a grid area may be smaller). A scroll container can
  // show what overflows one edge, so only the other one holds the box: its start
  // edge, or its end edge where its content runs from the end (reversed flex axes).
  float bounds_start = 0, bounds_end = 0;
  bool parent_scrolls = false;
  bool scrolls_from_end = false;

  // The room between two insets: none when they overlap (the end inset gives way).
  float room(float containing) const { return std::max(containing - *start_inset - *end_inset, 0.0f); }

  // The margin-box offset inside the containing block, `static_offset` when both insets are auto.
  // Between two insets the box is aligned by `align` (0 start, 0.5 centre, 1 end), `aligned`
  // when align-self asks for it; insets that overlap leave no room rather than negative room.
  float offset(float containing, float size, float static_offset, float align, bool aligned) {
    if (start_inset && end_inset) {
      float free = room(containing) - size - margin_start - margin_end;
      if (margin_start_auto && margin_end_auto) {
        if (free >= 0 || share_negative) {
          margin_start = margin_end = free / 2;
        } else {
          margin_start = 0;
          margin_end = free;
        }
      } else if (margin_start_auto) {
        margin_start = free;
      } else if (margin_end_auto) {
        margin_end = free;
      } else {
        float start = *start_inset + align * free;
        // An aligned box that overflows its room is kept, as far as it fits, inside the
        // parent's padding box together with the room between the insets (which lies beyond
        // it when the insets reach past it).
        if (free < 0 && aligned) {
          float outer = size + margin_start + margin_end;
          float far = std::max({bounds_end, containing - *end_inset, *start_inset});
          float near = std::min(*start_inset, bounds_start);
          if (!parent_scrolls) {
            start = std::max(std::min(start, far - outer), near);
          } else if (scrolls_from_end) {
            start = std::min(start, far - outer);
          } else {
            start = std::max(start, near);
          }
        }
        return start + margin_start;
      }
      return *start_inset + margin_start;
    }
    if (start_inset) return *start_inset + margin_start;
    if (end_inset) return containing - *end_inset - margin_end - size;
    return static_offset + margin_start;
  }
};

// The room along the horizontal axis of a box whose insets there are both automatic: from its
// static position to the far edge of the containing block, on the side its alignment there
// leaves open (a centred box as far as it can reach both ways).
float static_room(const StaticPosition& position, float padding_origin, float containing) {
  float start = position.origin.x - padding_origin;
  float end = start + position.area.width;
  if (position.align.x == 0) return containing - start;
  if (position.align.x == 1) return end;
  float centre = (start + end) / 2;
  return 2 * std::min(centre, containing - centre);
}

}  // namespace

Area padding_area(const BoxModel& parent_box, Size<float> parent_size) {
  // A scrollbar along the right takes only the room the padding leaves it (one along the
  // bottom takes all it asks for).
  float inside_border = parent_size.width - horizontal(parent_box.border);
  float gutter = std::min(parent_box.scrollbar.width, std::max(inside_border - horizontal(parent_box.padding), 0.0f));
  return {{parent_box.border.left, parent_box.border.top},
          {std::max(inside_border - gutter, 0.0f),
           std::max(parent_size.height - vertical(parent_box.border) - parent_box.scrollbar.height, 0.0f)}};
}

void layout_absolute_child(LayoutContext& context, NodeId parent, NodeId child, const Area& containing_block_area,
                           const StaticPosition& static_position, const Area* padding_box) {
  const Style& style = context.style(child);
  if (style.display == Display::None) {
    context.hide(child);
    return;
  }
  Point<float> padding_origin = containing_block_area.origin;
  Size<float> containing = containing_block_area.size;
  Size<std::optional<float>> containing_block{containing.width, containing.height};
  BoxModel box = resolve_box(style, containing.width);
  SizeLimits limits = resolve_limits(style, containing_block, box);

  AxisPlacement x, y;
  y.share_negative = true;
  const Area& bounds = padding_box ? *padding_box : containing_block_area;
  x.bounds_start = bounds.origin.x - padding_origin.x;
  x.bounds_end = x.bounds_start + bounds.size.width;
  y.bounds_start = bounds.origin.y - padding_origin.y;
  y.bounds_end = y.bounds_start + bounds.size.height;
  // A parent that scrolls along either axis is a scroll container along both: one that clips
  // along the other axis still lets a box overflow there past the edge it keeps.
  const Style& parent_style = context.style(parent);
  x.parent_scrolls = y.parent_scrolls = is_scroll_container(parent_style);
  if (parent_style.display == Display::Flex) {
    bool row =
        parent_style.flex_direction == FlexDirection::Row || parent_style.flex_direction == FlexDirection::RowReverse;
    bool lines_reversed = parent_style.flex_wrap == FlexWrap::WrapReverse;
    x.scrolls_from_end = row ? parent_style.flex_direction == FlexDirection::RowReverse : lines_reversed;
    y.scrolls_from_end = row ? lines_reversed : parent_style.flex_direction == FlexDirection::ColumnReverse;
  }
  x.start_inset = resolve(style.inset.left, containing.width);
  x.end_inset = resolve(style.inset.right, containing.width);
  y.start_inset = resolve(style.inset.top, containing.height);
  y.end_inset = resolve(style.inset.bottom, containing.height);
  Edges<float> margin = resolve_edges(style.margin, containing.width);
  x.margin_start = margin.left;
  x.margin_end = margin.right;
  y.margin_start = margin.top;
  y.margin_end = margin.bottom;
  x.margin_start_auto = style.margin.left.is_auto();
  x.margin_end_auto = style.margin.right.is_auto();
  y.margin_start_auto = style.margin.top.is_auto();
  y.margin_end_auto = style.margin.bottom.is_auto();

  // Auto margins only share out free space between two insets.
  if (!(x.start_inset && x.end_inset)) {
    if (x.margin_start_auto) x.margin_start = 0;
    if (x.margin_end_auto) x.margin_end = 0;
  }
  if (!(y.start_inset && y.end_inset)) {
    if (y.margin_start_auto) y.margin_start = 0;
    if (y.margin_end_auto) y.margin_end = 0;
  }
  auto without_auto = [](const AxisPlacement& a) {
    return (a.margin_start_auto ? 0 : a.margin_start) + (a.margin_end_auto ? 0 : a.margin_end);
  };

  bool ratio = style.aspect_ratio && *style.aspect_ratio > 0;
  std::optional<float> height = resolve(style.size.height, containing.height);
  if (height) height = clamp_size(*height, limits.min_height, limits.max_height);
  // An automatic align-self is normal here, whatever the parent's align-items.
  AlignItems align = style.align_self.value_or(AlignItems::Stretch);
  // justify-self does along the width what align-self does along the height.
  AlignItems justify = style.justify_self.value_or(AlignItems::Stretch);
  // A box with a ratio stretched by name between its top and bottom insets takes its width from
  // that height, unless stretch is named along its width too.
  bool height_stretched_by_name = ratio && y.start_inset && y.end_inset && style.align_self == AlignItems::Stretch &&
                                  style.justify_self != AlignItems::Stretch;
  bool stretched_width = x.start_inset && x.end_inset && justify == AlignItems::Stretch && !height_stretched_by_name;
  // Stretch asked for by name wins over the ratio between two insets; normal alignment does not.
  bool ratio_width = !(stretched_width && style.justify_self == AlignItems::Stretch);
  bool ratio_height = !(y.start_inset && y.end_inset && style.align_self == AlignItems::Stretch);
  std::optional<float> width = resolve(style.size.width, containing.width);
  if (!width && ratio_width) {
    // Out of flow, a box that clips what overflows its width is not held at its content's
    // min-content width.
    if (style.overflow.x == Overflow::Visible) {
      width = width_from_height(context, child, box, limits, containing.height);
      // Its content's least width is the one it has at that height, where boxes inside may
      // take their widths from it (a scroll container has none).
      if (width && height && style.min_size.width.is_auto() && content_minimum_along(style, style.overflow.x))
        if (auto least = width_at_height(context, child, ContentWidth::Min, *height, containing.width))
          width = std::max(*width, *least + box.inset_width());
    } else if (ratio && height) {
      width = *height * *style.aspect_ratio;
    }
  }
  if (!width && ratio && y.start_inset && y.end_inset && !stretched_width && align == AlignItems::Stretch) {
    // Stretched between its top and bottom insets, the box takes its width from that height
    // held within its height limits, though never narrower than its content unless it clips what
    // overflows its width (aligned there instead, it is sized as if the insets were not both set).
    // Its content's least width is the one it has at that height.
    float stretched = clamp_size(y.room(containing.height) - without_auto(y), limits.min_height, limits.max_height);
    width = stretched * *style.aspect_ratio;
    if (style.min_size.width.is_auto() && style.overflow.x == Overflow::Visible && !is_scroll_container(style)) {
      std::optional<float> least = width_at_height(context, child, ContentWidth::Min, stretched, containing.width);
      width = std::max(*width, least.value_or(context.content_width(child, ContentWidth::Min)) + box.inset_width());
    }
  }
  // Without a height of its own, a box with an aspect ratio takes it from its width (in its
  // own layout) unless stretch is named; any other box stretches between two insets unless it
  // is aligned there, which sizes it to its content.
  if (!height && (!ratio || !ratio_height) && y.start_inset && y.end_inset && align == AlignItems::Stretch)
    height = clamp_size(y.room(containing.height) - without_auto(y), limits.min_height, limits.max_height);
  if (!width) {
    if (stretched_width) {
      // A box with a ratio stays as wide as its least height makes it.
      width = std::max(x.room(containing.width) - without_auto(x), ratio_min_width(context, child, box, limits));
    } else {
      float room = containing.width - x.start_inset.value_or(0) - x.end_inset.value_or(0);
      if (!x.start_inset && !x.end_inset) room = static_room(static_position, padding_origin.x, containing.width);
      float available = std::max(room, 0.0f) - without_auto(x);
      // Its content is laid out in the height it already has: a wrapping column breaks its
      // lines there, boxes with ratios inside take their widths from it. Otherwise its own
      // percentage heights and height limits still resolve against the containing block's.
      ContentSizes sizes{context.content_width(child, ContentWidth::Min, containing.height),
                         context.content_width(child, ContentWidth::Max, containing.height)};
      if (height && width_follows_height(context, child))
        sizes = {*width_at_height(context, child, ContentWidth::Min, *height, containing.width),
                 *width_at_height(context, child, ContentWidth::Max, *height, containing.width)};
      width = fit_content_width(context, child, box, limits, available, sizes);
    }
    transfer_height_limits(style, containing_block, limits);
  }
  // A box with an aspect ratio and a width of its own is never narrower than its content while
  // its minimum width is automatic, once its height is fixed too: a height of its own, or (with
  // visible overflow and a width not stretched between two insets) the height it stretches to
  // between its top and bottom insets. A box that clips what overflows its width is not.
  bool stretched_height = y.start_inset && y.end_inset && align == AlignItems::Stretch && !stretched_width &&
                          style.overflow.x == Overflow::Visible;
  if (ratio && (height || stretched_height) && resolve(style.size.width, containing.width) &&
      style.min_size.width.is_auto() && style.overflow.x == Overflow::Visible && !is_scroll_container(style)) {
    float content = context.content_width(child, ContentWidth::Min) + box.inset_width();
    if (limits.max_width) content = std::min(content, *limits.max_width);
    limits.min_width = std::max(limits.min_width.value_or(0), content);
  }
  LayoutInput input;
  input.width = clamp_size(*width, limits.min_width, limits.max_width);
  input.containing_block = containing_block;
  input.height = height;
  Size<float> size = context.layout(child, input, true).size;

  float static_x = static_position.origin.x - padding_origin.x +
                   static_position.align.x * (static_position.area.width - size.width - x.margin_start - x.margin_end);
  float static_y =
      static_position.origin.y - padding_origin.y +
      static_position.align.y * (static_position.area.height - size.height - y.margin_start - y.margin_end);
  // Between insets, align-self works along the vertical axis and justify-self along the
  // horizontal one, whatever the parent's layout.
  float left =
      x.offset(containing.width, size.width, static_x, align_offset(justify, 1), style.justify_self.has_value());
  float top = y.offset(containing.height, size.height, static_y, align_offset(align, 1), style.align_self.has_value());
  context.place(child, {padding_origin.x + left, padding_origin.y + top}, size);
}

}  // namespace flexbox
