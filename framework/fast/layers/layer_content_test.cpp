/*
 * Checks what a run's signature depends on, from the area one primitive can paint up to the hash
 * of a whole list item. Tables cover paint bounds and touched tiles, and pairs of runs show which
 * differences reach the hash and which do not. One test rebuilds the hash word by word, which
 * fixes the tags and their order. The last tests move runs and confirm that an item hashes by its
 * own coordinates while the source operations stay as they were.
 */
#include "framework/fast/layers/layer_content.h"

#include <gtest/gtest.h>

#include <bit>
#include <initializer_list>
#include <string>

#include "framework/fast/layers/layer_primitive.h"
#include "framework/fast/layers/primitive_hash.h"
#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using namespace brix::testing;

// One primitive with the area it is expected to paint, after the cut to its mask.
struct LayerPaintBoundsCase {
  std::string name;
  Primitive primitive;
  SceneBounds expected;
};

TEST(PrimitivePaintBoundsTest, TheAreaEachKindCanTouchCutToItsMask) {
  Shadow outer = shadow(rect(10, 10, 100, 50));
  // Three radii of 4 add 12 pixels on each side: (10, 10, 100, 50) becomes (-2, -2, 124, 74).
  outer.blur_radius = 4;
  Shadow negative_blur = outer;
  negative_blur.blur_radius = -4;
  Shadow inset = outer;
  inset.inset = 1;
  // A box other than the shadow's bounds, so that the result tells which of the two was used.
  inset.shape_bounds = rect(20, 20, 10, 10);
  MonochromeSprite turned = glyph(rect(10, 0, 20, 10));
  // The matrix maps (x, y) to (-y, x). The corners (10, 0) and (30, 10) go to (0, 10) and (-10,
  // 30), so the box around them is (-10, 10, 10, 20).
  turned.transformation.rotation_scale[0][0] = 0;
  turned.transformation.rotation_scale[0][1] = -1;
  turned.transformation.rotation_scale[1][0] = 1;
  turned.transformation.rotation_scale[1][1] = 0;
  // The quad beyond its mask keeps a height of 10 but has width 0, so it has no area and a
  // signature skips it.
  const std::vector<LayerPaintBoundsCase> cases = {
      {"outer shadow grows by three blur radii", outer, rect(-2, -2, 124, 74)},
      {"a negative blur counts as none", negative_blur, rect(10, 10, 100, 50)},
      // The scene keeps an inset shadow's box in its bounds and the hole in its shape.
      {"inset shadow paints inside its box", inset, rect(10, 10, 100, 50)},
      {"quad", quad(rect(1, 2, 3, 4)), rect(1, 2, 3, 4)},
      {"cut to the mask", quad(rect(0, 0, 30, 30), rect(10, 20, 100, 100)), rect(10, 20, 20, 10)},
      {"outside the mask", quad(rect(0, 0, 30, 30), rect(100, 0, 10, 10)), rect(100, 0, 0, 10)},
      {"turned sprite: the box around its mapped corners", turned, rect(-10, 10, 10, 20)},
  };
  for (const LayerPaintBoundsCase& c : cases) EXPECT_EQ(primitive_paint_bounds(c.primitive), c.expected) << c.name;
}

// Drops the hashes, so that a table can state the expected tiles and their order as plain pairs.
std::vector<std::pair<int32_t, int32_t>> signature_tile_coords(const ContentSignature& signature) {
  std::vector<std::pair<int32_t, int32_t>> coords;
  for (const TileKey& key : signature.tiles) coords.emplace_back(key.column, key.row);
  return coords;
}

// A run and the tiles it must touch, as column and row; no tiles also means no content.
struct SignatureTilesCase {
  std::string name;
  std::vector<SceneOp> operations;
  std::vector<std::pair<int32_t, int32_t>> tiles;
};

