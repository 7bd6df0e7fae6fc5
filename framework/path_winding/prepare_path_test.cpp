#include "framework/path_winding/prepare_path.h"

#include <gtest/gtest.h>

#include "framework/path_winding/generation_cache.h"
#include "framework/path_winding/path_winding.h"
#include "framework/path_winding/vector_path_builder.h"

namespace brix {
namespace {

VectorPath star(float dx, float dy) {
  VectorPathBuilder builder;
  builder.move_to({10 + dx, 0 + dy})
      .line_to({13 + dx, 7 + dy})
      .line_to({20 + dx, 8 + dy})
      .quad_to({14 + dx, 12 + dy}, {16 + dx, 20 + dy})
      .line_to({10 + dx, 15 + dy})
      .line_to({4 + dx, 20 + dy})
      .line_to({6 + dx, 12 + dy})
      .line_to({0 + dx, 8 + dy})
      .line_to({7 + dx, 7 + dy})
      .close();
  return std::move(builder).build().value();
}

TEST(PreparePathTest, TheSamePathAtTheSameScaleIsPreparedOnce) {
  VectorPath path = star(0, 0);
  Rc<PreparedPath> first = path_winding::prepare_path(path, 1.5f);
  Rc<PreparedPath> again = path_winding::prepare_path(path, 1.5f);
  EXPECT_EQ(first.get(), again.get());
  Rc<PreparedPath> other_scale = path_winding::prepare_path(path, 2);
  EXPECT_NE(other_scale.get(), first.get());
  EXPECT_NE(other_scale->bounds, first->bounds);
}

TEST(PreparePathTest, AWholePixelMoveReusesTheContentEntry) {
  Rc<PreparedPath> base = path_winding::prepare_path(star(100, 100), 2);
  Rc<PreparedPath> moved = path_winding::prepare_path(star(103, 103), 2);
  ASSERT_NE(moved.get(), base.get());
  PreparedPath expected = PathWinding::translate_points(*base, 6, 6);
  ASSERT_EQ(moved->tiles.size(), expected.tiles.size());
  for (size_t i = 0; i < expected.tiles.size(); ++i) {
    EXPECT_EQ(moved->tiles[i].top_left, expected.tiles[i].top_left);
    EXPECT_EQ(moved->tiles[i].reference, expected.tiles[i].reference);
  }
  EXPECT_EQ(moved->bounds, expected.bounds);
  // Worked out afresh, the moved path gives the same tiles: the cache changes no result.
  PreparedPath computed = compute_path_winding(star(103, 103), 2);
  ASSERT_EQ(computed.tiles.size(), moved->tiles.size());
  for (size_t i = 0; i < computed.tiles.size(); ++i) {
    EXPECT_EQ(computed.tiles[i].top_left, moved->tiles[i].top_left);
    EXPECT_EQ(computed.tiles[i].backdrop, moved->tiles[i].backdrop);
  }
}

TEST(PreparePathTest, ASubpixelMoveIsComputedAnew) {
  Rc<PreparedPath> base = path_winding::prepare_path(star(200, 200), 2);
  Rc<PreparedPath> shifted = path_winding::prepare_path(star(200.3f, 200.3f), 2);
  // The phase differs, so the result is no translated copy of the first.
  EXPECT_NE(shifted->bounds.origin.x - base->bounds.origin.x, 0.6f);
  PreparedPath computed = compute_path_winding(star(200.3f, 200.3f), 2);
  EXPECT_EQ(shifted->bounds, computed.bounds);
}

struct IntHash {
  size_t operator()(int v) const { return static_cast<size_t>(v); }
};

TEST(GenerationCacheTest, TurnsOverByCountAndByCost) {
  GenerationCache<int, int, IntHash> cache;
  for (int i = 0; i < 2048; ++i) cache.insert(i, i, 1);
  EXPECT_EQ(cache.current_size(), 2048u);
  cache.insert(5000, 1, 1);  // the 2049th turns the generation over
  EXPECT_EQ(cache.current_size(), 1u);
  EXPECT_EQ(cache.previous_size(), 2048u);
  // A previous-generation hit comes back into the current generation.
  EXPECT_EQ(cache.get(7), 7);
  EXPECT_EQ(cache.current_size(), 2u);
  EXPECT_EQ(cache.previous_size(), 2047u);
  // Cost: an insert that would pass 8 MiB turns over as well; the generation before is gone.
  cache.insert(6000, 1, 8 * 1024 * 1024);
  EXPECT_EQ(cache.current_size(), 1u);
  EXPECT_EQ(cache.previous_size(), 2u);
  EXPECT_FALSE(cache.get(8).has_value());
  // Moving 5000 back with its cost of 1 passes 8 MiB: the re-insert itself turns over.
  EXPECT_EQ(cache.get(5000), 1);
  EXPECT_EQ(cache.bytes(), 1u);
  EXPECT_EQ(cache.current_size(), 1u);
  EXPECT_EQ(cache.get(6000), 1);
}

}  // namespace
}  // namespace brix
