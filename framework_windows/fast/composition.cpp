/*
 * Shows a frame as a tree of DirectComposition visuals that mixes surfaces drawn by the renderer
 * with native surfaces held by their owners. update_composition_tree takes the ordered entries,
 * makes a swap chain and visual for each new framework surface and has rebuild_visual_tree link
 * them; present then draws each surface's share of the scene and shows the chains. The shared
 * state is composition_caches_, whose accepted entries and base surface outlive the device
 * objects. After release_presentation_caches, rebuild_composition can therefore recreate the tree
 * on new devices, while native surfaces carry over their own geometry and visibility.
 */
#include "framework_windows/fast/composition.h"

#include <algorithm>
#include <unordered_map>

#include "base/log.h"
#include "framework/scene/surface_scenes.h"
#include "framework_windows/directx_renderer/created_object.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "framework_windows/directx_renderer/renderer_resources.h"
#include "framework_windows/directx_renderer/target_view_exchange.h"
#include "framework_windows/log_targets.h"
#include "host/gpu/composition.h"
#include "host/gpu/device.h"
#include "host/gpu/factory.h"
#include "host/gpu/status.h"
#include "host/gpu/swap_chain.h"

namespace brix_windows {

namespace {

// Only the addresses of these two matter: each identifies the kind of object in a
// RawSurfaceHandle, so the equal values do no harm.
constexpr char kVisualTag = 0;
constexpr char kDeviceTag = 0;

base::Result<void> succeeded_or_error(host::gpu::Status status) {
  if (!host::gpu::succeeded(status)) return host::gpu::status_error(status);
  return {};
}

// A null handle marks a surface the renderer draws itself; an entry with a handle is a native
// surface.
bool is_framework_entry(const brix::CompositionSurfaceEntry& entry) { return entry.handle == nullptr; }

// The swap chain and visual of one framework surface, at the renderer's size.
struct SurfaceResources {
  CompositionSwapChain chain;
  std::shared_ptr<host::gpu::CompositionVisual> visual;
};

// Builds the whole set before returning it, so a failure at any step hands the caller an error and
// no half-made surface. The visual already shows the swap chain but has no parent yet;
// rebuild_visual_tree attaches it.
base::Result<SurfaceResources> create_surface_resources(const DirectXRendererDevices& devices,
                                                        host::gpu::CompositionDevice& comp_device, uint32_t width,
                                                        uint32_t height) {
  const host::gpu::SwapChainDesc desc =
      composition_swap_chain_desc(width, height, host::gpu::SwapEffect::flip_sequential);
  SurfaceResources out;
  out.chain.swap_chain =
      TRY(made(devices.dxgi_factory->create_swap_chain_for_composition(devices.device, desc), "swap chain"));
  out.chain.back_buffer = TRY(made(out.chain.swap_chain->get_buffer(0), "back buffer"));
  out.chain.render_target_view =
      TRY(made(devices.device->create_render_target_view(out.chain.back_buffer), "render target view"));
  out.visual = TRY(made(comp_device.create_visual(), "composition visual"));
  TRY(succeeded_or_error(out.visual->set_content(out.chain.swap_chain)));
  TRY(succeeded_or_error(comp_device.commit()));
  return out;
}

// A new visual inside a new rectangle clip on `comp_device`.
base::Result<
    std::pair<std::shared_ptr<host::gpu::CompositionVisual>, std::shared_ptr<host::gpu::CompositionRectangleClip>>>
create_clipped_visual(host::gpu::CompositionDevice& comp_device) {
  auto visual = TRY(made(comp_device.create_visual(), "composition visual"));
  auto clip = TRY(made(comp_device.create_rectangle_clip(), "composition rectangle clip"));
  visual->set_clip(clip);
  return std::pair{std::move(visual), std::move(clip)};
}

// Offsets are relative to the parent's origin, while the clip is in the visual's own coordinates
// and so starts at 0. With bounds at x 120, width 50 and a parent origin of 100, the offset is 20
// and the clip runs from 0 to 50. A negative size becomes an empty clip. Nothing is committed
// here; that is left to the caller.
void apply_geometry(const NativeCompositionSurface::State& state, brix::SurfaceBounds bounds) {
  state.visual->set_offset_x(float(bounds.x - state.parent_origin.x));
  state.visual->set_offset_y(float(bounds.y - state.parent_origin.y));
  state.clip->set_left(0);
  state.clip->set_top(0);
  state.clip->set_right(float(std::max(bounds.width, 0)));
  state.clip->set_bottom(float(std::max(bounds.height, 0)));
}

}  // namespace

const void* composition_visual_tag() { return &kVisualTag; }
const void* composition_device_tag() { return &kDeviceTag; }

base::Result<void> place_native_visual(NativeCompositionSurface::State& state, brix::SurfaceBounds bounds) {
  apply_geometry(state, bounds);
  TRY(succeeded_or_error(state.comp_device->commit()));
  // Recorded only after the commit succeeded, so after a failure the state still holds the last
  // bounds that were committed.
  state.bounds = bounds;
  return {};
}

base::Result<void> NativeCompositionSurface::set_bounds(brix::SurfaceBounds bounds) {
  return place_native_visual(*state_.borrow_mut(), bounds);
}

// The visual's offset depends on both the bounds and the parent origin, so a new origin means
// placing the visual again with the bounds it already has.
base::Result<void> NativeCompositionSurface::set_parent_origin(int32_t x, int32_t y) {
  auto state = state_.borrow_mut();
  state->parent_origin = {x, y};
  return place_native_visual(*state, state->bounds);
}

// The device handle is ignored, since the surface already holds its visual; the callback receives
// that current visual to put content on. Without a callback there is nothing to bind and the call
// succeeds. The local shared_ptr keeps the callback alive even if it replaces itself while
// running.
base::Result<void> NativeCompositionSurface::bind_content(const brix::RawSurfaceHandle&) {
  std::shared_ptr<ContentCallback> callback = state_.borrow()->content_callback;
  // Called outside the borrow: the owner may set the surface up from its callback.
  if (!callback) return {};
  return (*callback)(raw_handle());
}

void NativeCompositionSurface::set_content_callback(std::shared_ptr<ContentCallback> callback) {
  state_.borrow_mut()->content_callback = std::move(callback);
}

// Hides the visual through its opacity, which leaves its place in the tree and its order among
// siblings alone. The flag changes only after the commit, so a failed call can be repeated with
// the same value and is not skipped as already done.
base::Result<void> NativeCompositionSurface::set_visible(bool visible) {
  auto state = state_.borrow_mut();
  if (state->visible == visible) return {};
  state->visual->set_opacity(visible ? 1.0f : 0.0f);
  TRY(succeeded_or_error(state->comp_device->commit()));
  state->visible = visible;
  return {};
}

brix::RawSurfaceHandle NativeCompositionSurface::raw_handle() const {
  return {composition_visual_tag(), state_.borrow()->visual};
}

base::Result<void> DirectXRenderer::composition_enabled() const {
  if (!composition_) return base::Error("DirectComposition is disabled");
  return {};
}

base::Result<std::shared_ptr<brix::PlatformCompositionSurface>> DirectXRenderer::create_native_surface() {
  if (!composition_) return base::Error("DirectComposition is disabled");
  NativeCompositionSurface::State state;
  std::tie(state.visual, state.clip) = TRY(create_clipped_visual(*composition_->comp_device));
  state.comp_device = composition_->comp_device;
  auto surface = std::make_shared<NativeCompositionSurface>(std::move(state));
  // The cache holds the surface weakly: its lifetime is the caller's, and rebuild_composition uses
  // this list to find the surfaces still alive. The new visual joins no tree until an entry for it
  // goes through update_composition_tree.
  composition_caches_.native_surfaces.push_back(surface);
  return std::shared_ptr<brix::PlatformCompositionSurface>(std::move(surface));
}

// Works in passes: resolve every entry to a visual, set the offsets, detach the old children,
// attach them in entry order, commit. An entry that cannot be resolved returns before anything is
// changed. The tree is a parameter because rebuild_composition passes one that is not cached yet.
base::Result<void> DirectXRenderer::rebuild_visual_tree(const CompositionVisualTree& tree,
                                                        const std::vector<brix::CompositionSurfaceEntry>& entries,
                                                        brix::CompositionSurfaceId base) {
  std::vector<std::shared_ptr<host::gpu::CompositionVisual>> resolved;
  resolved.reserve(entries.size());
  for (const brix::CompositionSurfaceEntry& entry : entries) {
    if (!is_framework_entry(entry)) {
      brix::RawSurfaceHandle raw = entry.handle->raw_handle();
      // The tag has to match before the cast below, because static_pointer_cast checks nothing at
      // run time.
      if (raw.type_tag != composition_visual_tag() || !raw.object) {
        return base::Error("native surface is not a DirectComposition visual");
      }
      resolved.push_back(std::static_pointer_cast<host::gpu::CompositionVisual>(raw.object));
    } else if (entry.id == base) {
      resolved.push_back(composition_->root_visual);
    } else if (auto found = tree.visuals.find(entry.id); found != tree.visuals.end()) {
      resolved.push_back(found->second);
    } else {
      return base::Error("BRIX composition visual is missing");
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const brix::CompositionSurfaceEntry& entry = entries[i];
    if (is_framework_entry(entry)) {
      resolved[i]->set_offset_x(float(entry.origin.x - entry.parent_origin.x));
      resolved[i]->set_offset_y(float(entry.origin.y - entry.parent_origin.y));
    } else {
      // A native surface computes its own offset from its stored bounds, so it is given only the
      // parent's origin.
      TRY(entry.handle->set_parent_origin(entry.parent_origin.x, entry.parent_origin.y));
    }
  }
  composition_->comp_target->set_root(tree.root);
  tree.root->remove_all_visuals();
  // All framework visuals are emptied before any is attached. Doing this inside the loop below
  // would drop children already added to a parent that comes later in the entries.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (is_framework_entry(entries[i])) resolved[i]->remove_all_visuals();
  }
  // Maps each parent to the child added to it last, so that every new child goes directly above
  // its previous sibling. For entries A, B and C, where C has parent A, the root gets A and then B
  // above A, while A gets C with a null reference.
  std::unordered_map<const host::gpu::CompositionVisual*, const host::gpu::CompositionVisual*> last_child;
  for (size_t i = 0; i < entries.size(); ++i) {
    const brix::CompositionSurfaceEntry& entry = entries[i];
    if (!resolved[i]) return base::Error("composition visual is missing");
    host::gpu::CompositionVisual* parent = tree.root.get();
    if (!entry.parent.is_none()) {
      auto at = std::find_if(entries.begin(), entries.end(),
                             [&](const brix::CompositionSurfaceEntry& e) { return e.id == entry.parent; });
      // A parent id that matches no entry leaves the visual directly under the tree's root.
      if (at != entries.end() && resolved[size_t(at - entries.begin())]) {
        parent = resolved[size_t(at - entries.begin())].get();
      }
    }
    const host::gpu::CompositionVisual*& reference = last_child[parent];
    TRY(succeeded_or_error(parent->add_visual(resolved[i], true, reference)));
    reference = resolved[i].get();
  }
  return succeeded_or_error(composition_->comp_device->commit());
}

base::Result<void> DirectXRenderer::update_composition_tree(const std::vector<brix::CompositionSurfaceEntry>& entries) {
  // The first framework entry is the base: it uses the renderer's main swap chain and root visual,
  // and so gets no resources of its own below.
  auto base_entry = std::find_if(entries.begin(), entries.end(), is_framework_entry);
  if (base_entry == entries.end()) return base::Error("composition has no BRIX base surface");
  const brix::CompositionSurfaceId base = base_entry->id;
  if (!devices_) return base::Error("devices missing");
  if (!composition_) return base::Error("DirectComposition is disabled");
  CompositionCaches& caches = composition_caches_;
  if (!caches.visual_tree) {
    caches.visual_tree =
        CompositionVisualTree{TRY(made(composition_->comp_device->create_visual(), "composition visual")), {}};
  }
  // Surfaces already cached keep their chain and visual. Those made here stay cached even if the
  // rebuild below fails, so a later call with the same ids reuses them.
  for (const brix::CompositionSurfaceEntry& entry : entries) {
    if (!is_framework_entry(entry) || entry.id == base || caches.swap_chains.contains(entry.id)) continue;
    SurfaceResources made_for_surface =
        TRY(create_surface_resources(*devices_, *composition_->comp_device, width_, height_));
    caches.visual_tree->visuals[entry.id] = std::move(made_for_surface.visual);
    caches.swap_chains[entry.id] = std::move(made_for_surface.chain);
  }
  if (base::Result<void> rebuilt = rebuild_visual_tree(*caches.visual_tree, entries, base); !rebuilt.ok()) {
    // The failed rebuild may have left the visuals partly rearranged, so the last accepted entries
    // are put back. The caller gets the first error even when that works, and both errors when it
    // does not.
    if (!caches.tree_accepted()) return rebuilt;
    base::Result<void> restored = rebuild_visual_tree(*caches.visual_tree, caches.entries, caches.base_surface);
    if (restored.ok()) return rebuilt;
    return std::move(rebuilt).error().context(
        fmt::format("restoring the previous DirectComposition tree also failed: {}", restored.error().to_string()));
  }
  // Dropped surfaces are released only now, because restoring the previous tree above would still
  // need their visuals. A surface that has become the base also loses its separate chain.
  std::erase_if(caches.swap_chains, [&](const auto& item) {
    return std::none_of(entries.begin(), entries.end(), [&](const brix::CompositionSurfaceEntry& entry) {
      return is_framework_entry(entry) && entry.id != base && entry.id == item.first;
    });
  });
  // The visuals follow the swap chains, so both maps end up with the same ids.
  std::erase_if(caches.visual_tree->visuals,
                [&](const auto& item) { return !caches.swap_chains.contains(item.first); });
  caches.base_surface = base;
  caches.entries = entries;
  return {};
}

base::Result<void> DirectXRenderer::draw_composition_surfaces(std::vector<brix::SurfaceSceneRanges>& ranges,
                                                              const brix::Scene& scene, bool transparent) {
  const auto has_ranges = [](const brix::SurfaceSceneRanges& r) { return !r.ranges.empty(); };
  const brix::SurfaceSceneRanges* whole = nullptr;
  // When a single surface has ranges and they are one range over the entire scene, such as 0 to 12
  // of 12 operations, that surface draws the scene itself and no copy is built. The other surfaces
  // are still drawn, each from a scene made of its empty ranges.
  if (std::count_if(ranges.begin(), ranges.end(), has_ranges) == 1) {
    const brix::SurfaceSceneRanges& only = *std::find_if(ranges.begin(), ranges.end(), has_ranges);
    if (only.ranges.size() == 1 && only.ranges[0].start == 0 && only.ranges[0].end == scene.ops.size()) whole = &only;
  }
  for (const brix::SurfaceSceneRanges& surface : ranges) {
    std::optional<brix::Scene> own;
    if (&surface != whole) own = TRY(brix::scene_for_surface_ranges(scene, surface.ranges));
    const brix::Scene& surface_scene = own ? *own : scene;
    if (surface.surface == composition_caches_.base_surface) {
      TRY(draw(surface_scene, transparent));
      continue;
    }
    auto chain = composition_caches_.swap_chains.find(surface.surface);
    if (chain == composition_caches_.swap_chains.end()) return base::Error("BRIX composition resources missing");
    // Puts the surface's view in place of the renderer's own, so that draw renders into this
    // chain. The result is checked only after restore, so the views are swapped back even when
    // drawing failed.
    TargetViewExchange exchange(resources_, chain->second.render_target_view);
    base::Result<void> drawn = draw(surface_scene, true);
    chain->second.render_target_view = exchange.restore();
    TRY(std::move(drawn));
  }
  // Presenting starts once every surface is drawn, so a drawing error returns before any chain is
  // shown. The base chain goes first, and if it fails the others are not presented.
  const host::gpu::Status presented = resources_->swap_chain->present(0, 0);
  if (!host::gpu::succeeded(presented)) {
    return host::gpu::status_error(presented)
        .context("Presenting swap chain failed")
        .context("presenting base swap chain");
  }
  devices_->device->test_control().note_present();
  for (auto& [id, chain] : composition_caches_.swap_chains) {
    const host::gpu::Status shown = chain.swap_chain->present(0, 0);
    if (!host::gpu::succeeded(shown)) {
      return host::gpu::status_error(shown)
          .context("Presenting swap chain failed")
          .context("presenting BRIX composition swap chain");
    }
  }
  return {};
}

void DirectXRenderer::present(std::vector<brix::SurfaceSceneRanges> ranges, const brix::Scene& scene,
                              bool transparent) {
  base::Result<void> presented;
  if (composition_caches_.base_surface.is_none()) {
    presented = present_swap_chain(scene, transparent);
  } else if (!presents_suspended_ && devices_ && resources_ && resources_->render_target_view) {
    presented = draw_composition_surfaces(ranges, scene, transparent);
  }
  if (!presented.ok()) LOG_ERROR(kRendererLog, "{}", presented.error().to_string());
}

// Covers only the additional surfaces, not the base chain, and expects width_ and height_ to hold
// the new size already.
base::Result<void> DirectXRenderer::resize_composition_swap_chains() {
  if (!devices_) return base::Error("devices missing");
  for (auto& [id, chain] : composition_caches_.swap_chains) {
    // DXGI refuses to resize a swap chain while its buffers are still referenced, so the view and
    // the buffer are let go first.
    chain.render_target_view.reset();
    chain.back_buffer.reset();
    TRY(succeeded_or_error(chain.swap_chain->resize_buffers(3, width_, height_, host::gpu::Format::bgra8_unorm)));
    chain.back_buffer = TRY(made(chain.swap_chain->get_buffer(0), "back buffer"));
    chain.render_target_view =
        TRY(made(devices_->device->create_render_target_view(chain.back_buffer), "render target view"));
  }
  return {};
}

// Keeps the entries, the base surface and the list of native surfaces, from which
// rebuild_composition recreates what is dropped here.
void DirectXRenderer::release_presentation_caches() {
  composition_caches_.swap_chains.clear();
  composition_caches_.visual_tree.reset();
}

// Recreates swap chains, visuals and native surfaces on the current devices from the cached
// entries. The order matters: native visuals are replaced first, then their owners rebind content
// to them, and only then is the tree linked from the new visuals.
base::Result<void> DirectXRenderer::rebuild_composition() {
  CompositionCaches& caches = composition_caches_;
  std::vector<brix::CompositionSurfaceId> surfaces;
  surfaces.reserve(4);
  for (const brix::CompositionSurfaceEntry& entry : caches.entries) {
    if (is_framework_entry(entry) && entry.id != caches.base_surface) surfaces.push_back(entry.id);
  }
  std::erase_if(caches.native_surfaces, [](const auto& weak) { return weak.expired(); });
  if (!composition_) {
    // Without composition only the base surface can be shown, so any additional framework surface
    // makes this an error.
    if (!surfaces.empty()) return base::Error("DirectComposition missing for BRIX surface");
    return {};
  }
  if (!devices_) return base::Error("devices missing");
  host::gpu::CompositionDevice& comp_device = *composition_->comp_device;
  CompositionVisualTree tree{TRY(made(comp_device.create_visual(), "composition visual")), {}};
  brix::SurfaceMap<CompositionSwapChain> swap_chains;
  for (brix::CompositionSurfaceId id : surfaces) {
    SurfaceResources made_for_surface = TRY(create_surface_resources(*devices_, comp_device, width_, height_));
    tree.visuals[id] = std::move(made_for_surface.visual);
    swap_chains[id] = std::move(made_for_surface.chain);
  }
  for (const std::weak_ptr<NativeCompositionSurface>& weak : caches.native_surfaces) {
    std::shared_ptr<NativeCompositionSurface> surface = weak.lock();
    if (!surface) continue;
    auto state = surface->state().borrow_mut();
    auto recreated = create_clipped_visual(comp_device);
    if (!recreated.ok()) return std::move(recreated).error().context("Recreating DirectComposition native surface");
    // Works on a copy, which carries over bounds, parent origin, visibility and callback; the
    // surface takes it over only once its new visual is complete.
    NativeCompositionSurface::State next = *state;
    std::tie(next.visual, next.clip) = std::move(recreated).take();
    next.comp_device = composition_->comp_device;
    apply_geometry(next, next.bounds);
    // The new visual knows nothing of the earlier set_visible call, so the opacity is applied
    // again from the flag.
    next.visual->set_opacity(next.visible ? 1.0f : 0.0f);
    *state = std::move(next);
  }
  caches.swap_chains = std::move(swap_chains);
  if (caches.tree_accepted()) {
    const brix::RawSurfaceHandle device{composition_device_tag(), composition_->comp_device};
    // Runs after the loop above has ended its mutable borrows, since bind_content borrows the
    // state of the surface again.
    for (const brix::CompositionSurfaceEntry& entry : caches.entries) {
      if (is_framework_entry(entry)) continue;
      if (auto bound = entry.handle->bind_content(device); !bound.ok()) {
        return std::move(bound).error().context("Rebinding platform composition surface");
      }
    }
    if (auto restored = rebuild_visual_tree(tree, caches.entries, caches.base_surface); !restored.ok()) {
      return std::move(restored).error().context("Restoring DirectComposition surface order");
    }
  }
  // Cached last, so a failure while rebinding or linking does not store the unfinished tree.
  caches.visual_tree = std::move(tree);
  return {};
}

}  // namespace brix_windows
