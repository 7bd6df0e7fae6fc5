/*
 * Checks the tile arithmetic and the hashes built on it. The first test covers tile_range alone;
 * the next ones hash small operation lists over a content of two by two tiles and look at which
 * tiles differ or agree; the last compares hand-written maps. The numbers rely on tiles of 512
 * pixels a side, so most cases sit near a multiple of 512.
 */
#include "framework/fast/layers/tile_content_hash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using namespace brix::testing;

struct TileRangeCase {
  std::string name;
  SceneBounds bounds;
  // In the order first column, last column, first row, last row; a last below its first means an
  // empty range.
  TileRange expected;
};

// The far edge is exclusive: a rectangle ending at 512 stays in tile 0. In the negative case x
// runs from -600 to -500, columns -2 to -1, and y from -1 to 0, row -1 only. A rectangle without
// width still gets the tile it stands on, which is why the hashing code tests has_area separately.
TEST(TileRangeTest, TilesARectangleCrossesInto) {
  const float nan = std::nanf("");
  const std::vector<TileRangeCase> cases = {
      {"inside one tile", rect(10, 10, 20, 20), {0, 0, 0, 0}},
      {"ending on the edge", rect(0, 0, 512, 512), {0, 0, 0, 0}},
      {"crossing the edge", rect(500, 10, 20, 20), {0, 1, 0, 0}},
      {"negative", rect(-600, -1, 100, 1), {-2, -1, -1, -1}},
      {"no width on a tile edge", rect(512, 10, 0, 20), {1, 0, 0, 0}},
      {"NaN", rect(nan, 0, 10, 10), {0, -1, 0, 0}},
      {"beyond 32-bit tile numbers", rect(0, 0, 1e30f, 1e30f), {0, 2147483646, 0, 2147483646}},
      {"below 32-bit tile numbers", rect(-1e30f, 0, 10, 10), {-2147483648LL, -2147483649LL, 0, 0}},
  };
  for (const TileRangeCase& c : cases) EXPECT_EQ(tile_range(c.bounds), c.expected) << c.name;
  // Both ranges end one before they start, which is what makes loops over them run zero times.
  EXPECT_TRUE(tile_range(rect(nan, 0, 10, 10)).empty());
  EXPECT_TRUE(tile_range(rect(-1e30f, 0, 10, 10)).empty());
}

const SceneBounds kTwoByTwoTiles = rect(0, 0, 1024, 1024);  // tiles (0, 0) to (1, 1)

// Takes a vector so that the tests can pass a braced list of operations, which a std::span
// parameter would not accept directly.
TileHashes tile_hashes_of(const std::vector<SceneOp>& operations, const SceneBounds& content) {
  return build_tile_hashes(operations, content);
}

// Both lists are hashed over the same content, so both maps hold the same four tiles and only a
// differing hash can put a tile in the result.
std::vector<TileCoord> tiles_changed_by(const std::vector<SceneOp>& before, const std::vector<SceneOp>& after) {
  return changed_tiles(build_tile_hashes(before, kTwoByTwoTiles), build_tile_hashes(after, kTwoByTwoTiles));
}

// Varies what a quad looks like while its bounds stay put, so a case tests which tiles are reached
// and not a move.
Quad quad_of_lightness(SceneBounds bounds, float lightness) {
  Quad q = quad(bounds);
  q.background.solid.l = lightness;
  return q;
}

struct TileChangeCase {
  std::string name;
  std::vector<SceneOp> before;
  std::vector<SceneOp> after;
  // Must be listed by x then y, since the vectors are compared element by element.
  std::vector<TileCoord> changed;
};

