#include "framework/scene/path_paint.h"

#include <gtest/gtest.h>

#include "framework/path_winding/curve_snap.h"
#include "framework/path_winding/prepare_path.h"
#include "framework/path_winding/vector_path_builder.h"

namespace brix {
namespace {

// A 200 × 200 square at (10, 10), large enough for several tiles.
VectorPath square(uint8_t fill = 0) {
  VectorPathBuilder builder;
  builder.move_to({10, 10}).line_to({210, 10}).line_to({210, 210}).line_to({10, 210}).close();
  VectorPath path = std::move(builder).build().value();
  path.fill = fill;
  return path;
}

Bounds<Pixels> logical(float x, float y, float w, float h) { return {{Pixels(x), Pixels(y)}, {Pixels(w), Pixels(h)}}; }

Background blue() {
  Background b;
  b.solid = Hsla{0.6f, 0.5f, 0.5f, 0.75f};
  return b;
}

bool reaches_into(const PathTile& tile, const SceneBounds& mask) {
  return tile.top_left.x < mask.origin.x + mask.size.width && tile.top_left.y < mask.origin.y + mask.size.height &&
         mask.origin.x < tile.bottom_right.x && mask.origin.y < tile.bottom_right.y;
}

TEST(PathPaintTest, APathInsideTheMaskSharesItsPreparedGeometry) {
  VectorPath path = square(1);
  Rc<PreparedPath> prepared = path_winding::prepare_path(path, 1);
  ASSERT_GT(prepared->tiles.size(), 1u);
  Path painted = build_path_paint(path, 1, logical(0, 0, 400, 400), blue());
  EXPECT_EQ(painted.geometry.get(), prepared.get());
  EXPECT_EQ(painted.paint.bounds, prepared->bounds);
  EXPECT_EQ(painted.paint.content_mask.bounds, (SceneBounds{{0, 0}, {400, 400}}));
  EXPECT_EQ(painted.paint.color, blue());
  EXPECT_EQ(painted.paint.even_odd, 1u);
  EXPECT_EQ(painted.paint.pad, 0u);
  // Half a pixel and 1/256 on every side.
  const SceneBounds& b = prepared->bounds;
  EXPECT_EQ(painted.bounds, (SceneBounds{{b.origin.x - 0.50390625f, b.origin.y - 0.50390625f},
                                         {b.size.width + 1.0078125f, b.size.height + 1.0078125f}}));
  EXPECT_EQ(build_path_paint(square(0), 1, logical(0, 0, 400, 400), blue()).paint.even_odd, 0u);
}

TEST(PathPaintTest, TheMaskKeepsOnlyTheTilesItCanShow) {
  VectorPath path = square();
  Rc<PreparedPath> prepared = path_winding::prepare_path(path, 2);
  struct Case {
    const char* name;
    Bounds<Pixels> mask;
  };
  const Case cases[] = {
      {"the top left corner", logical(0, 0, 40, 40)},
      {"a band across the middle", logical(0, 100, 400, 10)},
  };
  for (const Case& c : cases) {
    Path painted = build_path_paint(path, 2, c.mask, blue());
    const SceneBounds mask = painted.paint.content_mask.bounds;
    ASSERT_LT(painted.geometry->tiles.size(), prepared->tiles.size()) << c.name;
    ASSERT_FALSE(painted.geometry->tiles.empty()) << c.name;
    size_t next = 0;
    for (const PathTile& tile : prepared->tiles) {
      if (!reaches_into(tile, mask)) continue;
      const PathTile& kept = painted.geometry->tiles.at(next++);
      EXPECT_EQ(kept.top_left, tile.top_left) << c.name;
      EXPECT_EQ(kept.backdrop, tile.backdrop) << c.name;
      ASSERT_EQ(kept.curve_count, tile.curve_count) << c.name;
      for (uint32_t i = 0; i < tile.curve_count; ++i) {
        EXPECT_EQ(painted.geometry->curves.at(kept.curve_start + i).p0, prepared->curves.at(tile.curve_start + i).p0);
      }
    }
    EXPECT_EQ(next, painted.geometry->tiles.size()) << c.name;
    EXPECT_EQ(painted.paint.bounds, prepared->bounds) << c.name;
  }
}

TEST(PathPaintTest, APathOutsideTheMaskKeepsNoTileAndBoundsThatDoNotGrow) {
  Path painted = build_path_paint(square(), 1, logical(300, 300, 50, 50), blue());
  EXPECT_TRUE(painted.geometry->tiles.empty());
  EXPECT_EQ(painted.bounds, painted.geometry->bounds);
}

TEST(PathPaintTest, TheMasksCornersGoOnTheGridAndItsSizeLiesBetweenThem) {
  Path painted = build_path_paint(square(), 1.5f, logical(0.3f, 7.1f, 10.45f, 3.33f), blue());
  const SceneBounds& mask = painted.paint.content_mask.bounds;
  float x = 0.3f * 1.5f, y = 7.1f * 1.5f;
  EXPECT_EQ(mask.origin.x, snap_to_256th(x));
  EXPECT_EQ(mask.origin.y, snap_to_256th(y));
  EXPECT_EQ(mask.size.width, snap_to_256th(x + 10.45f * 1.5f) - snap_to_256th(x));
  EXPECT_EQ(mask.size.height, snap_to_256th(y + 3.33f * 1.5f) - snap_to_256th(y));
}

}  // namespace
}  // namespace brix
