#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "framework/geometry/geometry.h"

namespace brix {

// A point of a rectangle: a corner or the middle of an edge.
enum class AnchorCorner : uint8_t {
  TopLeft = 0,
  TopRight = 1,
  BottomLeft = 2,
  BottomRight = 3,
  TopCenter = 4,
  BottomCenter = 5,
  LeftCenter = 6,
  RightCenter = 7,
};

// Whether an anchor is in window coordinates or relative to the element's own layout origin.
enum class AnchorCoordinates : uint8_t { InWindow = 0, InElement = 1 };

// How an anchored box stays inside the window.
struct KeepInWindow {};
struct KeepInWindowWithMargin {
  Edges<Pixels> margin;
};
struct FlipCorner {};
using FitMode = std::variant<KeepInWindow, KeepInWindowWithMargin, FlipCorner>;

// The given corner of a rectangle, typically the control that opened a menu.
struct AnchorRect {
  Bounds<Pixels> bounds;
  AnchorCorner corner = AnchorCorner::TopLeft;
};
// Nothing (the element's own layout origin), a point, or a corner of a rectangle.
using Anchor = std::variant<std::monostate, Point<Pixels>, AnchorRect>;

AnchorCorner mirror_horizontally(AnchorCorner corner);
AnchorCorner mirror_vertically(AnchorCorner corner);
Point<Pixels> corner_point(const Bounds<Pixels>& rect, AnchorCorner corner);
// The origin of a box of this size whose `corner` lies at the point.
Point<Pixels> box_origin_at(Point<Pixels> point, AnchorCorner corner, Size<Pixels> box);

struct AnchorPlacement {
  Anchor anchor;
  AnchorCorner corner = AnchorCorner::TopLeft;
  std::optional<Point<Pixels>> offset{};
  AnchorCoordinates position_mode = AnchorCoordinates::InWindow;
  FitMode fit_mode = KeepInWindow{};
};

// Where the box's origin goes: the chosen corner at the anchor, flipped to the other side of
// an anchor rectangle (or, with FlipCorner, of a point) when that leaves the window less, and
// kept inside the window, the left and top edges winning when the box is larger.
Point<Pixels> place_anchored_box(const AnchorPlacement& placement, Point<Pixels> element_origin, Size<Pixels> box,
                                 Size<Pixels> viewport, Pixels edge_margin);

}  // namespace brix
