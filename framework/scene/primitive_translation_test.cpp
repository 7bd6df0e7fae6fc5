/*
 * Checks how scene primitives are moved, masked and given draw orders. The translation tests run a
 * table of input and expected records through translate_primitive and compare the results byte by
 * byte, while paths also get a test of their own because their geometry is shared through a
 * reference. The mask tests cover cutting a primitive to the window and deriving the window's
 * masks from a logical rectangle and scale. The order tests push quads through PendingPrimitives
 * into a fresh Scene, then read the orders back from its operation list, where a quad inserted
 * last reveals how the earlier ones were ordered.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "framework/scene/pending_primitives.h"
#include "framework/scene/scene_replay.h"
#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using namespace brix::testing;

// The records are laid out without padding (their layouts are asserted), so their bytes are
// their values: -0.0 and NaN compare as they draw.
template <class T>
bool same_record_bytes(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool same_translated_primitive(const Primitive& a, const Primitive& b) {
  // Has to come before the visit, because std::get<T>(b) throws when b holds another kind.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& left) {
        using T = std::decay_t<decltype(left)>;
        const T& right = std::get<T>(b);
        // A path holds a counted reference, so it is compared field by field. Its geometry is left
        // out here and checked by AMovedPathDrawsFromMovedGeometryOfItsOwn.
        if constexpr (std::is_same_v<T, Path>) {
          return same_record_bytes(left.paint, right.paint) && left.bounds == right.bounds && left.order == right.order;
        } else {
          return same_record_bytes(left, right);
        }
      },
      a);
}

const SceneBounds kTranslationMask = rect(0, 0, 100, 100);

// The matrix sends (x, y) to (-y, x), so an offset of (10, 0) comes out of it as (0, 10). That
// makes a translation that ignores the rotation show up in the expected values.
MonochromeSprite quarter_turned_glyph() {
  MonochromeSprite sprite = glyph(rect(1, 2, 3, 4));
  sprite.content_mask.bounds = kTranslationMask;
  sprite.transformation.rotation_scale[0][0] = 0;
  sprite.transformation.rotation_scale[0][1] = -1;
  sprite.transformation.rotation_scale[1][0] = 1;
  sprite.transformation.rotation_scale[1][1] = 0;
  return sprite;
}

template <class T>
T with_translation_mask(T record, SceneBounds mask = kTranslationMask) {
  // A path keeps its mask in its paint record, the other kinds directly in the record.
  if constexpr (std::is_same_v<T, Path>) {
    record.paint.content_mask.bounds = mask;
  } else {
    record.content_mask.bounds = mask;
  }
  return record;
}

// The record moved by (10, -5): at `bounds`, its mask (kTranslationMask) moved with it.
template <class T>
T moved_record(T record, SceneBounds bounds) {
  // Other positions, such as a shadow's shape or a sprite's translation, are left for the caller
  // to set.
  record.bounds = bounds;
  return with_translation_mask(record, rect(10, -5, 100, 100));
}

struct PrimitiveTranslationCase {
  std::string name;
  Primitive input;
  Primitive expected;
};

// Each expected record starts as a copy of its input and has just the moved positions overwritten
// by hand, so a translation that disturbs a size, colour or order fails the comparison too.
std::vector<PrimitiveTranslationCase> primitive_translation_cases() {
  std::vector<PrimitiveTranslationCase> cases;
  // Every kind moved by (10, -5): its positions move, its sizes stay.
  Quad q = with_translation_mask(quad(rect(1, 2, 3, 4)));
  q.corner_radii = Corners<float>::all(2);
  Quad moved_q = moved_record(q, rect(11, -3, 3, 4));
  cases.push_back({"quad", q, moved_q});

  Shadow s = with_translation_mask(shadow(rect(1, 2, 30, 40)));
  // A shadow has a second rectangle that must move with its bounds: (5, 6) becomes (15, 1) and the
  // 20 by 30 size stays.
  s.shape_bounds = rect(5, 6, 20, 30);
  s.blur_radius = 2;
  Shadow moved_s = moved_record(s, rect(11, -3, 30, 40));
  moved_s.shape_bounds = rect(15, 1, 20, 30);
  cases.push_back({"shadow", s, moved_s});

  Underline u = with_translation_mask(underline(rect(1, 2, 30, 1)));
  Underline moved_u = moved_record(u, rect(11, -3, 30, 1));
  cases.push_back({"underline", u, moved_u});

  // A point p is drawn at R·p + t. Moving the bounds by d already shifts the drawing by R·d, so
  // the translation has to add d and take R·d back for the sprite to end up moved by exactly d.
  MonochromeSprite m = quarter_turned_glyph();
  MonochromeSprite moved_m = moved_record(m, rect(11, -3, 3, 4));
  // t + d - R·d with R a quarter turn: (0 + 10 - 5, 0 - 5 - 10).
  moved_m.transformation.translation[0] = 5;
  moved_m.transformation.translation[1] = -15;
  cases.push_back({"turned monochrome sprite", m, moved_m});

  MonochromeSprite plain = with_translation_mask(glyph(rect(1, 2, 3, 4)));
  MonochromeSprite moved_plain = moved_record(plain, rect(11, -3, 3, 4));
  cases.push_back({"upright monochrome sprite keeps its identity transformation", plain, moved_plain});

  SubpixelSprite sub;
  sub.bounds = rect(1, 2, 3, 4);
  sub.content_mask.bounds = kTranslationMask;
  // At scale 2 the moved bounds alone would shift the drawing by (20, -10), so the translation
  // must take back the surplus of (10, -5).
  sub.transformation.rotation_scale[0][0] = 2;
  sub.transformation.rotation_scale[1][1] = 2;
  SubpixelSprite moved_sub = moved_record(sub, rect(11, -3, 3, 4));
  moved_sub.transformation.translation[0] = -10;  // 10 - 2·10
  moved_sub.transformation.translation[1] = 5;    // -5 - 2·(-5)
  cases.push_back({"scaled subpixel sprite", sub, moved_sub});

  PolychromeSprite p = with_translation_mask(image(rect(1, 2, 3, 4), 7));
  PolychromeSprite moved_p = moved_record(p, rect(11, -3, 3, 4));
  cases.push_back({"polychrome sprite", p, moved_p});

  Surface f = with_translation_mask(surface(rect(1, 2, 3, 4), 3));
  Surface moved_f = moved_record(f, rect(11, -3, 3, 4));
  cases.push_back({"surface", f, moved_f});

  NativeView v = with_translation_mask(native_view(rect(1, 2, 3, 4), 9, 2));
  NativeView moved_v = moved_record(v, rect(11, -3, 3, 4));
  cases.push_back({"native view", v, moved_v});

  Path path_in = with_translation_mask(path(rect(1, 2, 10, 10), square_path_geometry(1, 2, 11, 12)));
  Path moved_path = path_in;
  // A path carries its bounds twice, in the record and in its paint. Both must move, and
  // moved_record would set just the first, so the expected path is written out here.
  moved_path.bounds = rect(11, -3, 10, 10);
  moved_path.paint.bounds = rect(11, -3, 10, 10);
  moved_path.paint.content_mask.bounds = rect(10, -5, 100, 100);
  cases.push_back({"path", path_in, moved_path});
  return cases;
}

TEST(TranslatePrimitiveTest, MovesThePositionsOfEachKind) {
  for (const PrimitiveTranslationCase& c : primitive_translation_cases()) {
    Primitive moved = translate_primitive(c.input, 10, -5);
    EXPECT_TRUE(same_translated_primitive(moved, c.expected)) << c.name;
    // A move by nothing must return the same bytes. For the scaled subpixel sprite the translation
    // has to stay +0.0, since -0.0 equals it but differs in bytes.
    EXPECT_TRUE(same_translated_primitive(translate_primitive(c.input, 0, 0), c.input)) << c.name << " by (0, 0)";
  }
}

// With d = (10, 0), R·d is (0, 10), so t + d - R·d gives (10, -10). The y part is negative
// although the move has no vertical component.
TEST(TranslatePrimitiveTest, AQuarterTurnedSpriteMovedRightMovesItsTranslationRightAndUp) {
  Primitive moved = translate_primitive(quarter_turned_glyph(), 10, 0);
  const MonochromeSprite& sprite = std::get<MonochromeSprite>(moved);
  EXPECT_EQ(sprite.bounds, rect(11, 2, 3, 4));
  EXPECT_EQ(sprite.transformation.translation[0], 10);
  EXPECT_EQ(sprite.transformation.translation[1], -10);
}

TEST(TranslatePrimitiveTest, AMovedPathDrawsFromMovedGeometryOfItsOwn) {
  Rc<PreparedPath> geometry = square_path_geometry(1, 2, 11, 12);
  // A copy by value taken before the moves, used both to compute the expected points and to show
  // that the source did not change.
  PreparedPath before = *geometry;
  Primitive source = path(rect(1, 2, 10, 10), geometry);

  Primitive once = translate_primitive(source, 10, -5);
  Primitive twice = translate_primitive(once, 10, -5);

  const Path& moved = std::get<Path>(twice);
  // Two moves by (10, -5) must add up to one by (20, -10), content hash included.
  PreparedPath expected = PathWinding::translate_points(before, 20, -10);
  EXPECT_EQ(moved.geometry->bounds, expected.bounds);
  // Stops the test on a size mismatch, before curves[0] is read.
  ASSERT_EQ(moved.geometry->curves.size(), expected.curves.size());
  EXPECT_EQ(moved.geometry->curves[0].p0, expected.curves[0].p0);
  EXPECT_EQ(moved.geometry->tiles[0].top_left, expected.tiles[0].top_left);
  EXPECT_EQ(moved.geometry->content_hash(), expected.content_hash());

  // The source is untouched and no longer shared with the moved copies.
  EXPECT_EQ(std::get<Path>(source).geometry.handle(), geometry.handle());
  EXPECT_EQ(geometry->bounds, before.bounds);
  EXPECT_EQ(geometry->curves[0].p0, before.curves[0].p0);
  EXPECT_EQ(geometry->content_hash(), before.content_hash());
  EXPECT_NE(moved.geometry.handle(), geometry.handle());
  // The second move starts from a path that was itself moved, and must not reuse that path's
  // geometry in place.
  EXPECT_NE(std::get<Path>(once).geometry.handle(), moved.geometry.handle());
}

struct MaskClipCase {
  std::string name;
  Primitive input;
  SceneBounds expected_mask;
};

TEST(ClipContentMaskTest, CutsTheMaskItsKindUses) {
  // The two masks differ by half a pixel in origin, so a path cut to the whole-pixel mask, or
  // another kind cut to the path mask, gives a wrong result. The window's whole pixels span 10 to
  // 60, so a mask spanning 0 to 30 keeps 10 to 30, a size of 20.
  DeviceContentMasks window{rect(10, 10, 50, 50), rect(10.5f, 10.5f, 50, 50)};
  const std::vector<MaskClipCase> cases = {
      {"quad inside", with_translation_mask(quad(rect(0, 0, 5, 5)), rect(20, 20, 10, 10)), rect(20, 20, 10, 10)},
      {"quad overlapping", with_translation_mask(quad(rect(0, 0, 5, 5)), rect(0, 0, 30, 30)), rect(10, 10, 20, 20)},
      // Disjoint: no negative size, the size is zero at the larger origin.
      {"quad disjoint", with_translation_mask(quad(rect(0, 0, 5, 5)), rect(100, 0, 10, 10)), rect(100, 10, 0, 0)},
      {"shadow", with_translation_mask(shadow(rect(0, 0, 5, 5)), rect(0, 0, 100, 100)), rect(10, 10, 50, 50)},
      {"sprite", with_translation_mask(glyph(rect(0, 0, 5, 5)), rect(0, 0, 100, 100)), rect(10, 10, 50, 50)},
      {"surface", with_translation_mask(surface(rect(0, 0, 5, 5)), rect(0, 0, 100, 100)), rect(10, 10, 50, 50)},
      // Paths are cut to the 1/256-pixel mask.
      {"path", with_translation_mask(path(rect(0, 0, 5, 5)), rect(0, 0, 100, 100)), rect(10.5f, 10.5f, 50, 50)},
  };
  for (const MaskClipCase& c : cases) {
    Primitive cut = c.input;
    clip_content_mask(cut, window);
    EXPECT_EQ(content_mask_of(cut).bounds, c.expected_mask) << c.name;
    // Clipping changes the mask alone; the primitive keeps its full bounds.
    EXPECT_EQ(bounds_of(cut), bounds_of(c.input)) << c.name;
  }
}

// The two zeros compare equal, so a plain comparison could return either. The negative zero is the
// first argument's in x and the second's in y, so the result may not depend on argument order.
TEST(ClipToTest, NegativeZeroSortsBelowPositiveZero) {
  SceneBounds cut = clip_to(rect(-0.0f, 0, 10, 10), rect(0.0f, -0.0f, 10, 10));
  EXPECT_FALSE(std::signbit(cut.origin.x));
  EXPECT_FALSE(std::signbit(cut.origin.y));
}

struct DeviceContentMaskCase {
  std::string name;
  SceneBounds mask;
  float scale;
  SceneBounds pixels;
  SceneBounds path_pixels;
};

// A mask with no area in one axis gives a pixel mask of zero size in both: (10, 10, 0, 10) at
// scale 2 becomes (20, 20, 0, 0). In the far case the limit is 16384, so x = 20000.1 stays while y
// = 16000.1 rounds to 16000 + 26/256.
TEST(ContentMaskDeviceTest, WholePixelsOutwardAndPathsToTheNearest256th) {
  const std::vector<DeviceContentMaskCase> cases = {
      // 10.3 · 1.5 = 15.45: 15 whole, 3955/256 for paths.
      {"fractional", rect(10.3f, 0, 10, 10), 1.5f, rect(15, 0, 16, 15), rect(15.44921875f, 0, 15.0f, 15)},
      {"no width", rect(10, 10, 0, 10), 2, rect(20, 20, 0, 0), rect(20, 20, 0, 20)},
      {"negative height", rect(10, 10, 5, -3), 1, rect(10, 10, 0, 0), rect(10, 10, 5, -3)},
      // Past 2^22 / 256 positions are left as they are.
      {"far", rect(20000.1f, 16000.1f, 1, 1), 1, rect(20000, 16000, 2, 2), rect(20000.1f, 16000.1015625f, 1.0f, 1.0f)},
  };
  for (const DeviceContentMaskCase& c : cases) {
    DeviceContentMasks masks = content_mask_device(c.mask, c.scale);
    EXPECT_EQ(masks.pixels, c.pixels) << c.name;
    EXPECT_EQ(masks.path_pixels.origin, c.path_pixels.origin) << c.name;
  }
  DeviceContentMasks fractional = content_mask_device(rect(10.3f, 0, 10, 10), 1.5f);
  // A width is a multiple of 1/256 when 256 times it is whole, and multiplying by a power of two
  // adds no rounding here.
  EXPECT_EQ(fractional.path_pixels.size.width * 256, std::nearbyint(fractional.path_pixels.size.width * 256));
}

// A run's quads, and the orders the scene's operation list ends with: the run's quads, then
// a probe quad filed after them, which tells whether the run took one order for its union.
struct QuadRunCase {
  std::string name;
  std::vector<Quad> quads;
  // When set, the run is pushed inside a layer lying over a backing quad. The backing quad takes
  // order 1, which is why the layer's quads expect 2 and the probe 3.
  bool layer_open;
  std::vector<uint32_t> orders;
};

TEST(PendingPrimitivesTest, RunsOfEqualShapedDisjointQuadsShareOneOrder) {
  SceneBounds box = rect(0, 0, 40, 40);
  const Quad left = quad(box, rect(0, 0, 10, 40));
  const Quad right = quad(box, rect(30, 0, 10, 40));
  // Lies in the gap between the left and right pieces: above the run only when the run was
  // ordered by its union.
  const Quad probe = quad(rect(15, 0, 10, 10));
  const std::vector<QuadRunCase> cases = {
      {"one quad", {quad(box)}, false, {1, 2}},
      {"pieces of one box", {left, right}, false, {1, 1, 2}},
      {"overlapping pieces go into separate runs",
       {quad(box, rect(0, 0, 30, 40)), quad(box, rect(20, 0, 20, 40))},
       false,
       {1, 2, 3}},
      {"touching pieces do not overlap",
       {quad(box, rect(0, 0, 20, 20)), quad(box, rect(20, 0, 20, 20)), quad(box, rect(0, 20, 40, 20))},
       false,
       {1, 1, 1, 2}},
      {"other bounds end the run", {left, quad(rect(0, 0, 40, 41), rect(30, 0, 10, 40))}, false, {1, 1, 1}},
      {"a hidden piece is dropped from the run", {left, quad(box, rect(500, 0, 20, 40))}, false, {1, 1}},
      {"a run shown nowhere files nothing",
       {quad(box, rect(500, 0, 20, 40)), quad(box, rect(600, 0, 20, 40))},
       false,
       {1}},
      // Inside a layer each is filed on its own, and all take the layer's order as it closes.
      {"open layer", {left, quad(box, rect(10, 0, 10, 40)), right}, true, {2, 2, 2, 3}},
  };
  for (const QuadRunCase& c : cases) {
    Scene scene;
    if (c.layer_open) {
      scene.insert_primitive(quad(rect(0, 0, 100, 100)));
      scene.push_layer(rect(0, 0, 100, 100));
    }
    PendingPrimitives pending;
    for (const Quad& q : c.quads) pending.push(scene, q);
    // Read after the pushes: the layer case's quads still form one pending run, so the flush
    // itself must file all three.
    size_t before_flush = scene.ops.size();
    pending.flush(scene);
    if (c.layer_open) {
      EXPECT_EQ(scene.ops.size() - before_flush, c.quads.size()) << c.name << ": filed one by one";
      // Closing gives the queued quads their final order, and has to happen before the probe is
      // inserted so that the probe is ordered outside the layer.
      scene.pop_layer();
    }
    scene.insert_primitive(probe);
    std::vector<uint32_t> orders;
    for (const SceneOp& op : scene.ops) {
      const Primitive* primitive = as_primitive(op);
      // Operations that yield no primitive are skipped, as is the backing quad, recognised by its
      // bounds. The orders are collected in filing order.
      if (primitive && bounds_of(*primitive) != rect(0, 0, 100, 100)) orders.push_back(order_of(*primitive));
    }
    EXPECT_EQ(orders, c.orders) << c.name;
  }
}

TEST(PendingPrimitivesTest, AFlushOfNothingFilesNothing) {
  Scene scene;
  PendingPrimitives pending;
  pending.flush(scene);
  EXPECT_TRUE(scene.ops.empty());
  // A null pointer with a count of zero must be accepted without being read.
  union_primitive_bounds(scene, nullptr, 0);
  EXPECT_TRUE(scene.ops.empty());
}

TEST(PushLayerTest, OpensALayerRecordAndAnOperationWithItsBounds) {
  Scene scene;
  scene.push_layer(rect(1, 2, 3, 4));
  ASSERT_EQ(scene.ops.size(), 1u);
  EXPECT_EQ(std::get<PushLayer>(scene.ops[0]).bounds, rect(1, 2, 3, 4));
  EXPECT_EQ(scene.layer_stack, (std::vector<size_t>{0}));
  EXPECT_EQ(scene.pending_layers.size(), 1u);
  EXPECT_TRUE(scene.insert_primitive(quad(rect(0, 0, 5, 5))));
  EXPECT_TRUE(scene.quads.empty());  // queued until the layer closes
  scene.pop_layer();
  // Nothing lies beneath the layer, so it takes the first order, 1, and its quad receives that.
  EXPECT_EQ(orders(scene.quads), (std::vector<uint32_t>{1}));
}

}  // namespace
}  // namespace brix
