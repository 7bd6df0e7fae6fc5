/*
 * Checks that a scene split over several composition surfaces gives the same pixels as the scene
 * drawn whole, and that surface trees are accepted, refused and rebuilt as a unit. Small builders
 * make the scene, the tree entries and the ranges; the fixture presents them on an offscreen
 * renderer and reads its target, while a second renderer using only the main swap chain supplies
 * the expected picture. A test that wants separate surfaces updates the tree first and presents
 * afterwards, because the ranges refer to surfaces by the ids in that tree.
 */
#include "framework_windows/fast/composition.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/scene/rounded_clip_scene.h"
#include "framework_windows/testing/offscreen_renderer.h"
#include "framework_windows/testing/png_files.h"
#include "framework_windows/testing/sample_scene.h"
#include "host/gpu/composition.h"
#include "host/gpu/device.h"
#include "host/gpu/swap_chain.h"

namespace brix_windows {
namespace {

using brix::CompositionSurfaceEntry;
using brix::CompositionSurfaceId;
using brix::SurfaceSceneRanges;
using testing::filled;
using testing::hsla;
using testing::rect;

constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 48;
constexpr CompositionSurfaceId kBase{0, 1};
constexpr CompositionSurfaceId kFirst{1, 1};
constexpr CompositionSurfaceId kSecond{2, 1};

// A background, then two overlapping quads: one for each surface.
brix::Scene three_quads(bool swapped = false) {
  brix::Scene scene;
  const brix::Quad green = filled(rect(8, 8, 30, 20), hsla(0.33f, 1, 0.5f, 1));
  const brix::Quad blue = filled(rect(20, 14, 30, 20), hsla(0.66f, 1, 0.5f, 1));
  // The order of insertion gives the positions that three_surfaces() refers to: 0 is the
  // background, 1 and 2 are the quads. Because the quads overlap, exchanging them changes the
  // pixels, so a wrong stacking order cannot pass unseen.
  scene.insert_primitive(filled(rect(0, 0, kWidth, kHeight), hsla(0, 1, 0.5f, 1)));
  scene.insert_primitive(swapped ? blue : green);
  scene.insert_primitive(swapped ? green : blue);
  // Runs after the last insertion, so that it works on the scene with all three quads in it.
  brix::RoundedClipScene::build(scene);
  return scene;
}

// Leaves the handle kind and the handle at their defaults, which is what makes the entry a
// framework surface. Without a parent argument the parent is a default id, as for the base.
CompositionSurfaceEntry framework_entry(CompositionSurfaceId id, CompositionSurfaceId parent = {}) {
  CompositionSurfaceEntry entry;
  entry.id = id;
  entry.parent = parent;
  return entry;
}

CompositionSurfaceEntry native_entry(CompositionSurfaceId id, std::shared_ptr<brix::PlatformCompositionSurface> surface,
                                     CompositionSurfaceId parent) {
  // Starts as a framework entry and then replaces the handle kind and adds a handle. The two
  // shared values inside the handle are new for each entry, so no two entries share them.
  CompositionSurfaceEntry entry = framework_entry(id, parent);
  entry.handle_kind = brix::SurfaceHandleKind::Native;
  entry.handle = std::make_shared<brix::CompositionSurfaceHandle>(std::move(surface), std::make_shared<bool>(false),
                                                                  std::make_shared<uint8_t>(0));
  entry.bounds_present = 1;
  return entry;
}

// A surface of some other kind of platform: its handle is no composition visual.
struct ForeignSurface final : brix::PlatformCompositionSurface {
  // Every call here succeeds, so a tree holding this surface can be refused only for the handle it
  // gives out.
  base::Result<void> set_bounds(brix::SurfaceBounds) override { return {}; }
  brix::SurfaceBounds bounds() const override { return {}; }
  base::Result<void> set_parent_origin(int32_t, int32_t) override { return {}; }
  base::Result<void> bind_content(const brix::RawSurfaceHandle&) override { return {}; }
  void set_content_callback(std::shared_ptr<ContentCallback>) override {}
  base::Result<void> set_visible(bool) override { return {}; }
  // The tag is this object's own address, which differs from composition_visual_tag(), and the
  // handle carries no object.
  brix::RawSurfaceHandle raw_handle() const override { return {this, nullptr}; }
};

// Each surface's part of the scene: the background on the base, a quad on each other one.
std::vector<SurfaceSceneRanges> three_surfaces() {
  // The ranges are half-open: {1, 2} holds just the quad at position 1, and a single range {0, 3}
  // would hold the whole scene.
  return {{{{0, 1}}, kBase}, {{{1, 2}}, kFirst}, {{{2, 3}}, kSecond}};
}

class CompositionTest : public ::testing::Test {
 protected:
  std::vector<uint8_t> presented(std::vector<SurfaceSceneRanges> ranges, const brix::Scene& scene) {
    // Presents to the window's target and not to one swap chain, so the stacking of the visuals
    // shows in the pixels that are read back.
    r.renderer->present(std::move(ranges), scene, false);
    return r.target->pixels();
  }
  // What the window shows when the whole scene goes to the main swap chain.
  std::vector<uint8_t> drawn_whole(const brix::Scene& scene) {
    // A new renderer for each call, so the expected picture cannot depend on the tree or the swap
    // chains that the test has built up in `r`.
    testing::OffscreenRenderer whole(kWidth, kHeight);
    EXPECT_TRUE(whole.renderer->present_swap_chain(scene, false).ok());
    return whole.target->pixels();
  }
  // Refers to the renderer's live caches. A test that compares with an earlier state has to copy
  // what it needs before the next update, as the device loss test does with the old swap chain.
  const CompositionCaches& caches() { return r.renderer->composition_caches(); }

