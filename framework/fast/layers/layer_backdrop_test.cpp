/*
 * Builds small scenes and asks for the colour under one fixed clip. Most of the quads are 400 x
 * 300 and changed in a single property, so that a case fails or passes for that property alone.
 * The colour itself is compared in RGB, once for grey and once for a saturated hue.
 */
#include "framework/fast/layers/layer_backdrop.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using namespace brix::testing;

// With no saturation the lightness goes to all three channels, hence the expected 0.5, 0.5, 0.5.
constexpr Hsla kGrey{0, 0, 0.5f, 1};
// Spans x 100 to 300 and y 100 to 200; the cases below are measured against these edges.
const SceneBounds kClip = rect(100, 100, 200, 100);

Quad backdrop_quad(SceneBounds bounds, Hsla color = kGrey) {
  Quad q = quad(bounds);
  q.background.solid = color;
  return q;
}

struct BackdropCase {
  std::string name;
  std::vector<Primitive> painted;  // filed in order: later ones lie above earlier ones they overlap
  bool found = false;
};

TEST(LayerBackdropTest, OnlyOneOpaqueSolidQuadCoveringTheClipOnTopGivesAColour) {
  Quad bordered_outside = backdrop_quad(rect(0, 0, 400, 300));
  bordered_outside.border_widths = Edges<float>::all(2);
  bordered_outside.border_color = {0, 0, 0, 1};
  Quad bordered_inside = bordered_outside;
  // One unit larger than the clip on each side with a border of 2, so the border reaches one unit
  // into the clip although the quad covers it.
  bordered_inside.bounds = rect(99, 99, 202, 102);
  Quad clear_border_inside = bordered_inside;
  clear_border_inside.border_color.a = 0;
  Quad rounded_away = backdrop_quad(rect(0, 0, 400, 300));
  // A square of 90 in any corner of the 400 x 300 quad stays clear of the clip, while the 120
  // below is enough for one corner to reach it.
  rounded_away.corner_radii = Corners<float>::all(90);
  Quad rounded_into = rounded_away;
  rounded_into.corner_radii = Corners<float>{0, 0, 120, 0};
  Quad gradient = backdrop_quad(rect(0, 0, 400, 300));
  gradient.background.tag = BackgroundTag::LinearGradient;
  Quad masked = backdrop_quad(rect(0, 0, 400, 300));
  // The quad covers the clip but shows only up to x = 250, short of the clip's right edge at 300.
  masked.content_mask.bounds = rect(0, 0, 250, 300);
  Quad dashed = backdrop_quad(rect(0, 0, 400, 300));
  dashed.border_style = 2;
  const std::vector<BackdropCase> cases = {
      {"an opaque quad covering the clip", {backdrop_quad(rect(0, 0, 400, 300))}, true},
      {"covering it exactly", {backdrop_quad(kClip)}, true},
      {"nothing painted", {}, false},
      {"nothing under the clip", {backdrop_quad(rect(0, 0, 50, 50))}, false},
      {"covering part of the clip", {backdrop_quad(rect(0, 0, 250, 300))}, false},
      {"cut by its mask to part of the clip", {masked}, false},
      {"translucent", {backdrop_quad(rect(0, 0, 400, 300), {0, 0, 0.5f, 0.99f})}, false},
      {"a gradient", {gradient}, false},
      {"a pattern border", {dashed}, false},
      {"its border outside the clip", {bordered_outside}, true},
      {"its border inside the clip", {bordered_inside}, false},
      {"a clear border inside the clip", {clear_border_inside}, true},
      {"rounded corners that miss the clip", {rounded_away}, true},
      {"a rounded corner reaching into the clip", {rounded_into}, false},
      {"a smaller quad over it", {backdrop_quad(rect(0, 0, 400, 300)), backdrop_quad(rect(120, 120, 10, 10))}, false},
      {"a shadow over it", {backdrop_quad(rect(0, 0, 400, 300)), shadow(rect(150, 150, 10, 10))}, false},
      {"a quad over it elsewhere", {backdrop_quad(rect(0, 0, 400, 300)), backdrop_quad(rect(350, 250, 10, 10))}, true},
      {"two quads sharing the top order",
       {ordered(backdrop_quad(rect(0, 0, 400, 300)), 3), ordered(backdrop_quad(rect(0, 0, 400, 300)), 3)},
       false},
  };
  for (const BackdropCase& c : cases) {
    Scene scene;
    for (const Primitive& primitive : c.painted) {
      // An order other than 0 was set by the case and is kept, which is how two overlapping quads
      // come to share one; the rest get theirs from the scene as they are inserted.
      if (order_of(primitive) != 0) {
        scene.push_ordered_primitive(primitive, order_of(primitive));
      } else {
        scene.insert_primitive(primitive);
      }
    }
    std::optional<Rgba> backdrop = backdrop_under({scene.ops.begin(), scene.ops.end()}, kClip);
    // Stops at a mismatch, so the colour is compared only where one was expected and found.
    ASSERT_EQ(backdrop.has_value(), c.found) << c.name;
    if (backdrop) {
      EXPECT_EQ(*backdrop, (Rgba{0.5f, 0.5f, 0.5f, 1})) << c.name;
    }
  }
}

TEST(LayerBackdropTest, TheColourIsTheQuadsInRgb) {
  Scene scene;
  // Hue is a fraction of the full circle: two thirds is blue, and full saturation at lightness 0.5
  // gives exactly (0, 0, 1).
  scene.insert_primitive(backdrop_quad(rect(0, 0, 400, 300), {2.f / 3, 1, 0.5f, 1}));
  EXPECT_EQ(backdrop_under({scene.ops.begin(), scene.ops.end()}, kClip), (Rgba{0, 0, 1, 1}));
}

}  // namespace
}  // namespace brix
