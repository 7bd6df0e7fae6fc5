/*
 * Lets tests state expected drawing as plain lists of numbers: numbered_scene encodes each quad's
 * index in its x, and quad_numbers reads the indices back. The presenter and surface fakes store
 * what they are given and can be switched to return errors, so both accepted and refused calls can
 * be tested without a platform window.
 */
#pragma once

// Fakes of the platform side of a window composition, recording what the composition asks.
#include <optional>
#include <vector>

#include "framework/composition/window_composition.h"
#include "framework/scene/primitive.h"
#include "framework/scene/scene_test_support.h"

namespace brix::testing {

// A scene of `count` quads, quad i at x = i.
inline Scene numbered_scene(size_t count) {
  Scene scene;
  for (size_t i = 0; i < count; ++i) scene.insert_primitive(quad(rect(float(i), 0, 1, 1)));
  return scene;
}

// The x of each primitive in operation order: which numbered quads a scene holds, in order.
inline std::vector<int> quad_numbers(const Scene& scene) {
  std::vector<int> out;
  for (const SceneOp& op : scene.ops) {
    // Operations that are not primitives are skipped, so the result can be shorter than scene.ops.
    if (const Primitive* p = as_primitive(op)) out.push_back(int(paint_bounds(*p).bounds.origin.x));
  }
  return out;
}

class RecordingPresenter : public CompositionPresenter {
 public:
  void draw(const Scene& scene) override { drawn.push_back(quad_numbers(scene)); }
  void present_via_composition(std::vector<SurfaceSceneRanges> ranges, const Scene&) override {
    presented.push_back(std::move(ranges));
  }
  base::Result<void> update_composition_tree(const std::vector<CompositionSurfaceEntry>& entries) override {
    // Recorded before the refusal, so a test can also inspect a tree that was turned down.
    trees.push_back(entries);
    if (refuse_tree) return base::Error("tree refused");
    return {};
  }

  std::vector<std::vector<int>> drawn;
  std::vector<std::vector<SurfaceSceneRanges>> presented;
  std::vector<std::vector<CompositionSurfaceEntry>> trees;
  bool refuse_tree = false;
};

class FakeNativeSurface : public PlatformCompositionSurface {
 public:
  base::Result<void> set_bounds(SurfaceBounds b) override {
    // A refused call leaves bounds_ as it was, as a refused set_visible leaves no entry in
    // visible_calls.
    if (fail) return base::Error("surface refused");
    bounds_ = b;
    return {};
  }
  SurfaceBounds bounds() const override { return bounds_; }
  base::Result<void> set_parent_origin(int32_t x, int32_t y) override {
    parent_origin = {x, y};
    return {};
  }
  base::Result<void> bind_content(const RawSurfaceHandle&) override { return {}; }
  void set_content_callback(std::shared_ptr<ContentCallback>) override {}
  base::Result<void> set_visible(bool visible) override {
    if (fail) return base::Error("surface refused");
    visible_calls.push_back(visible);
    return {};
  }
  RawSurfaceHandle raw_handle() const override { return {}; }

  // Affects set_bounds and set_visible only; set_parent_origin and bind_content succeed
  // regardless.
  bool fail = false;
  Point<int32_t> parent_origin;
  std::vector<bool> visible_calls;

 private:
  SurfaceBounds bounds_;
};

}  // namespace brix::testing
