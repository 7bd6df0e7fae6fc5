/*
 * Pins the layer hash from two sides: the hasher's arithmetic against fixed results, and the
 * choice of fields that hash_primitive_into feeds it. The field checks go through a helper that
 * starts a fresh hasher for one primitive and one clip, so its results can be compared with one
 * another. A table pairs a starting primitive with a single edit and says whether the hash must
 * move. The last tests compare pairs built by hand, for kinds that share a rectangle and for
 * surfaces and views that lie outside the clip.
 */
#include "framework/fast/layers/primitive_hash.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using namespace brix::testing;

TEST(LayerHashTest, IsTheFxHash) {
  // state = (state + word) · 0xf1357aea2e62a9c5 for each word; finished rotated left by 26.
  EXPECT_EQ(IdHasher().finish(), 0u);
  // From a zero state the word 1 leaves the multiplier itself, and the rotation by 26 turns that
  // into the expected value.
  IdHasher one;
  one.write(1);
  EXPECT_EQ(one.finish(), 0xa8b98aa717c4d5ebULL);
  // Multiplying after each addition makes the order of words count. With K as the multiplier, 1
  // then 2 gives (K + 2) · K = K² + 2K, while 2 then 1 gives 2K² + K, both modulo 2^64.
  IdHasher two;
  two.write(1);
  two.write(2);
  EXPECT_EQ(two.finish(), 0x0650bc148fda4ac4ULL);
  IdHasher swapped;
  swapped.write(2);
  swapped.write(1);
  EXPECT_EQ(swapped.finish(), 0x1274d833dc6613c5ULL);
  // A seed is the starting state, so this is (5 + 7) · K = 12K before the rotation.
  IdHasher seeded(5);
  seeded.write(7);
  EXPECT_EQ(seeded.finish(), 0xe8b27fd4f13a070bULL);
}

uint64_t primitive_hash_of(const Primitive& primitive, const SceneBounds& clip = kEverywhere) {
  IdHasher hasher;
  hash_primitive_into(primitive, clip, hasher);
  return hasher.finish();
}

// One edit and its expected effect: `change` is applied to a copy of `primitive`, and
// `changes_hash` says whether the two must hash apart.
struct PrimitiveHashChangeCase {
  std::string name;
  Primitive primitive;
  std::function<void(Primitive&)> change;
  bool changes_hash;
};

template <class T>
std::function<void(Primitive&)> edit_record(std::function<void(T&)> change) {
  // std::get throws when the primitive holds another kind than T, so a row whose edit does not fit
  // its primitive fails instead of passing unnoticed.
  return [change](Primitive& p) { change(std::get<T>(p)); };
}