// The border cases differ by a few pixels: x 500 to 520 passes 512 and touches two tiles, while
// 492 to 512 ends on the border and touches one.
TEST(BuildTileHashesTest, AChangeChangesTheTilesItReachesAndNoOthers) {
  const std::vector<TileChangeCase> cases = {
      {"equal content", {quad(rect(10, 10, 20, 20))}, {quad(rect(10, 10, 20, 20))}, {}},
      {"inside one tile",
       {quad_of_lightness(rect(10, 10, 20, 20), 0.1f)},
       {quad_of_lightness(rect(10, 10, 20, 20), 0.2f)},
       {{0, 0}}},
      {"in another tile",
       {quad_of_lightness(rect(600, 700, 20, 20), 0.1f)},
       {quad_of_lightness(rect(600, 700, 20, 20), 0.2f)},
       {{1, 1}}},
      {"across a tile border: both tiles",
       {quad_of_lightness(rect(500, 10, 20, 20), 0.1f)},
       {quad_of_lightness(rect(500, 10, 20, 20), 0.2f)},
       {{0, 0}, {1, 0}}},
      {"ending on a tile border: one tile",
       {quad_of_lightness(rect(492, 10, 20, 20), 0.1f)},
       {quad_of_lightness(rect(492, 10, 20, 20), 0.2f)},
       {{0, 0}}},
      {"on the corner of four tiles",
       {quad_of_lightness(rect(500, 500, 24, 24), 0.1f)},
       {quad_of_lightness(rect(500, 500, 24, 24), 0.2f)},
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
      {"moved within a tile", {quad(rect(10, 10, 20, 20))}, {quad(rect(11, 10, 20, 20))}, {{0, 0}}},
      {"added", {quad(rect(10, 10, 20, 20))}, {quad(rect(10, 10, 20, 20)), glyph(rect(700, 10, 5, 5))}, {{1, 0}}},
      {"draw orders only",
       {quad(rect(10, 10, 2000, 20))},
       {[] {
         Quad q = quad(rect(10, 10, 2000, 20));
         // The draw order is expected to stay out of the hash, so renumbering the same quad
         // repaints nothing.
         q.order = 5;
         return q;
       }()},
       {}},
      {"outside the content", {quad(rect(2000, 10, 20, 20))}, {quad_of_lightness(rect(2000, 10, 20, 20), 0.3f)}, {}},
      {"a layer marks the tiles it covers",
       {quad(rect(10, 10, 20, 20))},
       {PushLayer{rect(0, 0, 100, 600)}, quad(rect(10, 10, 20, 20)), PopLayer{}},
       {{0, 0}, {0, 1}}},
      {"a layer of no height marks nothing",
       {quad(rect(10, 10, 20, 20))},
       {PushLayer{rect(0, 0, 100, 0)}, quad(rect(10, 10, 20, 20)), PopLayer{}},
       {}},
      {"a rounded clip marks every tile",
       {quad(rect(10, 10, 20, 20))},
       {open_clip(rect(0, 0, 100, 100)), quad(rect(10, 10, 20, 20)), close_clip()},
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
  };
  for (const TileChangeCase& c : cases) EXPECT_EQ(tiles_changed_by(c.before, c.after), c.changed) << c.name;
}

TEST(BuildTileHashesTest, TilesAreHashedInTheirOwnCoordinates) {
  // The second quad starts at 522 - 512 = 10 within tile (1, 0), the same place as the first in
  // tile (0, 0).
  TileHashes hashes = tile_hashes_of({quad(rect(10, 10, 20, 20)), quad(rect(522, 10, 20, 20))}, kTwoByTwoTiles);
  EXPECT_EQ(hashes.at({0, 0}), hashes.at({1, 0}));
  EXPECT_NE(hashes.at({0, 0}), hashes.at({0, 1}));
  EXPECT_EQ(hashes.at({0, 1}), hashes.at({1, 1}));  // both empty
}

TEST(BuildTileHashesTest, TheContentRectangleDecidesTheTiles) {
  EXPECT_TRUE(tile_hashes_of({quad(rect(10, 10, 20, 20))}, rect(0, 0, 0, 600)).empty());
  // Tiles exist even with no operations to feed them: x from -10 to 990 gives columns -1 to 1, and
  // y from 0 to 600 gives rows 0 to 1.
  EXPECT_EQ(all_tiles(tile_hashes_of({}, rect(-10, 0, 1000, 600))),
            (std::vector<TileCoord>{{-1, 0}, {-1, 1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}}));
}

TEST(ChangedTilesTest, ListsNewAndChangedTilesOnly) {
  TileHashes before{{{0, 0}, 1}, {{0, 1}, 2}, {{3, 0}, 9}};
  TileHashes now{{{0, 0}, 1}, {{0, 1}, 5}, {{1, 0}, 4}, {{-2, 7}, 4}};
  // Tile (0, 1) went from 2 to 5, and (1, 0) and (-2, 7) are new. Tile (0, 0) kept its hash, and
  // (3, 0) exists only in `before`.
  EXPECT_EQ(changed_tiles(before, now), (std::vector<TileCoord>{{-2, 7}, {0, 1}, {1, 0}}));
  EXPECT_EQ(all_tiles(now), (std::vector<TileCoord>{{-2, 7}, {0, 0}, {0, 1}, {1, 0}}));
  EXPECT_TRUE(changed_tiles(now, now).empty());
}

}  // namespace
}  // namespace brix