  testing::OffscreenRenderer r{kWidth, kHeight};
};

TEST_F(CompositionTest, BeforeAnyTreeAFrameGoesWholeToTheMainSwapChain) {
  const brix::Scene scene = three_quads();
  // The ranges name surfaces that no tree has introduced; the frame is still complete, and no swap
  // chain is made for them.
  EXPECT_EQ(presented(three_surfaces(), scene), drawn_whole(scene));
  EXPECT_TRUE(caches().swap_chains.empty());
}

TEST_F(CompositionTest, ATreeWithoutAFrameworkSurfaceIsRefusedAndChangesNothing) {
  // The native surface itself is a proper one, which leaves the lack of a framework entry as the
  // reason for the refusal.
  auto native = r.renderer->create_native_surface().value();
  base::Result<void> updated = r.renderer->update_composition_tree({native_entry(kFirst, native, {})});
  ASSERT_FALSE(updated.ok());
  EXPECT_EQ(updated.error().to_string(), "composition has no BRIX base surface");
  // With no base and no entries, tree_accepted() stays false.
  EXPECT_TRUE(caches().base_surface.is_none());
  EXPECT_TRUE(caches().entries.empty());
}

TEST_F(CompositionTest, EachSurfaceDrawsItsPartIntoItsOwnSwapChainAndLaterSiblingsShowAbove) {
  const brix::Scene scene = three_quads();
  ASSERT_TRUE(r.renderer->update_composition_tree({framework_entry(kBase)}).ok());
  // The base draws into the main swap chain, so a tree of the base alone adds none.
  EXPECT_TRUE(caches().swap_chains.empty());
  EXPECT_EQ(presented({{{{0, 3}}, kBase}}, scene), drawn_whole(scene));

  ASSERT_TRUE(r.renderer
                  ->update_composition_tree(
                      {framework_entry(kBase), framework_entry(kFirst, kBase), framework_entry(kSecond, kBase)})
                  .ok());
  // Three framework surfaces need two extra swap chains, one for each besides the base.
  EXPECT_EQ(caches().swap_chains.size(), 2u);
  EXPECT_EQ(presented(three_surfaces(), scene), drawn_whole(scene));
  // Restacked: the second surface goes under the first, as if its quad were drawn first.
  ASSERT_TRUE(r.renderer
                  ->update_composition_tree(
                      {framework_entry(kBase), framework_entry(kSecond, kBase), framework_entry(kFirst, kBase)})
                  .ok());
  // The ranges are the same as before the restacking, so only the order of the entries can move
  // the blue quad under the green one.
  const std::vector<uint8_t> restacked = presented(three_surfaces(), scene);
  testing::save_png("composition_restacked", restacked, kWidth, kHeight);
  EXPECT_EQ(restacked, drawn_whole(three_quads(true)));
  // A surface that leaves the tree gives its swap chain up.
  ASSERT_TRUE(r.renderer->update_composition_tree({framework_entry(kBase), framework_entry(kFirst, kBase)}).ok());
  // No frame is presented in between: the tree update itself drops the swap chain.
  EXPECT_EQ(caches().swap_chains.size(), 1u);
  EXPECT_TRUE(caches().swap_chains.contains(kFirst));
}

TEST_F(CompositionTest, ATreeWithAForeignSurfaceFailsAndThePreviousTreeStays) {
  const brix::Scene scene = three_quads();
  const std::vector<CompositionSurfaceEntry> accepted{framework_entry(kBase), framework_entry(kFirst, kBase),
                                                      framework_entry(kSecond, kBase)};
  ASSERT_TRUE(r.renderer->update_composition_tree(accepted).ok());
  // The refused tree reuses kFirst for a native surface and leaves kSecond out. Had any of it been
  // applied, the counts below would change from 3 entries and 2 swap chains.
  base::Result<void> updated = r.renderer->update_composition_tree(
      {framework_entry(kBase), native_entry(kFirst, std::make_shared<ForeignSurface>(), kBase)});
  ASSERT_FALSE(updated.ok());
  EXPECT_EQ(updated.error().to_string(), "native surface is not a DirectComposition visual");
  EXPECT_EQ(caches().entries.size(), accepted.size());
  EXPECT_EQ(caches().swap_chains.size(), 2u);
  // Equal pixels show that the old visuals are still attached, which the counts alone would not
  // prove.
  EXPECT_EQ(presented(three_surfaces(), scene), drawn_whole(scene));
}

TEST_F(CompositionTest, ANativeSurfaceCommitsOnlyChangesAndKeepsItsBoundsWhenACommitFails) {
  auto surface = r.renderer->create_native_surface().value();
  host::gpu::TestControl& control = r.devices.device->test_control();
  ASSERT_TRUE(surface->set_bounds({4, 5, -10, 20}).ok());
  // The bounds are kept as given: the negative -10 comes back unclamped.
  EXPECT_EQ(surface->bounds(), (brix::SurfaceBounds{4, 5, -10, 20}));
  EXPECT_EQ(surface->raw_handle().type_tag, composition_visual_tag());
  // Hiding commits; hiding again does not, so the failing commit waits for the next change.
  control.inject(host::gpu::Call::composition_commit, {});
  EXPECT_FALSE(surface->set_visible(false).ok());
  ASSERT_TRUE(surface->set_visible(false).ok());
  control.inject(host::gpu::Call::composition_commit, {});
  // This succeeds although a commit failure is waiting, which shows that a repeated hide does not
  // reach the commit. The failure is left for set_bounds.
  EXPECT_TRUE(surface->set_visible(false).ok());
  // A failed commit leaves the bounds as they were.
  EXPECT_FALSE(surface->set_bounds({1, 1, 1, 1}).ok());
  EXPECT_EQ(surface->bounds(), (brix::SurfaceBounds{4, 5, -10, 20}));
  EXPECT_FALSE(testing::OffscreenRenderer(8, 8, true).renderer->create_native_surface().ok());
}

TEST_F(CompositionTest, SurfaceSwapChainsFollowAResize) {
  ASSERT_TRUE(r.renderer->update_composition_tree({framework_entry(kBase), framework_entry(kFirst, kBase)}).ok());
  // Neither a tree update nor a frame follows, so the resize itself must carry 80x60 to the
  // surface's swap chain, which began at the window's 64x48.
  ASSERT_TRUE(r.renderer->resize(80, 60).ok());
  const host::gpu::SwapChainDesc& desc = caches().swap_chains.at(kFirst).swap_chain->desc();
  EXPECT_EQ(desc.width, 80u);
  EXPECT_EQ(desc.height, 60u);
}

TEST_F(CompositionTest, AfterADeviceLossSurfacesComeBackOnTheNewDevicesInTheirOrder) {
  const brix::Scene scene = three_quads();
  auto native = std::static_pointer_cast<NativeCompositionSurface>(r.renderer->create_native_surface().value());
  // Hidden before the loss, so that the check after the rebuild can tell a kept state from the
  // default, which is visible.
  ASSERT_TRUE(native->set_visible(false).ok());
  std::vector<const void*> bound;
  native->set_content_callback(std::make_shared<brix::PlatformCompositionSurface::ContentCallback>(
      [&](const brix::RawSurfaceHandle& visual) -> base::Result<void> {
        // Records the visual of each callback. The single address expected below means that
        // neither setting the callback nor updating the tree calls it, and the rebuild calls it
        // once.
        bound.push_back(visual.object.get());
        return {};
      }));
  // Holding the old visual keeps its address in use, so the new one cannot land on the same
  // address and make the comparison below meaningless. The old swap chain is held in the same way.
  const std::shared_ptr<void> old_visual = native->raw_handle().object;
  ASSERT_TRUE(r.renderer
                  ->update_composition_tree({framework_entry(kBase), framework_entry(kFirst, kBase),
                                             framework_entry(kSecond, kBase), native_entry({3, 1}, native, kBase)})
                  .ok());
  const std::shared_ptr<host::gpu::SwapChain> old_chain = caches().swap_chains.at(kFirst).swap_chain;

  const DirectXDevices fresh = DirectXDevices::create().value();
  r.devices.device->test_control().remove_device(host::gpu::Status::device_removed);
  ASSERT_TRUE(r.renderer->handle_device_lost(fresh).ok());
  EXPECT_EQ(caches().swap_chains.size(), 2u);
  EXPECT_NE(caches().swap_chains.at(kFirst).swap_chain, old_chain);
  EXPECT_NE(native->raw_handle().object, old_visual);
  EXPECT_EQ(bound, std::vector<const void*>{native->raw_handle().object.get()});
  EXPECT_FALSE(native->state().borrow()->visible);

  // Nothing is presented until the window's paint lets the frames through again.
  const uint64_t shown = r.target->presents();
  r.renderer->present(three_surfaces(), scene, false);
  // The call returns normally but the target's count of presents does not move.
  EXPECT_EQ(r.target->presents(), shown);
  r.renderer->resume_presents();
  EXPECT_EQ(presented(three_surfaces(), scene), drawn_whole(scene));
}

TEST_F(CompositionTest, ARebuildWithoutATreeMakesAnEmptyRoot) {
  ASSERT_TRUE(r.renderer->handle_device_lost(DirectXDevices::create().value()).ok());
  // The tree exists with a root and no visuals, while the base stays none, so a rebuild does not
  // count as accepting a tree.
  ASSERT_TRUE(caches().visual_tree.has_value());
  EXPECT_TRUE(caches().visual_tree->visuals.empty());
  EXPECT_TRUE(caches().base_surface.is_none());
}

}  // namespace
}  // namespace brix_windows
