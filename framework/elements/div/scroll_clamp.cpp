#include <algorithm>
#include <cmath>

#include "framework/elements/div/scroll_handle.h"
#include "framework/geometry/floats.h"

namespace brix {
namespace {

// Moves the offset on one axis so that the child's span shows within the element's.
float nearest(float offset, float child_start, float child_size, float start, float size) {
  if (child_size > size) return start - child_start;
  if (child_start + offset < start) return start - child_start;
  if (child_start + child_size + offset > start + size) return start + size - (child_start + child_size);
  return offset;
}

void carry_out(const PendingScroll& request, const Bounds<Pixels>& c, const Bounds<Pixels>& b,
               const Point<Overflow>& overflow, Point<Pixels>& offset) {
  if (request.strategy == ScrollStrategy::Top) {
    offset.y = b.origin.y - c.origin.y;
  } else if (overflow.y == Overflow::Scroll) {
    offset.y =
        Pixels(nearest(offset.y.value, c.origin.y.value, c.size.height.value, b.origin.y.value, b.size.height.value));
  }
  if (overflow.x == Overflow::Scroll) {
    offset.x =
        Pixels(nearest(offset.x.value, c.origin.x.value, c.size.width.value, b.origin.x.value, b.size.width.value));
  }
}

float padding_px(const DefiniteLength& p, float basis, const ScrollClampInput& in) {
  float v = p.kind == LengthKind::Fraction ? p.value * basis
            : p.kind == LengthKind::Rems   ? p.value * in.rem_size.value
                                           : p.value;
  return round_half_toward_zero(v * in.scale_factor) / in.scale_factor;
}

float scroll_range(float before, float after, float content, float size) {
  float range = round_half_away_from_zero((before + after + content - size) * 100) / 100;
  if (std::isnan(range)) return 0;
  return std::fmax(range, 0.0f);
}

}  // namespace

Size<Pixels> scroll_max_offset(const ScrollClampInput& in) {
  const Bounds<Pixels>& b = in.bounds;
  const Edges<DefiniteLength>& padding = in.style.padding;
  float top = padding_px(padding.top, b.size.height.value, in);
  float bottom = padding_px(padding.bottom, b.size.height.value, in);
  float left = padding_px(padding.left, b.size.width.value, in);
  float right = padding_px(padding.right, b.size.width.value, in);
  return {Pixels(scroll_range(left, right, in.content_size.width.value, b.size.width.value)),
          Pixels(scroll_range(top, bottom, in.content_size.height.value, b.size.height.value))};
}

Point<Pixels> clamp_scroll_offset(const std::shared_ptr<ScrollOffsetCell>& offset_cell, const ScrollHandle* handle,
                                  const ScrollClampInput& in) {
  if (!offset_cell) return {};
  const Bounds<Pixels>& b = in.bounds;
  bool to_bottom = false;
  if (handle) {
    auto record = handle->state().borrow_mut();
    record->overflow = in.style.overflow;
    to_bottom = std::exchange(record->scroll_to_bottom, false);
    if (record->pending_scroll && record->pending_scroll->child_index < record->child_bounds.size()) {
      carry_out(*record->pending_scroll, record->child_bounds[record->pending_scroll->child_index], b,
                in.style.overflow, *offset_cell->borrow_mut());
      record->pending_scroll.reset();
    }
  }
  Size<Pixels> max = scroll_max_offset(in);
  float max_width = max.width.value;
  float max_height = max.height.value;

  Point<Pixels> clamped;
  {
    auto offset = offset_cell->borrow_mut();
    offset->x = Pixels(std::clamp(offset->x.value, -max_width, 0.0f));
    offset->y = to_bottom ? Pixels(-max_height) : Pixels(std::clamp(offset->y.value, -max_height, 0.0f));
    clamped = *offset;
  }
  if (handle) {
    auto record = handle->state().borrow_mut();
    Size<Pixels> range{Pixels(max_width), Pixels(max_height)};
    if (!(record->max_offset == range && record->bounds == b && record->published_offset == clamped)) {
      ++record->version->version;
    }
    record->max_offset = range;
    record->bounds = b;
    record->published_offset = clamped;
  }
  return clamped;
}

std::optional<Bounds<Pixels>> overflow_mask(const Style& style, const Bounds<Pixels>& bounds, Pixels rem_size) {
  bool clip_x = style.overflow.x != Overflow::Visible;
  bool clip_y = style.overflow.y != Overflow::Visible;
  if (!clip_x && !clip_y) return std::nullopt;
  Edges<float> inset{};
  if (style.border_color && style.border_color->a != 0) {
    auto px = [&](const AbsoluteLength& w) { return w.to_pixels(rem_size).value; };
    inset = {px(style.border_widths.top), px(style.border_widths.right), px(style.border_widths.bottom),
             px(style.border_widths.left)};
  }
  float x0 = bounds.origin.x.value;
  float y0 = bounds.origin.y.value;
  float x1 = x0 + bounds.size.width.value;
  float y1 = y0 + bounds.size.height.value;
  // Clipping on both axes insets both; a lone clipped x spans the full width and the inset
  // height, a lone clipped y the reverse.
  bool inset_x = clip_x == clip_y || clip_y;
  bool inset_y = clip_x == clip_y || clip_x;
  if (inset_x) {
    x0 += inset.left;
    x1 -= inset.right;
  }
  if (inset_y) {
    y0 += inset.top;
    y1 -= inset.bottom;
  }
  return Bounds<Pixels>{{Pixels(x0), Pixels(y0)}, {Pixels(x1 - x0), Pixels(y1 - y0)}};
}

}  // namespace brix
