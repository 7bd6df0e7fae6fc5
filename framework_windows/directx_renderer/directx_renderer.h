#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/pass_key.h"
#include "base/result.h"
#include "framework/scene/batches.h"
#include "framework_windows/directx_devices.h"
#include "framework_windows/directx_renderer/bound_state_cache.h"
#include "framework_windows/directx_renderer/render_pipelines.h"
#include "framework_windows/fast/composition.h"
#include "framework_windows/fast/layers/tile_cache.h"
#include "framework_windows/fast/partial/partial_present.h"
#include "framework_windows/shaders/gpu_params.h"
#include "host/gpu/descriptors.h"
#include "host/win/types.h"

namespace brix {
class Scene;
}
namespace host::gpu {
class CompositionDevice;
class CompositionTarget;
class CompositionVisual;
class PresentTarget;
class SwapChain;
}  // namespace host::gpu

// The renderer of one window: the swap chain and targets its frames are drawn into, the
// pipelines and atlas that draw them, and the state the fast frame path keeps between draws.
namespace brix_windows {

class DirectXAtlas;

struct DirectXResources {
  std::shared_ptr<host::gpu::SwapChain> swap_chain;
  std::shared_ptr<host::gpu::Texture> depth_texture;
  std::shared_ptr<host::gpu::Texture> back_buffer;  // absent for the time of a resize
  std::shared_ptr<host::gpu::RenderTargetView> render_target_view;
  std::shared_ptr<host::gpu::DepthStencilView> depth_stencil_view;
  host::gpu::Viewport viewport;

  DirectXResources();
  ~DirectXResources();
  DirectXResources(DirectXResources&&) noexcept;
  DirectXResources& operator=(DirectXResources&&) noexcept;
};

struct DirectXGlobalElements {
  std::shared_ptr<host::gpu::Buffer> global_params_buffer;
  std::shared_ptr<host::gpu::Buffer> batch_params_buffer;
  std::shared_ptr<host::gpu::SamplerState> sampler;

  static base::Result<DirectXGlobalElements> create(host::gpu::Device& device);
};

struct RendererComposition {
  std::shared_ptr<host::gpu::CompositionDevice> comp_device;
  std::shared_ptr<host::gpu::CompositionTarget> comp_target;
  std::shared_ptr<host::gpu::CompositionVisual> root_visual;
};

// One open rounded clip as the pixel programs read it: three float4 texels.
struct ClipShape {
  float bounds[4] = {};            // x0, y0, x1, y1
  float horizontal_radii[4] = {};  // top-left, top-right, bottom-right, bottom-left
  float vertical_radii[4] = {};
};
static_assert(sizeof(ClipShape) == 48);

struct FastClipBinding {
  std::vector<ClipShape> shapes;  // the open clips, outermost first
  std::shared_ptr<host::gpu::Device> device;
  std::shared_ptr<host::gpu::Buffer> params;  // FastClipParams {1, 0, 0, 0}, made when first needed
};

// The GlobalParams bytes last written, and where.
struct GlobalParamsUpload {
  std::shared_ptr<host::gpu::Buffer> buffer;
  GlobalParams params;
};

// While a partial frame draws one of its rectangles: the scene, its plan's items and the
// rectangle. Instances of that scene that reach none of the rectangle are left out.
struct FrameDrawRegion {
  const brix::Scene* scene = nullptr;
  const std::vector<PlanItem>* items = nullptr;
  PlanRect rect;
};

struct FastFrameState {
  BoundStateCache bound_state;
  brix::PathBatch path_scratch;
  std::optional<float> current_batch_depth;
  FastClipBinding fast_clip;
  GlobalParamsUpload global_params;
  LayerTileCache layer_tiles;
  std::optional<FrameDrawRegion> draw_region;
  bool overdraw_culling_disabled = false;
};

// Whether large opaque rectangles hide what lies under them from the draws.
bool overdraw_culling_enabled(const host::gpu::Adapter* adapter);

class DirectXRenderer {
 public:
  // Only the renderer's own factories make one.
  explicit DirectXRenderer(base::PassKey<DirectXRenderer>);
  // A renderer for the native window `hwnd`, presenting into its surface.
  static base::Result<std::unique_ptr<DirectXRenderer>> create(host::win::WindowHandle hwnd,
                                                               const DirectXDevices& devices,
                                                               bool composition_disabled);
  // The same, presenting into `target` (a headless window's memory).
  static base::Result<std::unique_ptr<DirectXRenderer>> create_for_target(
      host::win::WindowHandle hwnd, std::shared_ptr<host::gpu::PresentTarget> target, const DirectXDevices& devices,
      bool composition_disabled);
  ~DirectXRenderer();
  DirectXRenderer(const DirectXRenderer&) = delete;
  DirectXRenderer& operator=(const DirectXRenderer&) = delete;

  // Draws the frame's scene and presents it; does nothing while presents are suspended or
  // the devices or targets are missing.
  base::Result<void> present_swap_chain(const brix::Scene& scene, bool transparent);
  base::Result<void> resize(uint32_t width, uint32_t height);
  // The next resize is carried out even to the size stored now.
  void forget_size() { width_ = 0; }
  base::Result<void> handle_device_lost(const DirectXDevices& devices);

  // The window's composition surfaces. Without composition (switched off) each fails with
  // "DirectComposition is disabled".
  base::Result<void> composition_enabled() const;
  base::Result<std::shared_ptr<brix::PlatformCompositionSurface>> create_native_surface();
  // Takes a new surface tree (entries in tree order); on failure the last accepted tree stays
  // on screen and in the caches.
  base::Result<void> update_composition_tree(const std::vector<brix::CompositionSurfaceEntry>& entries);
  // Draws each surface's part of the frame into its swap chain and presents them all; before
  // any tree was accepted, presents the whole scene as present_swap_chain does. Failures are
  // logged.
  void present(std::vector<brix::SurfaceSceneRanges> ranges, const brix::Scene& scene, bool transparent);
  const CompositionCaches& composition_caches() const { return composition_caches_; }

