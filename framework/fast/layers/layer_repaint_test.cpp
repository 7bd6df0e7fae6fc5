/*
 * Checks the repaint helpers on small hand-made operation lists: normalising with and without a
 * path that can be split off, the cost ratio, and the choice of dirty tiles. The cost and tile
 * tests run tables of named cases, and the name is printed when a case fails. Expected values are
 * exact, floats included, since the inputs are chosen to give results without rounding.
 */
#include "framework/fast/layers/layer_repaint.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/fast/layers/tile_content_hash.h"
#include "framework/scene/scene.h"
#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using namespace brix::testing;

// Gives a braced list the type std::vector<SceneOp>, so that quads, paths and markers can be mixed
// in one initialiser.
std::vector<SceneOp> ops_of(std::vector<SceneOp> ops) { return ops; }

// Skips the markers and keeps the scene's operation order, so comparisons with the result depend
// on order too.
std::vector<SceneBounds> primitive_bounds(const Scene& scene) {
  std::vector<SceneBounds> out;
  for (const SceneOp& op : scene.ops) {
    if (const Primitive* p = as_primitive(op)) out.push_back(bounds_of(*p));
  }
  return out;
}

TEST(NormaliseLayerSceneTest, TakesTheRecordedOffsetOutAndSplitsPathsOff) {
  std::vector<SceneOp> painted =
      ops_of({quad(rect(10, -90, 50, 50)), path(rect(20, -80, 10, 10)), quad(rect(200, 300, 5, 5))});
  NormalisedLayerScene content = normalise_layer_scene(painted, {0, -100});
  // Taking out -100 adds 100 to each y: the quads go from -90 to 10 and from 300 to 400, and x
  // stays.
  EXPECT_EQ(primitive_bounds(*content.scene), (std::vector<SceneBounds>{rect(10, 10, 50, 50), rect(200, 400, 5, 5)}));
  // Must stop the test on failure, as front() below may not be called on an empty vector.
  ASSERT_EQ(content.overlay->size(), 1u);
  EXPECT_EQ(bounds_of(content.overlay->front()), rect(20, 20, 10, 10));
  EXPECT_FALSE(content.has_path);
}

TEST(NormaliseLayerSceneTest, APathUnderARoundedClipStaysInTheScene) {
  // The same kind of path as above, but between clip markers: it is not split off, so the tiled
  // scene keeps it and has_path is set.
  std::vector<SceneOp> painted = ops_of({open_clip(rect(0, 0, 100, 100)), path(rect(20, 20, 10, 10)), close_clip()});
  NormalisedLayerScene content = normalise_layer_scene(painted, {0, 0});
  EXPECT_TRUE(content.overlay->empty());
  EXPECT_TRUE(content.has_path);
}

TEST(LayerRepaintCostTest, IsTwiceThePaintedPerVisiblePrimitive) {
  // Quads at y 200 and beyond lie wholly below this area and count as painted but not shown.
  const SceneBounds visible = rect(0, 0, 100, 100);
  struct Case {
    std::string name;
    std::vector<SceneOp> ops;
    float cost;
  } cases[] = {
      {"nothing painted", {}, 0},
      {"everything visible", ops_of({quad(rect(0, 0, 10, 10)), quad(rect(50, 50, 10, 10))}), 2},
      {"one of four visible",
       ops_of({quad(rect(0, 0, 10, 10)), quad(rect(0, 200, 10, 10)), quad(rect(0, 300, 10, 10)),
               quad(rect(0, 400, 10, 10))}),
       8},
      {"nothing visible", ops_of({quad(rect(0, 200, 10, 10)), quad(rect(0, 300, 10, 10))}), 4},
      {"markers only count as nothing", ops_of({PushLayer{rect(0, 0, 10, 10)}, PopLayer{}}), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(layer_repaint_cost(c.ops, visible), c.cost) << c.name;
}

TEST(RepaintDirtyTilesTest, OnlyChangedTilesOverTheSameBackdrop) {
  // Two tiles side by side, {0, 0} and {1, 0}, as the cases that expect all tiles show.
  const SceneBounds content = rect(0, 0, 1024, 512);
  std::vector<SceneOp> before_ops = ops_of({quad(rect(10, 10, 10, 10)), quad(rect(600, 10, 10, 10))});
  // Only the quad at x 600 moves, from y 10 to 20. It stays within the second tile, so {1, 0}
  // alone is dirty.
  std::vector<SceneOp> after_ops = ops_of({quad(rect(10, 10, 10, 10)), quad(rect(600, 20, 10, 10))});
  TileHashes before = build_tile_hashes(before_ops, content);
  TileHashes after = build_tile_hashes(after_ops, content);
  const Rgba grey{0.5f, 0.5f, 0.5f, 1};
  // The NaN case differs from grey in its red component only, so nothing but the NaN can make the
  // tiles dirty.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string name;
    const TileHashes* before;
    Rgba before_backdrop;
    const TileHashes* now;
    std::vector<TileCoord> dirty;
  } cases[] = {
      {"unchanged content", &before, grey, &before, {}},
      {"one tile changed", &before, grey, &after, {{1, 0}}},
      {"nothing recorded before", nullptr, grey, &before, {{0, 0}, {1, 0}}},
      {"another backdrop", &before, {1, 1, 1, 1}, &before, {{0, 0}, {1, 0}}},
      {"a NaN backdrop", &before, {nan, 0.5f, 0.5f, 1}, &before, {{0, 0}, {1, 0}}},
  };
  // The backdrop of the new recording is grey in each case; the table varies only the earlier one.
  for (const Case& c : cases) {
    EXPECT_EQ(repaint_dirty_tiles(c.before, c.before_backdrop, *c.now, grey), c.dirty) << c.name;
  }
}

}  // namespace
}  // namespace brix
