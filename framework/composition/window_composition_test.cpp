/*
 * Checks the surface tree, the scene ranges and the range marks against fakes. A recording
 * presenter collects whole scenes in drawn, split scenes in presented and surface trees in trees,
 * so a test can tell which path a frame took. The fixture begins with just the base and the
 * overlay, disabled; tests that need more add surfaces and enable composition themselves. Scenes
 * are numbered so that a reordering shows up as a changed sequence of numbers.
 */
#include "framework/composition/window_composition.h"

#include <gtest/gtest.h>

#include "framework/composition/composition_testing.h"

namespace brix {
namespace {

using namespace brix::testing;

// Plain pairs compare directly with the expected lists and are readable in a failure message.
std::vector<std::pair<size_t, size_t>> spans(const SurfaceSceneRanges& ranges) {
  std::vector<std::pair<size_t, size_t>> out;
  for (const OpRange& r : ranges.ranges) out.emplace_back(r.start, r.end);
  return out;
}

// The composition has to be declared first, since the initializers of base and overlay call it.
struct CompositionTest : ::testing::Test {
  WindowComposition composition;
  RecordingPresenter presenter;
  CompositionSurfaceId base = composition.base();
  CompositionSurfaceId overlay = composition.overlay();

  // Adds a native surface complete with handle and bounds. Registration leaves the geometry dirty,
  // and without a handle resolve_surfaces would fail on this surface.
  CompositionSurfaceId native(std::optional<CompositionSurfaceId> parent, SurfaceBounds bounds,
                              std::shared_ptr<FakeNativeSurface>* surface_out = nullptr) {
    auto id = composition.add_surface(parent, CompositionSurfaceKind::Native).value();
    auto surface = std::make_shared<FakeNativeSurface>();
    auto handle = composition.make_handle(surface);
    EXPECT_TRUE(handle->set_bounds(bounds).ok());
    composition.register_surface(id, handle, nullptr);
    if (surface_out) *surface_out = surface;
    return id;
  }
};

TEST_F(CompositionTest, StartsWithBaseBelowOverlayAndDisabled) {
  EXPECT_EQ(base, (CompositionSurfaceId{1, 1}));
  EXPECT_EQ(overlay, (CompositionSurfaceId{2, 1}));
  EXPECT_FALSE(composition.enabled());
  EXPECT_EQ(composition.surfaces_in_order(), (std::vector<CompositionSurfaceId>{base, overlay}));
  EXPECT_EQ(composition.surface_kind(base).value(), CompositionSurfaceKind::Framework);
  EXPECT_EQ(composition.surface_kind({9, 1}).error().to_string(), "composition surface does not exist");
}

// The added surface makes the geometry dirty and the ranges would call for a split, so only the
// disabled state can account for the unchanged scene and the empty list of trees.
TEST_F(CompositionTest, DisabledDrawsTheSceneUnchangedAndLeavesGeometryAlone) {
  native(std::nullopt, {0, 0, 10, 10});
  Scene scene = numbered_scene(12);
  composition.update(scene, {{base, 0}, {overlay, 5}, {base, 9}}, presenter);
  ASSERT_EQ(presenter.drawn.size(), 1u);
  EXPECT_EQ(presenter.drawn[0], quad_numbers(scene));
  composition.update_composition_geometry(presenter);
  EXPECT_TRUE(presenter.trees.empty());
}

// In the first case the overlay's operations 5 to 8 move behind the base's 9 to 11. In the second
// the overlay is already last, so the scene is drawn as it is.
TEST_F(CompositionTest, TwoSurfacesReorderOnlyWhenBaseContentFollowsOverlayContent) {
  composition.set_enabled(true);
  Scene scene = numbered_scene(12);
  struct Case {
    std::vector<SurfaceRangeStart> ranges;
    std::vector<int> drawn;
  } cases[] = {
      {{{base, 0}, {overlay, 5}, {base, 9}}, {0, 1, 2, 3, 4, 9, 10, 11, 5, 6, 7, 8}},
      {{{base, 0}, {overlay, 5}}, quad_numbers(scene)},
      // An overlay stretch with nothing in it changes nothing.
      {{{base, 0}, {overlay, 5}, {base, 5}}, quad_numbers(scene)},
  };
  for (const Case& c : cases) {
    // The presenter keeps adding to its list, so it is emptied for the check on exactly one draw
    // per case.
    presenter.drawn.clear();
    composition.update(scene, c.ranges, presenter);
    ASSERT_EQ(presenter.drawn.size(), 1u);
    EXPECT_EQ(presenter.drawn[0], c.drawn);
  }
  // With two surfaces even a reordered scene is drawn directly and not presented through
  // composition.
  EXPECT_TRUE(presenter.presented.empty());
}

TEST_F(CompositionTest, SceneRangeErrors) {
  auto other = native(std::nullopt, {0, 0, 1, 1});
  // With 12 operations, the cases are a start that goes back from 7 to 4, a start of 13 past the
  // end, a range on a native surface, and an id that was not added.
  struct Case {
    std::vector<SurfaceRangeStart> ranges;
    const char* error;
  } cases[] = {
      {{{base, 0}, {overlay, 7}, {base, 4}}, "composition scene ranges are not monotonic"},
      {{{base, 0}, {overlay, 13}}, "composition scene ranges are not monotonic"},
      {{{base, 0}, {other, 3}}, "scene operations target a non-BRIX composition surface"},
      {{{base, 0}, {{7, 1}, 3}}, "composition surface does not exist"},
  };
  for (const Case& c : cases) {
    auto applied = composition.apply_scene_ranges(c.ranges, 12);
    ASSERT_FALSE(applied.ok());
    EXPECT_EQ(applied.error().to_string(), c.error);
  }
  auto applied = composition.apply_scene_ranges({{base, 0}, {overlay, 5}, {base, 9}}, 12);
  ASSERT_TRUE(applied.ok());
  ASSERT_EQ(applied->size(), 2u);
  EXPECT_EQ((*applied)[0].surface, base);
  // The base's two stretches are gathered under one entry, which is what lets the overlay's [5, 9)
  // come after both.
  EXPECT_EQ(spans((*applied)[0]), (std::vector<std::pair<size_t, size_t>>{{0, 5}, {9, 12}}));
  EXPECT_EQ(spans((*applied)[1]), (std::vector<std::pair<size_t, size_t>>{{5, 9}}));
}

// With native surfaces the scene is split among the framework surfaces; a broken range list
// puts the whole scene on the base surface.
TEST_F(CompositionTest, ManySurfacesPresentThroughCompositionAndFallBackToTheBase) {
  // A third surface is enough to leave the direct drawing path.
  native(std::nullopt, {0, 0, 1, 1});
  composition.set_enabled(true);
  Scene scene = numbered_scene(12);
  // The starts go from 7 back to 4, so the split fails and the fallback of one range, 0 to 12, is
  // expected on the base.
  composition.update(scene, {{base, 0}, {overlay, 7}, {base, 4}}, presenter);
  ASSERT_EQ(presenter.presented.size(), 1u);
  ASSERT_EQ(presenter.presented[0].size(), 1u);
  EXPECT_EQ(presenter.presented[0][0].surface, base);
  EXPECT_EQ(spans(presenter.presented[0][0]), (std::vector<std::pair<size_t, size_t>>{{0, 12}}));
  EXPECT_EQ(presenter.trees.size(), 1u) << "the geometry pass ran first";
  EXPECT_TRUE(presenter.drawn.empty());
}

// Covers the conditions for ordering one surface against another, and what removed surfaces do to
// the order. The steps build on each other, so their sequence matters.
TEST_F(CompositionTest, RestackRules) {
  auto a = composition.add_surface(std::nullopt, CompositionSurfaceKind::Framework).value();
  auto child = composition.add_surface(a, CompositionSurfaceKind::Framework).value();
  EXPECT_EQ(composition.restack_composition_surface(a, a, true).error().to_string(),
            "a composition surface cannot be ordered relative to itself");
  EXPECT_EQ(composition.restack_composition_surface(base, child, true).error().to_string(),
            "composition surfaces must share a parent to be reordered");
  EXPECT_EQ(composition.restack_composition_surface(a, {40, 1}, true).error().to_string(),
            "composition surface does not exist");
  // The surface moves together with its subtree: the child follows it from above the overlay to
  // just above the base.
  ASSERT_TRUE(composition.restack_composition_surface(a, base, true).ok());
  EXPECT_EQ(composition.surfaces_in_order(), (std::vector<CompositionSurfaceId>{base, a, child, overlay}));
  ASSERT_TRUE(composition.restack_composition_surface(a, base, false).ok());
  EXPECT_EQ(composition.surfaces_in_order(), (std::vector<CompositionSurfaceId>{a, child, base, overlay}));
  // A sibling that is gone cannot be ordered against.
  auto lone = composition.add_surface(child, CompositionSurfaceKind::Framework).value();
  auto cousin = composition.add_surface(child, CompositionSurfaceKind::Framework).value();
  // Both surfaces had the same parent, so the error comes from the sibling being gone and not from
  // differing parents.
  ASSERT_TRUE(composition.remove_surface(cousin));
  EXPECT_EQ(composition.restack_composition_surface(lone, cousin, true).error().to_string(),
            "composition surface does not exist");
  // A dead child stays listed but is not descended into.
  ASSERT_TRUE(composition.remove_surface(child));
  // The removed child's id is still held in its parent's list, but the surface under it, lone, no
  // longer appears.
  EXPECT_EQ(composition.surfaces_in_order(), (std::vector<CompositionSurfaceId>{a, child, base, overlay}));
}

// Follows one tree through an accepted pass, a refused pass and a pass that fails before the
// presenter is asked.
TEST_F(CompositionTest, ResolveHandsEntriesInTreeOrderWithOrigins) {
  composition.set_enabled(true);
  auto group = composition.add_surface(std::nullopt, CompositionSurfaceKind::Native).value();
  std::shared_ptr<FakeNativeSurface> surface;
  // The nested surface gets its handle before its parent does; the registration order does not
  // matter as long as both are there when the tree is resolved.
  auto nested = native(group, {30, 40, 5, 5}, &surface);
  auto handle = composition.make_handle(std::make_shared<FakeNativeSurface>());
  ASSERT_TRUE(handle->set_bounds({10, 20, 100, 100}).ok());
  composition.register_surface(group, handle, nullptr);
  ASSERT_TRUE(composition.resolve_surfaces(presenter).ok());
  ASSERT_EQ(presenter.trees.size(), 1u);
  const auto& entries = presenter.trees[0];
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].id, base);
  // Framework surfaces are sent without a handle or bounds.
  EXPECT_EQ(entries[0].handle_kind, SurfaceHandleKind::None);
  EXPECT_EQ(entries[0].bounds_present, 0u);
  EXPECT_EQ(entries[2].id, group);
  EXPECT_EQ(entries[2].origin, (Point<int32_t>{10, 20}));
  EXPECT_EQ(entries[3].id, nested);
  EXPECT_EQ(entries[3].parent, group);
  EXPECT_EQ(entries[3].parent_origin, (Point<int32_t>{10, 20}));
  EXPECT_EQ(entries[3].bounds, (SurfaceBounds{30, 40, 5, 5}));
  EXPECT_EQ(composition.applied_order(), (std::vector<CompositionSurfaceId>{base, overlay, group, nested}));
  EXPECT_FALSE(composition.geometry_dirty());

