/*
 * Redraws only what changed since the last frame and then copies the result to the back buffer.
 * Two window-sized canvases take turns: one holds the last finished frame, and the other is
 * brought up to date from it and drawn over inside the damaged rectangles. The damage comes from
 * comparing the new draw plan with the one stored beside the canvases, so plan, clear color and
 * canvas must advance together. Without a usable earlier frame the whole scene is drawn into the
 * next canvas.
 */
#include "framework_windows/fast/partial/partial_present.h"

#include <cmath>
#include <limits>
#include <utility>
#include <variant>

#include "base/numeric.h"
#include "framework/scene/batches.h"
#include "framework/scene/scene.h"
#include "framework_windows/directx_atlas.h"
#include "framework_windows/directx_renderer/created_object.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "framework_windows/directx_renderer/target_view_exchange.h"
#include "framework_windows/fast/layers/raster.h"
#include "framework_windows/fast/partial/damage_region.h"
#include "host/gpu/context.h"
#include "host/gpu/device.h"

namespace brix_windows {
namespace {

uint32_t to_texel(float v) {
  // The negated test also catches NaN, which becomes zero like negative values.
  if (!(v > 0)) return 0;
  return base::saturating_cast<uint32_t>(v);
}

// The context's rasterizer state with scissoring on for the frame's rectangles; the state
// it had comes back when this ends.
class ScissorState {
 public:
  static base::Result<ScissorState> enable(host::gpu::Device& device, host::gpu::Context& context) {
    std::shared_ptr<host::gpu::RasterizerState> saved = context.rasterizer_state();
    host::gpu::RasterizerDesc desc = saved ? saved->desc() : host::gpu::RasterizerDesc{};
    desc.scissor = true;
    // The new state is created before the context is touched, so a failure here returns with the
    // old state still set.
    std::shared_ptr<host::gpu::RasterizerState> scissor =
        TRY(made(device.create_rasterizer_state(desc), "rasterizer state"));
    context.set_rasterizer_state(std::move(scissor));
    return ScissorState(context, std::move(saved));
  }
  // Clearing the source's pointer leaves a single owner, so the old state is put back once.
  ScissorState(ScissorState&& other) noexcept
      : context_(std::exchange(other.context_, nullptr)), saved_(std::move(other.saved_)) {}
  ~ScissorState() {
    if (context_) context_->set_rasterizer_state(std::move(saved_));
  }