// Rows expecting false guard against needless repaints, rows expecting true against stale pixels.
// The replacement path geometry is captured by value, so its reference outlives this function
// inside the returned edit.
std::vector<PrimitiveHashChangeCase> primitive_hash_change_cases() {
  PreparedPath square;
  square.bounds = rect(0, 0, 1, 1);
  Rc<PreparedPath> other_geometry = make_rc<PreparedPath>(std::move(square));
  return {
      {"quad order", quad(rect(0, 0, 10, 10)), edit_record<Quad>([](Quad& q) { q.order = 9; }), false},
      {"quad bounds", quad(rect(0, 0, 10, 10)), edit_record<Quad>([](Quad& q) { q.bounds.origin.x = 1; }), true},
      {"quad mask", quad(rect(0, 0, 10, 10)),
       edit_record<Quad>([](Quad& q) { q.content_mask.bounds = rect(0, 0, 5, 5); }), true},
      {"quad background", quad(rect(0, 0, 10, 10)), edit_record<Quad>([](Quad& q) { q.background.solid.h = 0.5f; }),
       true},
      {"quad gradient stop", quad(rect(0, 0, 10, 10)),
       edit_record<Quad>([](Quad& q) { q.background.colors[1].percentage = 0.5f; }), true},
      {"quad border colour", quad(rect(0, 0, 10, 10)), edit_record<Quad>([](Quad& q) { q.border_color.a = 1; }), true},
      {"quad radius", quad(rect(0, 0, 10, 10)), edit_record<Quad>([](Quad& q) { q.corner_radii.bottom_left = 2; }),
       true},
      {"quad border width", quad(rect(0, 0, 10, 10)), edit_record<Quad>([](Quad& q) { q.border_widths.left = 1; }),
       true},
      {"quad border style", quad(rect(0, 0, 10, 10)), edit_record<Quad>([](Quad& q) { q.border_style = 1; }), true},
      {"shadow blur", shadow(rect(0, 0, 10, 10)), edit_record<Shadow>([](Shadow& s) { s.blur_radius = 2; }), true},
      {"shadow shape", shadow(rect(0, 0, 10, 10)),
       edit_record<Shadow>([](Shadow& s) { s.shape_bounds.size.width = 2; }), true},
      {"shadow inset", shadow(rect(0, 0, 10, 10)), edit_record<Shadow>([](Shadow& s) { s.inset = 1; }), true},
      {"shadow order", shadow(rect(0, 0, 10, 10)), edit_record<Shadow>([](Shadow& s) { s.order = 3; }), false},
      {"path geometry", path(rect(0, 0, 10, 10)), edit_record<Path>([=](Path& p) { p.geometry = other_geometry; }),
       true},
      {"path fill rule", path(rect(0, 0, 10, 10)), edit_record<Path>([](Path& p) { p.paint.even_odd = 1; }), true},
      {"path colour", path(rect(0, 0, 10, 10)), edit_record<Path>([](Path& p) { p.paint.color.solid.l = 0.1f; }), true},
      {"path order", path(rect(0, 0, 10, 10)), edit_record<Path>([](Path& p) { p.order = 4; }), false},
      {"underline wavy", underline(rect(0, 0, 10, 1)), edit_record<Underline>([](Underline& u) { u.wavy = 1; }), true},
      {"underline thickness", underline(rect(0, 0, 10, 1)),
       edit_record<Underline>([](Underline& u) { u.thickness = 2; }), true},
      {"glyph tile", glyph(rect(0, 0, 10, 10)),
       edit_record<MonochromeSprite>([](MonochromeSprite& s) { s.tile.tile_id = 3; }), true},
      {"glyph colour", glyph(rect(0, 0, 10, 10)),
       edit_record<MonochromeSprite>([](MonochromeSprite& s) { s.color.s = 0.3f; }), true},
      {"glyph transformation", glyph(rect(0, 0, 10, 10)),
       edit_record<MonochromeSprite>([](MonochromeSprite& s) { s.transformation.translation[1] = 1; }), true},
      {"image opacity", image(rect(0, 0, 10, 10)),
       edit_record<PolychromeSprite>([](PolychromeSprite& s) { s.opacity = 0.5f; }), true},
      {"image grayscale", image(rect(0, 0, 10, 10)),
       edit_record<PolychromeSprite>([](PolychromeSprite& s) { s.grayscale = 1; }), true},
      {"image texture", image(rect(0, 0, 10, 10)),
       edit_record<PolychromeSprite>([](PolychromeSprite& s) { s.tile.texture_id.index = 5; }), true},
      {"image radius", image(rect(0, 0, 10, 10)),
       edit_record<PolychromeSprite>([](PolychromeSprite& s) { s.corner_radii.top_right = 1; }), true},
      {"surface bounds", surface(rect(0, 0, 10, 10)),
       edit_record<Surface>([](Surface& s) { s.bounds.size.height = 3; }), true},
      {"native view id", native_view(rect(0, 0, 10, 10), 1), edit_record<NativeView>([](NativeView& v) { v.view = 2; }),
       true},
      {"native view extra", native_view(rect(0, 0, 10, 10), 1),
       edit_record<NativeView>([](NativeView& v) { v.extra[15] = 1; }), true},
      // Only what the clip shows of the mask counts.
      {"mask beyond the clip", quad(rect(0, 0, 10, 10), rect(0, 0, 20, 20)),
       edit_record<Quad>([](Quad& q) { q.content_mask.bounds = rect(0, 0, 30, 30); }), false},
  };
}

TEST(PrimitiveHashTest, FeedsWhatChangesPixelsAndNotTheDrawOrder) {
  for (const PrimitiveHashChangeCase& c : primitive_hash_change_cases()) {
    Primitive changed = c.primitive;
    c.change(changed);
    // The clip holds the bounds of every primitive in the table. The last row depends on its size:
    // masks of 20 by 20 and 30 by 30 are both cut to 20 by 20 and so must hash alike.
    SceneBounds clip = rect(0, 0, 20, 20);
    EXPECT_EQ(primitive_hash_of(c.primitive, clip) != primitive_hash_of(changed, clip), c.changes_hash) << c.name;
  }
}

// Both pairs use the same rectangle, so equal geometry alone must not make two kinds collide. The
// view id of 0 keeps the native view from standing apart by a nonzero id.
TEST(PrimitiveHashTest, KindsWithEqualFieldsHashApart) {
  EXPECT_NE(primitive_hash_of(quad(rect(0, 0, 10, 10))), primitive_hash_of(underline(rect(0, 0, 10, 10))));
  EXPECT_NE(primitive_hash_of(surface(rect(0, 0, 10, 10))), primitive_hash_of(native_view(rect(0, 0, 10, 10), 0)));
}

TEST(PrimitiveHashTest, ASurfaceOrViewTheClipHidesFeedsOnlyItsKindAndGeometry) {
  SceneBounds elsewhere = rect(30000, 30000, 10, 10);  // beyond every mask here
  // Hidden views with ids 1 and 2 hash alike, because the id is left out once the clip shows
  // nothing of them.
  EXPECT_EQ(primitive_hash_of(native_view(rect(0, 0, 10, 10), 1), elsewhere),
            primitive_hash_of(native_view(rect(0, 0, 10, 10), 2), elsewhere));
  // The same two views under the default clip differ, which shows that the equality above comes
  // from hiding and not from an id that is never fed.
  EXPECT_NE(primitive_hash_of(native_view(rect(0, 0, 10, 10), 1)),
            primitive_hash_of(native_view(rect(0, 0, 10, 10), 2)));
  // Geometry still counts while hidden: heights of 10 and 11 must hash apart.
  EXPECT_NE(primitive_hash_of(surface(rect(0, 0, 10, 10)), elsewhere),
            primitive_hash_of(surface(rect(0, 0, 10, 11)), elsewhere));
}

}  // namespace
}  // namespace brix