  // A refused tree keeps what was accepted and stays dirty for the next pass.
  presenter.refuse_tree = true;
  // Moving the surface by one pixel through its handle sets the dirty flag, because the handle
  // shares that cell with the composition.
  ASSERT_TRUE(handle->set_bounds({11, 20, 100, 100}).ok());
  EXPECT_TRUE(composition.geometry_dirty());
  EXPECT_FALSE(composition.resolve_surfaces(presenter).ok());
  EXPECT_TRUE(composition.geometry_dirty());
  // The four ids are those of the first, accepted pass.
  EXPECT_EQ(composition.applied_order().size(), 4u);
  // A native surface without its handle cannot be placed.
  auto orphan = composition.add_surface(std::nullopt, CompositionSurfaceKind::ExternalGpu).value();
  (void)orphan;
  // The missing handle is found while the entries are built, so this error appears although the
  // presenter is still set to refuse.
  EXPECT_EQ(composition.resolve_surfaces(presenter).error().to_string(), "external GPU composition surface is missing");
}

// With only the base and the overlay, the overlay is left out of the tree.
TEST_F(CompositionTest, TwoSurfaceTreeLeavesOutTheOverlay) {
  // Composition is still disabled here: resolve_surfaces does not check that, unlike
  // update_composition_geometry.
  ASSERT_TRUE(composition.resolve_surfaces(presenter).ok());
  ASSERT_EQ(presenter.trees.at(0).size(), 1u);
  EXPECT_EQ(presenter.trees[0][0].id, base);
}