  // The whole scene into the back buffer.
  base::Result<void> draw(const brix::Scene& scene, bool transparent);
  // The scene over the kept canvas where it changed, then into the back buffer; false when
  // nothing was done and the frame is to be drawn whole.
  base::Result<bool> draw_partial(const brix::Scene& scene, bool transparent);
  base::Result<void> begin_frame(const std::array<float, 4>& clear_color, float depth_scale);
  // The same, drawing over what the target holds.
  base::Result<void> begin_frame_over_target(float depth_scale);
  base::Result<void> upload_instances(const brix::Scene& scene);
  base::Result<void> draw_opaque_quads(size_t quad_count);
  base::Result<void> draw_shadows(size_t start, size_t count);
  base::Result<void> draw_quads(size_t start, size_t count);
  base::Result<void> draw_paths(size_t start, size_t end);
  base::Result<void> draw_underlines(size_t start, size_t count);
  base::Result<void> draw_monochrome_sprites(brix::AtlasTextureId texture, size_t start, size_t count);
  base::Result<void> draw_subpixel_sprites(brix::AtlasTextureId texture, size_t start, size_t count);
  base::Result<void> draw_polychrome_sprites(brix::AtlasTextureId texture, size_t start, size_t count);
  void discard_depth();
  // Draws the scene in depth mode through the fast path; false when a capture tool listens
  // and the annotated path should draw instead.
  base::Result<bool> draw_fast_frame(const brix::Scene& scene);
  // Writes GlobalParams unless the buffer already holds the same bytes.
  base::Result<void> upload_global_params(const std::shared_ptr<host::gpu::Buffer>& buffer, const GlobalParams& params);
  // The window's text parameters with the given viewport, depth step and quad mode.
  GlobalParams global_params(float width, float height, float depth_scale, uint32_t quad_mode) const;
  // The view of a sprite batch's texture: a dynamic texture, else an atlas texture.
  std::shared_ptr<host::gpu::ShaderResourceView> sprite_texture(brix::AtlasTextureId texture);

  // Accessors.
  const std::optional<DirectXRendererDevices>& devices() const { return devices_; }
  const std::optional<DirectXResources>& resources() const { return resources_; }
  const std::optional<DirectXGlobalElements>& globals() const { return globals_; }
  const std::optional<RendererComposition>& composition() const { return composition_; }
  DirectXRenderPipelines& pipelines() { return pipelines_; }
  const std::shared_ptr<DirectXAtlas>& atlas() const { return atlas_; }
  FastFrameState& fast_frame() { return fast_; }
  const PartialPresentState& partial_present() const { return partial_present_; }
  bool overdraw_culling_disabled() const { return fast_.overdraw_culling_disabled; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  bool presents_suspended() const { return presents_suspended_; }
  // The window's paint handling lets presents through again after a rebuild.
  void resume_presents() { presents_suspended_ = false; }
  const std::shared_ptr<host::gpu::PresentTarget>& window_target() const { return window_target_; }

 private:
  enum class DeviceSetup { creation, rebuild };
  // The device set and everything made on it, for a new renderer at 1 x 1 or for a rebuild
  // after a device loss at the stored size; installed only when every step succeeded.
  base::Result<void> set_up_devices(const DirectXDevices& devices, bool composition_disabled, DeviceSetup setup);
  base::Result<void> draw_instance_range(const PipelineState& pipeline, size_t start, size_t count,
                                         const std::shared_ptr<host::gpu::ShaderResourceView>& texture);
  base::Result<void> draw_sprites(const PipelineState& pipeline, brix::AtlasTextureId texture, size_t start,
                                  size_t count);
  base::Result<void> draw_annotated_batches(const brix::Scene& scene, float depth_scale);
  base::Result<bool> draw_partial_frame(PartialPresentState& state, const brix::Scene& scene, bool transparent);
  base::Result<void> rebuild_visual_tree(const CompositionVisualTree& tree,
                                         const std::vector<brix::CompositionSurfaceEntry>& entries,
                                         brix::CompositionSurfaceId base);
  base::Result<void> draw_composition_surfaces(std::vector<brix::SurfaceSceneRanges>& ranges, const brix::Scene& scene,
                                               bool transparent);
  // The surfaces' swap chains take the renderer's new size.
  base::Result<void> resize_composition_swap_chains();
  void release_presentation_caches();
  // The surfaces' swap chains, visuals and native surfaces on the new devices after a device
  // loss, in the order the last accepted tree gave them.
  base::Result<void> rebuild_composition();

  FastFrameState fast_;
  CompositionCaches composition_caches_;
  PartialPresentState partial_present_;
  DirectXRenderPipelines pipelines_;
  std::shared_ptr<DirectXAtlas> atlas_;
  const TextRenderingParams* text_params_ = nullptr;
  host::win::WindowHandle hwnd_{};
  std::shared_ptr<host::gpu::PresentTarget> window_target_;
  std::optional<DirectXRendererDevices> devices_;
  std::optional<DirectXResources> resources_;
  std::optional<DirectXGlobalElements> globals_;
  std::optional<RendererComposition> composition_;
  uint32_t width_ = 1;
  uint32_t height_ = 1;
  bool presents_suspended_ = false;
};

}  // namespace brix_windows
