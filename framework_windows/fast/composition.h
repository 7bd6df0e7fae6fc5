#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/borrow_cell.h"
#include "base/result.h"
#include "framework/composition/composition_surface.h"
#include "framework/composition/composition_surface_handle.h"

namespace host::gpu {
class CompositionDevice;
class CompositionRectangleClip;
class CompositionVisual;
class RenderTargetView;
class SwapChain;
class Texture;
}  // namespace host::gpu

// A window's composition surfaces on the composition visual tree: a swap chain and visual per
// framework-drawn surface besides the base, native surfaces as clipped visuals their owners
// fill, all under one root that mirrors the window's surface tree.
namespace brix_windows {

// What marks a raw surface handle as a composition visual, and a composition device.
const void* composition_visual_tag();
const void* composition_device_tag();

struct CompositionSwapChain {
  std::shared_ptr<host::gpu::SwapChain> swap_chain;
  std::shared_ptr<host::gpu::Texture> back_buffer;
  std::shared_ptr<host::gpu::RenderTargetView> render_target_view;
};

struct CompositionVisualTree {
  std::shared_ptr<host::gpu::CompositionVisual> root;
  // The visual showing each framework surface's swap chain.
  brix::SurfaceMap<std::shared_ptr<host::gpu::CompositionVisual>> visuals;
};

// A surface that something other than the renderer fills: a visual inside a rectangle clip,
// placed at its bounds relative to its parent surface.
class NativeCompositionSurface final : public brix::PlatformCompositionSurface {
 public:
  struct State {
    std::shared_ptr<host::gpu::CompositionDevice> comp_device;
    std::shared_ptr<host::gpu::CompositionVisual> visual;
    std::shared_ptr<host::gpu::CompositionRectangleClip> clip;
    brix::SurfaceBounds bounds;
    brix::Point<int32_t> parent_origin;
    std::shared_ptr<ContentCallback> content_callback;
    bool visible = true;
  };

  explicit NativeCompositionSurface(State state) : state_(std::move(state)) {}

  base::Result<void> set_bounds(brix::SurfaceBounds bounds) override;
  brix::SurfaceBounds bounds() const override { return state_.borrow()->bounds; }
  base::Result<void> set_parent_origin(int32_t x, int32_t y) override;
  base::Result<void> bind_content(const brix::RawSurfaceHandle& composition_device) override;
  void set_content_callback(std::shared_ptr<ContentCallback> callback) override;
  base::Result<void> set_visible(bool visible) override;
  brix::RawSurfaceHandle raw_handle() const override;

  base::BorrowCell<State>& state() { return state_; }

 private:
  base::BorrowCell<State> state_;
};

// The visual's offset from its parent and the clip's edges for `bounds`; committed.
base::Result<void> place_native_visual(NativeCompositionSurface::State& state, brix::SurfaceBounds bounds);

struct CompositionCaches {
  // The entries of the last accepted tree update, in tree order.
  std::vector<brix::CompositionSurfaceEntry> entries;
  std::vector<std::weak_ptr<NativeCompositionSurface>> native_surfaces;
  brix::SurfaceMap<CompositionSwapChain> swap_chains;
  brix::CompositionSurfaceId base_surface;  // none until a tree was accepted
  std::optional<CompositionVisualTree> visual_tree;

  bool tree_accepted() const { return !base_surface.is_none() && !entries.empty(); }
};

}  // namespace brix_windows