// A native surface placed while overlay content was painted is stacked above the overlay by
// the next geometry pass.
TEST_F(CompositionTest, SurfacePlacedDuringOverlayPaintMovesAboveTheOverlay) {
  composition.set_enabled(true);
  // A new root starts on top of the overlay, and the first geometry pass leaves it there.
  auto id = native(std::nullopt, {0, 0, 4, 4});
  composition.update_composition_geometry(presenter);
  EXPECT_EQ(composition.surfaces_in_order(), (std::vector<CompositionSurfaceId>{base, overlay, id}));
  // Puts the surface below the overlay by hand, so that only the later pass can bring it back up.
  ASSERT_TRUE(composition.restack_composition_surface(id, overlay, false).ok());
  composition.begin_overlay_paint();
  // The new handle replaces the first one under the same id. Its bounds are set after
  // begin_overlay_paint, so the phase it records is 1 and the pass moves the surface up.
  auto handle = composition.make_handle(std::make_shared<FakeNativeSurface>());
  composition.register_surface(id, handle, nullptr);
  ASSERT_TRUE(handle->set_bounds({1, 1, 4, 4}).ok());
  composition.update_composition_geometry(presenter);
  EXPECT_EQ(composition.surfaces_in_order(), (std::vector<CompositionSurfaceId>{base, overlay, id}));
  EXPECT_EQ(composition.applied_order(), composition.surfaces_in_order());
}

