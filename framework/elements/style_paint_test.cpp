#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "framework/scene/primitives.h"
#include "framework/scene/rounded_clip_scene.h"
#include "framework/style/shadow_paint.h"
#include "framework/style/style.h"
#include "framework/testing/element_test_window.h"
#include "framework/testing/test_app.h"

namespace brix {
namespace {

using testing::ElementTestWindow;

constexpr Hsla kRed{0, 1, 0.5f, 1};
constexpr Hsla kClear{0, 1, 0.5f, 0};

Bounds<Pixels> paint_box(float x, float y, float w, float h) {
  return {{Pixels(x), Pixels(y)}, {Pixels(w), Pixels(h)}};
}

Background solid(Hsla color) {
  Background b;
  b.solid = color;
  return b;
}

Background gradient(Hsla from, Hsla to) {
  Background b;
  b.tag = BackgroundTag::LinearGradient;
  b.colors[0].color = from;
  b.colors[1].color = to;
  return b;
}

class StylePaintTest : public ::testing::Test {
 protected:
  testing::TestApp test;
  AppMut app_mut = test.borrow();
  App& app = *app_mut;
  ElementTestWindow window;

  int content_runs = 0;
  void paint(const Style& style, Bounds<Pixels> bounds) {
    style.paint(bounds, window, app, [&](ElementWindow&, App&) { ++content_runs; });
  }
  bool background_painted() const {
    for (const Quad& q : window.painted.quads) {
      if (q.border_color.a == 0 && q.background.tag != BackgroundTag::Solid) return true;
      if (q.border_color.a == 0 && q.background.solid.a != 0) return true;
    }
    return false;
  }
  bool border_painted() const {
    for (const Quad& q : window.painted.quads) {
      if (q.border_color.a != 0) return true;
    }
    return false;
  }
};

TEST_F(StylePaintTest, BackgroundAndBorderPaintOnlyWhenVisible) {
  struct Case {
    const char* name;
    std::optional<Background> background;
    std::optional<Hsla> border_color;
    float border_width;
    bool background_painted;
    bool border_painted;
  };
  for (const Case& c : std::vector<Case>{
           {"solid", solid(kRed), std::nullopt, 0, true, false},
           {"transparent fill, visible border", solid(kClear), kRed, 1, false, true},
           {"gradient half transparent", gradient(kClear, kRed), std::nullopt, 0, true, false},
           {"gradient all transparent", gradient(kClear, kClear), std::nullopt, 0, false, false},
           {"border colour, widths 0", std::nullopt, kRed, 0, false, false},
           {"widths, no border colour", std::nullopt, std::nullopt, 2, false, false},
           {"transparent border colour", std::nullopt, kClear, 2, false, false},
       }) {
    window.painted = Scene();
    Style style;
    style.background = c.background;
    style.border_color = c.border_color;
    style.border_widths.left = AbsoluteLength::pixels(c.border_width);
    paint(style, paint_box(0, 0, 30, 10));
    EXPECT_EQ(background_painted(), c.background_painted) << c.name;
    EXPECT_EQ(border_painted(), c.border_painted) << c.name;
  }
  EXPECT_EQ(content_runs, 7);
}

TEST_F(StylePaintTest, CornerRadiiClampToHalfTheShorterSide) {
  Style style;
  style.corner_radii = Corners<AbsoluteLength>::all(AbsoluteLength::pixels(20));
  style.box_shadow = {BoxShadow{kRed, {}, Pixels(0), Pixels(0), false}};
  paint(style, paint_box(0, 0, 30, 10));
  ASSERT_EQ(window.painted.shadows.size(), 1u);
  EXPECT_EQ(window.painted.shadows[0].shape_corner_radii, Corners<float>::all(5));
}

TEST_F(StylePaintTest, TheContentRunsInsideTheClipAndTextStyleAndTheBorderLiesAbove) {
  Style style;
  style.overflow = {Overflow::Hidden, Overflow::Hidden};
  style.corner_radii = Corners<AbsoluteLength>::all(AbsoluteLength::pixels(4));
  style.border_widths = Edges<AbsoluteLength>::all(AbsoluteLength::pixels(1));
  style.border_color = kRed;
  style.text.font_size = AbsoluteLength::pixels(20);
  size_t clips_open_in_content = 0;
  size_t quads_before_content = 0;
  style.paint(paint_box(0, 0, 40, 40), window, app, [&](ElementWindow& w, App&) {
    clips_open_in_content = w.scene().open_rounded_clips.size();
    quads_before_content = w.scene().quads.size();
  });
  EXPECT_EQ(clips_open_in_content, 1u);
  EXPECT_TRUE(window.painted.open_rounded_clips.empty());
  EXPECT_EQ(window.text_style_depths, std::vector<size_t>{1});
  EXPECT_TRUE(window.text_styles.empty());
  EXPECT_EQ(quads_before_content, 0u);
  // Finished, the border stands outside the clip's content.
  RoundedClipScene::build(window.painted);
  EXPECT_TRUE(border_painted());

  // Overflow hidden on x only: no clip; no text refinement: nothing pushed.
  window.text_style_depths.clear();
  style.overflow = {Overflow::Hidden, Overflow::Visible};
  style.text = {};
  style.paint(paint_box(0, 0, 40, 40), window, app,
              [&](ElementWindow& w, App&) { clips_open_in_content = w.scene().open_rounded_clips.size(); });
  EXPECT_EQ(clips_open_in_content, 0u);
  EXPECT_EQ(window.text_style_depths, std::vector<size_t>{0});
}

TEST(ShadowPaintTest, OuterShadowsGrowByThreeBlursAndSkipEmptyShapes) {
  Scene scene;
  QuadPaintContext window{2, 1, {{0, 0}, {100, 100}}};
  std::vector<BoxShadow> shadows{
      {kRed, {Pixels(1), Pixels(2)}, Pixels(4), Pixels(0), false},
      {kRed, {}, Pixels(0), Pixels(-5), false},  // 10 + 2·(−5) = 0: skipped
      {kRed, {}, Pixels(1), Pixels(0), true},    // inset: not an outer shadow
  };
  paint_shadows(scene, window, paint_box(10, 10, 10, 20), Corners<Pixels>::all(Pixels(3)), shadows);
  ASSERT_EQ(scene.shadows.size(), 1u);
  const Shadow& s = scene.shadows[0];
  EXPECT_EQ(s.shape_bounds, (SceneBounds{{22, 24}, {20, 40}}));
  EXPECT_EQ(s.bounds, (SceneBounds{{-2, 0}, {68, 88}}));  // 24 scaled pixels each side
  EXPECT_EQ(s.blur_radius, 8);
  EXPECT_EQ(s.shape_corner_radii, Corners<float>::all(6));
  EXPECT_EQ(s.inset, 0u);
}

TEST(ShadowPaintTest, InsetShadowsAlwaysPaintWithHolesShrunkBySpread) {
  Scene scene;
  QuadPaintContext window{1, 1, {{0, 0}, {100, 100}}};
  std::vector<BoxShadow> shadows{
      {kRed, {}, Pixels(2), Pixels(3), true},
      {kRed, {}, Pixels(0), Pixels(10), true},  // at least half the size: an empty hole
  };
  paint_inset_shadows(scene, window, paint_box(0, 0, 20, 20), Corners<Pixels>::all(Pixels(2)), shadows);
  ASSERT_EQ(scene.shadows.size(), 2u);
  EXPECT_EQ(scene.shadows[0].shape_bounds, (SceneBounds{{3, 3}, {14, 14}}));
  EXPECT_EQ(scene.shadows[0].shape_corner_radii, Corners<float>::all(0));  // 2 − 3 floored at 0
  EXPECT_EQ(scene.shadows[0].bounds, (SceneBounds{{0, 0}, {20, 20}}));
  EXPECT_EQ(scene.shadows[1].shape_bounds.size, (Size<float>{0, 0}));
  EXPECT_EQ(scene.shadows[1].inset, 1u);
}

TEST(ShadowPaintTest, ShadowColoursTakeTheOpacityClampedToOne) {
  struct Case {
    float opacity;
    float alpha;
  };
  for (Case c : {Case{0.5f, 0.25f}, Case{2, 0.5f}, Case{-1, 0}}) {
    Scene scene;
    QuadPaintContext window{1, c.opacity, {{0, 0}, {100, 100}}};
    std::vector<BoxShadow> shadows{{Hsla{0, 0, 0, 0.5f}, {}, Pixels(1), Pixels(0), false}};
    paint_shadows(scene, window, paint_box(0, 0, 10, 10), {}, shadows);
    ASSERT_EQ(scene.shadows.size(), 1u);
    EXPECT_EQ(scene.shadows[0].color.a, c.alpha) << c.opacity;
  }
}

TEST(ShadowPaintTest, DeviceSnappingFloorsTheOriginAndCeilsTheFarEdge) {
  EXPECT_EQ(snap_to_device_pixels(paint_box(0.4f, 0.6f, 1.2f, 1.0f), 1), (SceneBounds{{0, 0}, {2, 2}}));
  EXPECT_EQ(snap_to_device_pixels(paint_box(1.5f, 1.5f, 0, 5), 2), (SceneBounds{{3, 3}, {0, 0}}));
  EXPECT_EQ(snap_to_device_pixels(paint_box(-1.25f, 0, 1, 1), 2), (SceneBounds{{-3, 0}, {3, 2}}));
}

}  // namespace
}  // namespace brix
