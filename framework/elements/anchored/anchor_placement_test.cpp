#include "framework/elements/anchored/anchor_placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace brix {
namespace {

Point<Pixels> pt(float x, float y) { return {Pixels(x), Pixels(y)}; }
Size<Pixels> sz(float w, float h) { return {Pixels(w), Pixels(h)}; }
Bounds<Pixels> rect(float x, float y, float w, float h) { return {pt(x, y), sz(w, h)}; }

TEST(AnchorPlacementTest, CornersOfARectangleAndBoxOrigins) {
  struct Case {
    AnchorCorner corner;
    Point<Pixels> point;   // of (10, 20, 40, 60)
    Point<Pixels> origin;  // of a 40 × 60 box with that corner at (100, 100)
  };
  for (const Case& c : std::vector<Case>{
           {AnchorCorner::TopLeft, pt(10, 20), pt(100, 100)},
           {AnchorCorner::TopRight, pt(50, 20), pt(60, 100)},
           {AnchorCorner::BottomLeft, pt(10, 80), pt(100, 40)},
           {AnchorCorner::BottomRight, pt(50, 80), pt(60, 40)},
           {AnchorCorner::TopCenter, pt(30, 20), pt(80, 100)},
           {AnchorCorner::BottomCenter, pt(30, 80), pt(80, 40)},
           {AnchorCorner::LeftCenter, pt(10, 50), pt(100, 70)},
           {AnchorCorner::RightCenter, pt(50, 50), pt(60, 70)},
       }) {
    EXPECT_EQ(corner_point(rect(10, 20, 40, 60), c.corner), c.point) << int(c.corner);
    EXPECT_EQ(box_origin_at(pt(100, 100), c.corner, sz(40, 60)), c.origin) << int(c.corner);
    EXPECT_EQ(mirror_horizontally(mirror_horizontally(c.corner)), c.corner);
    EXPECT_EQ(mirror_vertically(mirror_vertically(c.corner)), c.corner);
  }
  EXPECT_EQ(mirror_horizontally(AnchorCorner::TopCenter), AnchorCorner::TopCenter);
  EXPECT_EQ(mirror_vertically(AnchorCorner::RightCenter), AnchorCorner::RightCenter);
}

TEST(AnchorPlacementTest, BoxesFlipAndStayInsideTheWindow) {
  struct Case {
    const char* name;
    AnchorPlacement placement;
    Point<Pixels> element_origin;
    Size<Pixels> box;
    float margin;
    Point<Pixels> expected;
  };
  const Size<Pixels> window = sz(800, 600);
  for (const Case& c : std::vector<Case>{
           {"a menu near the bottom opens upwards with its offset mirrored",
            {AnchorRect{rect(100, 560, 80, 20), AnchorCorner::BottomLeft}, AnchorCorner::TopLeft, pt(0, 4)},
            pt(0, 0), sz(200, 150), 0, pt(100, 406)},
           {"a menu that fits opens downwards",
            {AnchorRect{rect(100, 100, 80, 20), AnchorCorner::BottomLeft}, AnchorCorner::TopLeft, pt(0, 4)},
            pt(0, 0), sz(200, 150), 0, pt(100, 124)},
           {"equal overflow keeps the unmirrored placement, then moves it inside",
            {AnchorRect{rect(0, 290, 10, 20), AnchorCorner::BottomLeft}, AnchorCorner::TopLeft},
            pt(0, 0), sz(10, 400), 0, pt(0, 200)},
           {"a centre corner flips vertically but never horizontally",
            {AnchorRect{rect(770, 580, 20, 10), AnchorCorner::BottomCenter}, AnchorCorner::TopCenter},
            pt(0, 0), sz(100, 100), 0, pt(700, 480)},
           {"the window's edge margin counts as overflow",
            {AnchorRect{rect(100, 440, 80, 20), AnchorCorner::BottomLeft}, AnchorCorner::TopLeft},
            pt(0, 0), sz(100, 150), 20, pt(100, 290)},
           {"a box wider than the window ends at the left margin",
            {pt(50, 10), AnchorCorner::TopLeft, std::nullopt, AnchorCoordinates::InWindow,
             KeepInWindowWithMargin{{Pixels(0), Pixels(8), Pixels(0), Pixels(8)}}},
            pt(0, 0), sz(1000, 10), 0, pt(8, 10)},
           {"no anchor in window coordinates starts at the element's origin",
            {std::monostate{}, AnchorCorner::TopLeft, pt(5, 5)}, pt(30, 40), sz(10, 10), 0, pt(35, 45)},
           {"a point in element coordinates is relative to the element's origin",
            {pt(10, 10), AnchorCorner::TopLeft, std::nullopt, AnchorCoordinates::InElement}, pt(100, 100),
            sz(10, 10), 0, pt(110, 110)},
           {"flip corner places the mirrored corner at the point without the offset",
            {pt(790, 300), AnchorCorner::TopLeft, pt(4, 4), AnchorCoordinates::InWindow, FlipCorner{}}, pt(0, 0),
            sz(100, 50), 0, pt(690, 300)},
           {"flip corner mirrors vertically with the corner chosen so far",
            {pt(790, 590), AnchorCorner::TopLeft, pt(4, 4), AnchorCoordinates::InWindow, FlipCorner{}}, pt(0, 0),
            sz(100, 50), 0, pt(690, 540)},
           {"without flip corner a point anchor is only kept inside",
            {pt(790, 300), AnchorCorner::TopLeft, pt(4, 4)}, pt(0, 0), sz(100, 50), 0, pt(700, 304)},
       }) {
    Point<Pixels> placed = place_anchored_box(c.placement, c.element_origin, c.box, window, Pixels(c.margin));
    EXPECT_EQ(placed, c.expected) << c.name << ": " << placed.x.value << ", " << placed.y.value;
  }
}

TEST(AnchorPlacementTest, AnchoredBoxesStayInsideTheWindowWhereverTheyAreAnchored) {
  const Size<Pixels> window = sz(300, 200);
  const Size<Pixels> box = sz(120, 80);
  for (float x = -50; x <= 350; x += 25) {
    for (float y = -50; y <= 250; y += 25) {
      for (int corner = 0; corner < 8; ++corner) {
        AnchorPlacement placement{AnchorRect{rect(x, y, 30, 20), AnchorCorner(corner)},
                                  AnchorCorner((corner + 3) % 8), pt(2, 2)};
        Point<Pixels> o = place_anchored_box(placement, pt(0, 0), box, window, Pixels(0));
        EXPECT_GE(o.x.value, 0);
        EXPECT_GE(o.y.value, 0);
        EXPECT_LE((o.x + box.width).value, window.width.value);
        EXPECT_LE((o.y + box.height).value, window.height.value);
      }
    }
  }
}

}  // namespace
}  // namespace brix