TEST_F(CompositionTest, HandleRecordsChangesOnlyWhenTheyHappen) {
  std::shared_ptr<FakeNativeSurface> surface;
  auto id = native(std::nullopt, {0, 0, 5, 5}, &surface);
  (void)id;
  // A second handle on the same fake surface, with no bounds set on it yet.
  auto handle = composition.make_handle(surface);
  ASSERT_TRUE(handle->set_visible(true).ok());
  // The handle starts out visible, so asking for that again does not reach the platform surface.
  // Of the two hide calls below, only the first does.
  EXPECT_TRUE(surface->visible_calls.empty());
  ASSERT_TRUE(handle->set_visible(false).ok());
  ASSERT_TRUE(handle->set_visible(false).ok());
  EXPECT_EQ(surface->visible_calls, (std::vector<bool>{false}));
  EXPECT_FALSE(*handle->visibility());
  surface->fail = true;
  EXPECT_FALSE(handle->set_bounds({1, 2, 3, 4}).ok());
  // The bounds are stored only if the platform call succeeds, so they are still the default ones.
  EXPECT_EQ(handle->bounds(), (SurfaceBounds{}));
}

TEST_F(CompositionTest, RangeMarksSkipRepeatsAndRestoreTheSurface) {
  composition.set_enabled(true);
  std::vector<SurfaceRangeStart> next;
  composition.begin_base_paint();
  EXPECT_EQ(composition.current_surface(), base);
  composition.mark_base_range(next, 0);
  // The list already ends on the base, so this mark at 3 is dropped.
  composition.mark_base_range(next, 3);
  auto extra = composition.add_surface(std::nullopt, CompositionSurfaceKind::Framework).value();
  PaintPosition at{true, false, &next, 4};
  SurfaceRestoreToken token = composition.enter_surface(extra, at);
  // Two operations are painted inside the extra surface, from 4 to 6, so the base resumes at 6.
  at.scene_length = 6;
  composition.restore_surface(token, at);
  composition.mark_overlay_range(next, 8);
  EXPECT_EQ(next, (std::vector<SurfaceRangeStart>{{base, 0}, {extra, 4}, {base, 6}, {overlay, 8}}));

  // Before painting, entering swaps the current paint surface.
  composition.begin_overlay_paint();
  // With painting false the token holds the overlay, the surface current until now, and the mark
  // list is left alone.
  token = composition.enter_surface(extra, {false, false, &next, 0});
  EXPECT_EQ(composition.current_surface(), extra);
  composition.restore_surface(token, {false, false, &next, 0});
  EXPECT_EQ(composition.current_surface(), overlay);
  // Nothing happens inside a retained layer or without a surface.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(composition.enter_surface(extra, {true, true, &next, 9})));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(composition.enter_surface(std::nullopt, {true, false, &next, 9})));
}

TEST_F(CompositionTest, ReplayedRangeCarriesItsSurfaceSwitches) {
  const std::vector<SurfaceRangeStart> rendered{{base, 0}, {overlay, 5}, {base, 9}};
  // A range without a switch adds nothing.
  std::vector<SurfaceRangeStart> next{{base, 0}};
  // The end is exclusive, so the switch at 5 lies just outside [1, 5).
  WindowComposition::replay_range_starts(rendered, next, 1, 5, 20);
  EXPECT_EQ(next, (std::vector<SurfaceRangeStart>{{base, 0}}));
  // A switch to the overlay ends with a switch back to the surface current before.
  WindowComposition::replay_range_starts(rendered, next, 3, 8, 20);
  // The rendered mark at 9 lies outside [3, 8); the return to the base at 25 comes from the
  // surface that was current in next before the copy.
  EXPECT_EQ(next, (std::vector<SurfaceRangeStart>{{base, 0}, {overlay, 22}, {base, 25}}));
  // Nothing is carried into an empty list.
  std::vector<SurfaceRangeStart> empty;
  WindowComposition::replay_range_starts(rendered, empty, 3, 8, 20);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace brix
