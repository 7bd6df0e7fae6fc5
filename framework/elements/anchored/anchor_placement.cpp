#include "framework/elements/anchored/anchor_placement.h"

#include <cmath>

namespace brix {
namespace {

enum class Side : uint8_t { None, Start, End };

Side horizontal_side(AnchorCorner c) {
  switch (c) {
    case AnchorCorner::TopLeft:
    case AnchorCorner::BottomLeft:
    case AnchorCorner::LeftCenter:
      return Side::Start;
    case AnchorCorner::TopRight:
    case AnchorCorner::BottomRight:
    case AnchorCorner::RightCenter:
      return Side::End;
    default:
      return Side::None;
  }
}

Side vertical_side(AnchorCorner c) {
  switch (c) {
    case AnchorCorner::TopLeft:
    case AnchorCorner::TopRight:
    case AnchorCorner::TopCenter:
      return Side::Start;
    case AnchorCorner::BottomLeft:
    case AnchorCorner::BottomRight:
    case AnchorCorner::BottomCenter:
      return Side::End;
    default:
      return Side::None;
  }
}

// The fractions of a box's size that lie before the corner on each axis.
Point<float> corner_fraction(AnchorCorner c) {
  auto fraction = [](Side side) { return side == Side::Start ? 0.0f : side == Side::End ? 1.0f : 0.5f; };
  return {fraction(horizontal_side(c)), fraction(vertical_side(c))};
}

float overflow(float start, float end, float viewport, float margin) {
  return std::fmax(0.0f, margin - start) + std::fmax(0.0f, end - (viewport - margin));
}

Point<Pixels> plus(Point<Pixels> a, Point<Pixels> b) { return {a.x + b.x, a.y + b.y}; }

// Moves the box back inside the window; the left and top rules run last, so they win when
// the box is larger than the window.
Point<Pixels> keep_in_window(Point<Pixels> d, Size<Pixels> box, Size<Pixels> viewport, float m, const FitMode& fit) {
  Edges<Pixels> margin;
  if (const auto* with_margin = std::get_if<KeepInWindowWithMargin>(&fit)) margin = with_margin->margin;
  if ((d.x + box.width).value > viewport.width.value) d.x = viewport.width - box.width - (margin.right + Pixels(m));
  if (d.x.value < 0) d.x = margin.left + Pixels(m);
  if ((d.y + box.height).value > viewport.height.value) {
    d.y = viewport.height - box.height - (margin.bottom + Pixels(m));
  }
  if (d.y.value < 0) d.y = margin.top + Pixels(m);
  return d;
}

}  // namespace

AnchorCorner mirror_horizontally(AnchorCorner c) {
  switch (c) {
    case AnchorCorner::TopLeft: return AnchorCorner::TopRight;
    case AnchorCorner::TopRight: return AnchorCorner::TopLeft;
    case AnchorCorner::BottomLeft: return AnchorCorner::BottomRight;
    case AnchorCorner::BottomRight: return AnchorCorner::BottomLeft;
    case AnchorCorner::LeftCenter: return AnchorCorner::RightCenter;
    case AnchorCorner::RightCenter: return AnchorCorner::LeftCenter;
    default: return c;
  }
}

AnchorCorner mirror_vertically(AnchorCorner c) {
  switch (c) {
    case AnchorCorner::TopLeft: return AnchorCorner::BottomLeft;
    case AnchorCorner::BottomLeft: return AnchorCorner::TopLeft;
    case AnchorCorner::TopRight: return AnchorCorner::BottomRight;
    case AnchorCorner::BottomRight: return AnchorCorner::TopRight;
    case AnchorCorner::TopCenter: return AnchorCorner::BottomCenter;
    case AnchorCorner::BottomCenter: return AnchorCorner::TopCenter;
    default: return c;
  }
}

Point<Pixels> corner_point(const Bounds<Pixels>& rect, AnchorCorner corner) {
  Point<float> f = corner_fraction(corner);
  // Whole and half sizes as the table writes them: x + w, x + w/2.
  auto along = [](Pixels start, Pixels size, float fraction) {
    return fraction == 0 ? start : fraction == 1 ? start + size : start + size / 2;
  };
  return {along(rect.origin.x, rect.size.width, f.x), along(rect.origin.y, rect.size.height, f.y)};
}

Point<Pixels> box_origin_at(Point<Pixels> point, AnchorCorner corner, Size<Pixels> box) {
  Point<float> f = corner_fraction(corner);
  auto along = [](Pixels at, Pixels size, float fraction) {
    return fraction == 0 ? at : fraction == 1 ? at - size : at - size / 2;
  };
  return {along(point.x, box.width, f.x), along(point.y, box.height, f.y)};
}

Point<Pixels> place_anchored_box(const AnchorPlacement& placement, Point<Pixels> element_origin, Size<Pixels> box,
                                 Size<Pixels> viewport, Pixels edge_margin) {
  const bool in_element = placement.position_mode == AnchorCoordinates::InElement;
  const float m = edge_margin.value;
  AnchorCorner corner = placement.corner;
  Point<Pixels> offset = placement.offset.value_or(Point<Pixels>{});

  // The anchor point before the offset.
  auto base_point = [&](std::optional<AnchorCorner> rect_corner) {
    Point<Pixels> p;
    if (const auto* point = std::get_if<Point<Pixels>>(&placement.anchor)) {
      p = *point;
    } else if (const auto* rect = std::get_if<AnchorRect>(&placement.anchor)) {
      p = corner_point(rect->bounds, *rect_corner);
    } else {
      p = in_element ? Point<Pixels>{} : element_origin;
    }
    return in_element ? plus(p, element_origin) : p;
  };

  if (const auto* rect = std::get_if<AnchorRect>(&placement.anchor)) {
    AnchorCorner rect_corner = rect->corner;
    Point<Pixels> origin = box_origin_at(plus(base_point(rect_corner), offset), corner, box);
    struct Axis {
      Side (*side)(AnchorCorner);
      AnchorCorner (*mirror)(AnchorCorner);
      Pixels Point<Pixels>::*coordinate;
      float box_size;
      float viewport;
    };
    for (const Axis& axis : {Axis{horizontal_side, mirror_horizontally, &Point<Pixels>::x, box.width.value,
                                  viewport.width.value},
                             Axis{vertical_side, mirror_vertically, &Point<Pixels>::y, box.height.value,
                                  viewport.height.value}}) {
      auto overflow_of = [&](Point<Pixels> o) {
        float start = (o.*axis.coordinate).value;
        return overflow(start, start + axis.box_size, axis.viewport, m);
      };
      float current = overflow_of(origin);
      Side anchor_side = axis.side(rect_corner);
      Side box_side = axis.side(corner);
      bool outside = anchor_side != Side::None && box_side != Side::None && anchor_side != box_side;
      if (current == 0 || !outside) continue;
      AnchorCorner mirrored_rect_corner = axis.mirror(rect_corner);
      AnchorCorner mirrored_corner = axis.mirror(corner);
      Point<Pixels> mirrored_offset = offset;
      mirrored_offset.*axis.coordinate = -(offset.*axis.coordinate);
      Point<Pixels> mirrored =
          box_origin_at(plus(base_point(mirrored_rect_corner), mirrored_offset), mirrored_corner, box);
      if (overflow_of(mirrored) < current) {
        rect_corner = mirrored_rect_corner;
        corner = mirrored_corner;
        offset = mirrored_offset;
        origin = mirrored;
      }
    }
    return keep_in_window(origin, box, viewport, m, placement.fit_mode);
  }

  Point<Pixels> anchor = base_point(std::nullopt);
  Point<Pixels> origin = box_origin_at(plus(anchor, offset), corner, box);
  if (std::holds_alternative<FlipCorner>(placement.fit_mode)) {
    auto leaves = [](Pixels start, Pixels size, Pixels limit) {
      return start.value < 0 || (start + size).value > limit.value;
    };
    if (leaves(origin.x, box.width, viewport.width)) {
      AnchorCorner flipped = mirror_horizontally(corner);
      Point<Pixels> candidate = box_origin_at(anchor, flipped, box);
      if (!leaves(candidate.x, box.width, viewport.width)) {
        origin = candidate;
        corner = flipped;
      }
    }
    if (leaves(origin.y, box.height, viewport.height)) {
      Point<Pixels> candidate = box_origin_at(anchor, mirror_vertically(corner), box);
      if (!leaves(candidate.y, box.height, viewport.height)) origin = candidate;
    }
  }
  return keep_in_window(origin, box, viewport, m, placement.fit_mode);
}

}  // namespace brix