 private:
  ScissorState(host::gpu::Context& context, std::shared_ptr<host::gpu::RasterizerState> saved)
      : context_(&context), saved_(std::move(saved)) {}
  host::gpu::Context* context_;
  std::shared_ptr<host::gpu::RasterizerState> saved_;
};

}  // namespace

base::Result<CanvasTexture> create_canvas_texture(host::gpu::Device& device, uint32_t width, uint32_t height) {
  host::gpu::Created<host::gpu::Texture> texture = device.create_texture(
      {width, height, host::gpu::Format::bgra8_unorm, host::gpu::Usage::default_usage, host::gpu::bind_render_target},
      nullptr);
  if (!host::gpu::succeeded(texture.status)) return host::gpu::status_error(texture.status);
  if (!texture.object) return base::Error("canvas texture");
  CanvasTexture out;
  out.texture = std::move(texture.object);
  out.view = TRY(made(device.create_render_target_view(out.texture), "render target view"));
  return out;
}

// Keeps one output per input in the same order; the draw loop pairs both lists by index.
std::vector<host::gpu::Rect> rects_to_device_rects(const std::vector<PlanRect>& rects) {
  std::vector<host::gpu::Rect> out;
  out.reserve(rects.size());
  for (const PlanRect& r : rects) {
    out.push_back({base::saturating_cast<int32_t>(r.min_x), base::saturating_cast<int32_t>(r.min_y),
                   base::saturating_cast<int32_t>(r.max_x), base::saturating_cast<int32_t>(r.max_y)});
  }
  return out;
}

// True means the back buffer holds the new frame. False means this path could not draw it and the
// caller still has to.
base::Result<bool> DirectXRenderer::draw_partial(const brix::Scene& scene, bool transparent) {
  // Out of the renderer for the frame: a nested use of the renderer sees partial presents off.
  PartialPresentState state = std::exchange(partial_present_, {});
  base::Result<bool> drawn = draw_partial_frame(state, scene, transparent);
  // Only a frame that reached the back buffer leaves a canvas to build on.
  if (!drawn.ok() || !drawn.value()) state.canvas.reset();
  partial_present_ = std::move(state);
  return drawn;
}

base::Result<bool> DirectXRenderer::draw_partial_frame(PartialPresentState& state, const brix::Scene& scene,
                                                       bool transparent) {
  // Taken on every call, so that tiles made while partial presents are off do not pile up.
  ChangedTiles changed_tiles = atlas_->take_changed_tiles();
  const AtlasTileSet* changed = std::get_if<AtlasTileSet>(&changed_tiles);
  // Without an exact set of changed tiles, equal hashes could hide changed pixels, so no partial
  // frame is tried.
  if (changed == nullptr) return false;
  if (!devices_) return base::Error("devices missing");
  host::gpu::Device& device = *devices_->device;
  host::gpu::Context& context = *devices_->device_context;
  const std::array<float, 4> clear = transparent ? std::array<float, 4>{0, 0, 0, 0} : std::array<float, 4>{1, 1, 1, 1};
  if (!state.enabled) return false;
  std::optional<DrawPlan> plan = DrawPlan::build(scene, *changed);
  if (!plan) return false;
  if (context.extended() == nullptr) return false;

  // Both canvases are replaced when the size changes, since whole-texture copies between them and
  // the back buffer need equal sizes. The fresh plan is empty, which leads to a full draw below.
  if (!state.canvas || state.canvas->width != width_ || state.canvas->height != height_) {
    PartialCanvas canvas;
    canvas.canvases[0] = TRY(create_canvas_texture(device, width_, height_));
    canvas.canvases[1] = TRY(create_canvas_texture(device, width_, height_));
    canvas.width = width_;
    canvas.height = height_;
    state.canvas = std::move(canvas);
  }
  PartialCanvas& canvas = *state.canvas;
  const PlanRect viewport{0, 0, float(width_), float(height_)};
  std::optional<DamageRegion> region;
  // Kept pixels are usable only if they were drawn over the same clear color and have a plan to
  // compare with. Otherwise the region stays unset and everything is drawn.
  if (canvas.clear_color == clear && !canvas.plan.items.empty()) {
    region = DamageRegion::compute(canvas.plan, *plan, viewport);
  }
  TRY(rasterize_planned_layer_tiles(*this, scene));

  // The current canvas is only read in this frame; drawing goes to the other one.
  const size_t next = 1 - canvas.current;
  const CanvasTexture& target = canvas.canvases[next];
  const float depth_scale = brix::depth_step_for_count(scene.quads.size());
  bool drawn = true;
  {
    TargetViewExchange exchange(resources_, target.view);
    if (!region) {
      if (!resources_) return base::Error("resources missing");
      TRY(begin_frame(clear, depth_scale));
      TRY(upload_instances(scene));
      canvas.current = next;
      drawn = TRY(draw_fast_frame(scene));
      // Unset lists stand for the whole canvas, so the next frame copies all of it instead of
      // single rectangles.
      canvas.changed.reset();
      canvas.stale.reset();
    } else if (region->rects.empty() && !region->scroll) {
      // Nothing to draw: the current canvas stays current, and the stale list stays as it is
      // because the other canvas still lags in the same places.
      canvas.changed.emplace();
    } else {
      if (!resources_) return base::Error("resources missing");
      // The canvas is not cleared: it becomes a copy of the kept frame, and only where it
      // differs from that frame is copied.
      TRY(begin_frame_over_target(depth_scale));
      const host::gpu::Texture& kept = *canvas.canvases[canvas.current].texture;
      // The target is the canvas from before the last drawn change. If that change covered one
      // rectangle, copying this rectangle alone makes both canvases equal again.
      if (!canvas.stale) {
        context.copy_resource(*target.texture, kept);
      } else {
        for (const host::gpu::Rect& r : *canvas.stale) {
          const host::gpu::Box box{uint32_t(r.left), uint32_t(r.top), uint32_t(r.right), uint32_t(r.bottom)};
          context.copy_subresource_region(*target.texture, uint32_t(r.left), uint32_t(r.top), kept, &box);
        }
      }
      std::vector<host::gpu::Rect> changed_rects = rects_to_device_rects(region->rects);
      // The scroll reads from the kept canvas, so source and destination may overlap. It precedes
      // the clear and the draws, which then replace damaged parts of the moved pixels.
      if (region->scroll) {
        const ScrollCopy& scroll = *region->scroll;
        const host::gpu::Box box{to_texel(scroll.source.min_x), to_texel(scroll.source.min_y),
                                 to_texel(scroll.source.max_x), to_texel(scroll.source.max_y)};
        context.copy_subresource_region(*target.texture, to_texel(scroll.destination.min_x),
                                        to_texel(scroll.destination.min_y), kept, &box);
      }
      if (!changed_rects.empty()) {
        context.extended()->clear_view(*target.view, clear.data(), changed_rects);
        ScissorState scissor = TRY(ScissorState::enable(device, context));
        TRY(upload_instances(scene));
        for (size_t i = 0; i < changed_rects.size(); ++i) {
          context.set_scissor_rects({&changed_rects[i], 1});
          // Once a draw reports false the frame is lost, so the remaining rectangles are skipped.
          if (!drawn) continue;
          // A retained layer's tiles use the instance buffers for their own records.
          if (i > 0 && !scene.layer_tiles.empty()) TRY(upload_instances(scene));
          fast_.draw_region = FrameDrawRegion{&scene, &plan->items, region->rects[i]};
          base::Result<bool> rect_drawn = draw_fast_frame(scene);
          // Reset before the result is checked, because an early return would otherwise leave
          // pointers to this frame's scene and plan behind.
          fast_.draw_region.reset();
          drawn = TRY(std::move(rect_drawn));
        }
      }
      // The moved area was copied and not drawn, but it differs from the kept frame too, so the
      // other canvas has to catch up on it. It is added after the loop to keep it from being
      // redrawn.
      if (region->scroll) {
        changed_rects.push_back(rects_to_device_rects({region->scroll->destination}).front());
      }
      canvas.current = next;
      canvas.stale = changed_rects;
      canvas.changed = std::move(changed_rects);
    }
  }
  if (!drawn) return false;
  // The plan moves only after the draws, which read its items through the draw region.
  canvas.plan = std::move(*plan);
  canvas.clear_color = clear;
  if (!resources_) return base::Error("resources missing");
  if (!resources_->back_buffer) return base::Error("render target missing");
  // The whole canvas is copied even when nothing changed, so the back buffer's earlier content
  // never matters.
  context.copy_resource(*resources_->back_buffer, *canvas.canvases[canvas.current].texture);
  return true;
}

}  // namespace brix_windows