TEST(LayerContentSignatureTest, KeysEveryTileTheVisibleUnionTouches) {
  // A quad ending at 512 stays in tile 0, because its end is exclusive, while one starting at -10
  // reaches tile -1, because coordinates round down rather than toward zero. In the first case the
  // union also covers the gap between its two primitives.
  const std::vector<SignatureTilesCase> cases = {
      {"union (100, 100, 600, 10)", {quad(rect(100, 100, 10, 10)), glyph(rect(690, 100, 10, 10))}, {{0, 0}, {1, 0}}},
      {"row by row", {quad(rect(0, 0, 1024, 1024))}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"ending on a tile edge", {quad(rect(0, 0, 512, 512))}, {{0, 0}}},
      {"left of and above the origin", {quad(rect(-10, -10, 20, 20))}, {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}}},
      {"markers alone show nothing", {PushLayer{rect(0, 0, 50, 50)}, PopLayer{}}, {}},
      {"hidden primitives show nothing", {quad(rect(0, 0, 10, 10), rect(50, 50, 10, 10))}, {}},
  };
  for (const SignatureTilesCase& c : cases) {
    ContentSignature signature = LayerContent::signature(c.operations);
    EXPECT_EQ(signature_tile_coords(signature), c.tiles) << c.name;
    EXPECT_EQ(signature.has_content, !c.tiles.empty()) << c.name;
    // The hash describes the whole run, so it may not differ from tile to tile.
    for (const TileKey& key : signature.tiles) EXPECT_EQ(key.content_hash, signature.tiles[0].content_hash) << c.name;
  }
  ContentSignature wide = LayerContent::signature(cases[0].operations);
  // From x 100 to the glyph's end at 700 makes a width of 600.
  EXPECT_EQ(wide.extent, rect(100, 100, 600, 10));
}

// Gives 0 for a run that shows nothing, just as item_content_hash does.
uint64_t run_content_hash(std::vector<SceneOp> operations) {
  ContentSignature signature = LayerContent::signature(operations);
  return signature.tiles.empty() ? 0 : signature.tiles[0].content_hash;
}

TEST(LayerContentSignatureTest, DrawOrdersDoNotCountAndEverythingElseDoes) {
  std::vector<SceneOp> run = {ordered(quad(rect(0, 0, 10, 10)), 1), ordered(glyph(rect(5, 5, 10, 10)), 2)};
  uint64_t hash = run_content_hash(run);
  // Only the order numbers differ here; the position in the run is the same.
  EXPECT_EQ(run_content_hash({ordered(quad(rect(0, 0, 10, 10)), 7), ordered(glyph(rect(5, 5, 10, 10)), 3)}), hash);

  Quad recoloured = quad(rect(0, 0, 10, 10));
  recoloured.background.solid.l = 0.9f;
  // These runs have other order numbers than the first too, but the check above shows that those
  // do not count, so the colour alone makes the difference.
  EXPECT_NE(run_content_hash({recoloured, glyph(rect(5, 5, 10, 10))}), hash);
  EXPECT_NE(run_content_hash({glyph(rect(5, 5, 10, 10)), quad(rect(0, 0, 10, 10))}), hash) << "the run's order counts";
  // The same two primitives inside a layer add the tags 1 and 2 to the hash.
  EXPECT_NE(run_content_hash({PushLayer{rect(0, 0, 10, 10)}, run[0], run[1], PopLayer{}}), hash);
  EXPECT_NE(run_content_hash({open_clip(rect(0, 0, 10, 10)), run[0], run[1], close_clip()}), hash);
  // Equal bounds with a different third argument must still differ: more of the clip than its
  // bounds is hashed.
  EXPECT_NE(run_content_hash({open_clip(rect(0, 0, 10, 10), 2), run[0], run[1], close_clip()}),
            run_content_hash({open_clip(rect(0, 0, 10, 10), 3), run[0], run[1], close_clip()}));
  // A hidden primitive adds nothing.
  EXPECT_EQ(run_content_hash({run[0], quad(rect(0, 0, 10, 10), rect(50, 50, 1, 1)), run[1]}), hash);
}

// The Fx hash by hand: state = (state + word) · 0xf1357aea2e62a9c5, wrapping.
uint64_t fx_by_hand(uint64_t state, std::initializer_list<uint64_t> words) {
  for (uint64_t word : words) state = (state + word) * 0xf1357aea2e62a9c5ULL;
  return state;
}

TEST(LayerContentSignatureTest, FeedsTheMarkersAndEachVisiblePrimitiveInTheRunsOrder) {
  const Primitive shown = quad(rect(10, 10, 20, 20));
  // The closing clip has no opening: the signature feeds operations one by one and does not pair
  // them.
  std::vector<SceneOp> run = {PushLayer{rect(0, 0, 50, 50)}, shown, PopLayer{}, close_clip()};
  // A layer opening feeds 1, a primitive 0 and then itself seen through its paint bounds, a
  // layer closing 2 and a rounded clip's closing 4; the finished value is rotated left by 26.
  IdHasher after_quad(fx_by_hand(0, {1, 0}));
  hash_primitive_into(shown, rect(10, 10, 20, 20), after_quad);
  // Finishing rotates the state left by 26, so rotating right by 26 brings back the raw state that
  // the next words go on from.
  uint64_t state_after_quad = std::rotr(after_quad.finish(), 26);
  uint64_t expected = std::rotl(fx_by_hand(state_after_quad, {2, 4}), 26);
  EXPECT_EQ(run_content_hash(run), expected);
}

TEST(CopyTranslatedOperationsTest, MovesEveryOperationAndLeavesTheSource) {
  const std::vector<SceneOp> source = {PushLayer{rect(0, 0, 50, 50)},
                                       open_clip(rect(1, 1, 20, 20)),
                                       path(rect(2, 2, 10, 10), square_path_geometry(2, 2, 12, 12)),
                                       quad(rect(3, 3, 5, 5)),
                                       close_clip(rect(1, 1, 20, 20)),
                                       PopLayer{}};
  // Adds 100 to x and takes 10 from y, so the path at (2, 2) lands on (102, -8).
  std::vector<SceneOp> moved = copy_translated_operations(source, {100, -10});
  ASSERT_EQ(moved.size(), source.size());
  EXPECT_EQ(std::get<PushLayer>(moved[0]).bounds, rect(100, -10, 50, 50));
  EXPECT_EQ(std::get<RoundedClipOp>(moved[1]).clip.bounds, rect(101, -9, 20, 20));
  const Path& moved_path = std::get<Path>(std::get<Primitive>(moved[2]));
  EXPECT_EQ(moved_path.bounds, rect(102, -8, 10, 10));
  // The outline has to move along with the box, or the path would be drawn at its old place.
  EXPECT_EQ(moved_path.geometry->bounds.origin, (Point<float>{102, -8}));
  EXPECT_EQ(bounds_of(std::get<Primitive>(moved[3])), rect(103, -7, 5, 5));
  EXPECT_EQ(std::get<RoundedClipOp>(moved[4]).action, RoundedClipAction::Close);
  EXPECT_TRUE(std::holds_alternative<PopLayer>(moved[5]));

  EXPECT_EQ(std::get<PushLayer>(source[0]).bounds, rect(0, 0, 50, 50));
  // The geometry is held through a pointer, so a move made in place would show up in the source as
  // well.
  EXPECT_EQ(std::get<Path>(std::get<Primitive>(source[2])).geometry->bounds.origin, (Point<float>{2, 2}));
}

TEST(ItemContentHashTest, HashesAnItemInItsOwnCoordinates) {
  // The shape as it stands for an item at the origin, from (50, 2) to (60, 12).
  Rc<PreparedPath> local_geometry = square_path_geometry(50, 2, 60, 12);
  // Shaped once and moved, as the path cache places a shape painted again elsewhere.
  auto item_at = [&](float x, float y) {
    return std::vector<SceneOp>{
        quad(rect(x, y, 100, 20)), glyph(rect(x + 4, y + 4, 8, 12)),
        path(rect(x + 50, y + 2, 10, 10), make_rc<PreparedPath>(PathWinding::translate_points(*local_geometry, x, y)))};
  };
  uint64_t first = item_content_hash(item_at(0, 0), {0, 0});
  EXPECT_NE(first, 0u);
  EXPECT_EQ(item_content_hash(item_at(0, 40), {0, 40}), first) << "a moved item hashes alike";
  // The item was recorded in column 1, row 2 of the grid, but it is hashed in its local
  // coordinates and so keeps the first hash.
  EXPECT_EQ(item_content_hash(item_at(700, 1200), {700, 1200}), first) << "on another tile too";
  // The origin stays at (0, 0) while the content lies at y 40, so the local coordinates differ and
  // so does the hash.
  EXPECT_NE(item_content_hash(item_at(0, 40), {0, 0}), first) << "moved within its own frame";
  EXPECT_EQ(item_content_hash(std::vector<SceneOp>{}, {0, 0}), 0u);
  // A quad of width 0 paints nothing, which gives the same 0 as an item with no operations.
  EXPECT_EQ(item_content_hash(std::vector<SceneOp>{quad(rect(0, 0, 0, 10))}, {0, 0}), 0u);
}

}  // namespace
}  // namespace brix
