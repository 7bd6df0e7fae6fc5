/*
 * Keeps the tree of composition surfaces and turns each drawn scene into presenter calls. Surfaces
 * are added first and given handles through register_surface, which marks the geometry dirty.
 * After a draw, update picks one of three paths: the scene whole, the scene reordered, or the
 * scene split among surfaces once there are more than two. On the split path a dirty tree is first
 * restacked and sent to the presenter. The tree sits in a borrow cell, while the dirty flag and
 * the paint phase are cells shared with the handles.
 */
#include "framework/composition/window_composition.h"

#include "base/log.h"
#include "framework/composition/composition_state.h"
#include "framework/scene/surface_scenes.h"

namespace brix {

namespace {
constexpr const char* kTarget = "brix::fast::composition";
}  // namespace

// The roots run from bottom to top, so the base has to come before the overlay.
WindowComposition::WindowComposition() : state_(std::make_unique<base::BorrowCell<State>>()) {
  auto state = state_->borrow_mut();
  state->base = state->insert({});
  state->overlay = state->insert({});
  state->roots = {state->base, state->overlay};
}

WindowComposition::~WindowComposition() = default;

CompositionSurfaceId WindowComposition::base() const { return state_->borrow()->base; }
CompositionSurfaceId WindowComposition::overlay() const { return state_->borrow()->overlay; }
bool WindowComposition::enabled() const { return state_->borrow()->enabled; }
std::vector<CompositionSurfaceId> WindowComposition::applied_order() const { return state_->borrow()->applied_order; }
std::vector<uint8_t> WindowComposition::pressed_buttons() const { return state_->borrow()->pressed_buttons; }
std::optional<CompositionSurfaceId> WindowComposition::captured() const { return state_->borrow()->captured; }
std::optional<CompositionSurfaceId> WindowComposition::hovered() const { return state_->borrow()->hovered; }

void WindowComposition::set_enabled(bool enabled) { state_->borrow_mut()->enabled = enabled; }

// The parent is checked before the insert, so a missing parent leaves the tree untouched. The new
// id goes last in its list, which is the top of the stack; a new root therefore starts above the
// overlay.
base::Result<CompositionSurfaceId> WindowComposition::add_surface(std::optional<CompositionSurfaceId> parent,
                                                                  CompositionSurfaceKind kind) {
  auto state = state_->borrow_mut();
  if (parent && !state->get(*parent)) return surface_missing();
  CompositionSurfaceId id = state->insert({{}, parent, kind});
  (parent ? state->get(*parent)->children : state->roots).push_back(id);
  return id;
}

bool WindowComposition::remove_surface(CompositionSurfaceId id) {
  auto state = state_->borrow_mut();
  // The geometry pass walks the handles and stops with an error at an id that has no surface, so
  // the handle has to go along with the surface.
  state->handles.erase(id);
  state->visibility.erase(id);
  state->input_handlers.erase(id);
  return state->remove(id);
}

std::shared_ptr<CompositionSurfaceHandle> WindowComposition::make_handle(
    std::shared_ptr<PlatformCompositionSurface> surface) {
  return std::make_shared<CompositionSurfaceHandle>(std::move(surface), geometry_dirty_, paint_phase_);
}

void WindowComposition::register_surface(CompositionSurfaceId id, std::shared_ptr<CompositionSurfaceHandle> handle,
                                         std::shared_ptr<NativeInputHandler> input_handler) {
  auto state = state_->borrow_mut();
  // The visibility cell is read before the handle is moved into the map on the next line.
  state->visibility[id] = handle->visibility();
  state->handles[id] = std::move(handle);
  if (input_handler) state->input_handlers[id] = std::move(input_handler);
  *geometry_dirty_ = true;
}

void WindowComposition::update(const Scene& scene, const std::vector<SurfaceRangeStart>& ranges,
                               CompositionPresenter& presenter) {
  bool enabled;
  size_t surfaces;
  CompositionSurfaceId base, overlay;
  {
    // The values are copied out and the borrow ends with this block, because the geometry pass
    // called below borrows the state mutably.
    auto state = state_->borrow();
    enabled = state->enabled;
    surfaces = state->count;
    base = state->base;
    overlay = state->overlay;
  }
  if (!enabled) {
    presenter.draw(scene);
    return;
  }
  const uint64_t operations = scene.ops.size();
  if (surfaces > 2) {
    update_composition_geometry(presenter);
    auto split = apply_scene_ranges(ranges, operations);
    if (!split) {
      // A bad range list costs only the split: the whole scene goes to the base surface and the
      // frame is still presented.
      LOG_ERROR(kTarget, "invalid window composition scene: {}", split.error().to_string());
      split = std::vector<SurfaceSceneRanges>{{{{0, size_t(operations)}}, base}};
    }
    presenter.present_via_composition(std::move(*split), scene);
    return;
  }
  // Only the base and the overlay: the scene needs reordering only when base content comes
  // after overlay content.
  bool overlay_seen = false;
  bool reorder = false;
  for (size_t i = 0; i < ranges.size() && !reorder; ++i) {
    const uint64_t end = i + 1 < ranges.size() ? ranges[i + 1].start : operations;
    // An empty stretch is passed over, so an overlay mark directly followed by a base mark at the
    // same start does not cause a reorder.
    if (end <= ranges[i].start) continue;
    if (ranges[i].surface == overlay) overlay_seen = true;
    // With 12 operations and marks base 0, overlay 5, base 9, the last stretch sets reorder, and
    // the scene is drawn in the order [0, 5), [9, 12), [5, 9).
    if (ranges[i].surface == base && overlay_seen) reorder = true;
  }
  if (!reorder) {
    presenter.draw(scene);
    return;
  }
  // The lambda gives TRY a function that returns a Result; update itself returns nothing, so a
  // failure is logged below and the scene drawn as it came.
  auto reordered = [&]() -> base::Result<Scene> {
    std::vector<OpRange> in_order;
    for (const SurfaceSceneRanges& surface : TRY(apply_scene_ranges(ranges, operations))) {
      in_order.insert(in_order.end(), surface.ranges.begin(), surface.ranges.end());
    }
    return scene_for_surface_ranges(scene, in_order);
  }();
  if (!reordered) {
    LOG_ERROR(kTarget, "{}", reordered.error().to_string());
    presenter.draw(scene);
    return;
  }
  presenter.draw(*reordered);
}

void WindowComposition::update_composition_geometry(CompositionPresenter& presenter) {
  if (!state_->borrow()->enabled || !*geometry_dirty_) return;
  {
    auto state = state_->borrow_mut();
    base::Result<void> restacked;
    for (const auto& [id, handle] : state->handles) {
      if (!handle->take_needs_restack()) continue;
      const CompositionSurface* surface = state->get(id);
      if (!surface) {
        restacked = surface_missing();
        break;
      }
      // A nested surface has no place relative to the overlay, which is a root, and restacking
      // needs a shared parent.
      if (surface->parent) continue;
      // A recorded phase of 1 puts the surface above the overlay; a handle that asks for a restack
      // with another phase puts it below.
      restacked = state->restack(id, state->overlay, handle->recorded_phase() == 1);
      if (!restacked) break;
    }
    if (!restacked) LOG_ERROR(kTarget, "restacking native composition surfaces: {}", restacked.error().to_string());
  }
  // This runs even when restacking failed, so the tree is sent in whatever order it has by then.
  if (auto resolved = resolve_surfaces(presenter); !resolved) {
    LOG_ERROR(kTarget, "updating window composition geometry: {}", resolved.error().to_string());
  }
}

// Builds one entry per surface in stacking order and offers the list to the presenter. The dirty
// flag and applied_order change only after the presenter accepts it, so a failure leaves the
// geometry due for another pass.
base::Result<void> WindowComposition::resolve_surfaces(CompositionPresenter& presenter) {
  std::vector<CompositionSurfaceEntry> entries;
  {
    auto state = state_->borrow();
    const bool skip_overlay = state->count < 3;
    SurfaceMap<Point<int32_t>> origins;
    for (CompositionSurfaceId id : state->in_order()) {
      if (skip_overlay && id == state->overlay) continue;
      const CompositionSurface* surface = state->get(id);
      if (!surface) return surface_missing();
      CompositionSurfaceEntry entry;
      entry.id = id;
      if (surface->parent) {
        entry.parent = *surface->parent;
        // This relies on a parent coming before its children in the order. Origins are not summed:
        // a child at (30, 40) in a parent at (10, 20) keeps origin (30, 40) and gets parent_origin
        // (10, 20).
        if (auto found = origins.find(*surface->parent); found != origins.end()) entry.parent_origin = found->second;
      }
      if (surface->kind != CompositionSurfaceKind::Framework) {
        const bool native = surface->kind == CompositionSurfaceKind::Native;
        auto handle = state->handles.find(id);
        if (handle == state->handles.end()) {
          return base::Error(native ? "native composition surface is missing"
                                    : "external GPU composition surface is missing");
        }
        entry.handle_kind = native ? SurfaceHandleKind::Native : SurfaceHandleKind::ExternalGpu;
        entry.handle = handle->second;
        entry.bounds_present = 1;
        entry.bounds = handle->second->bounds();
        entry.origin = {entry.bounds.x, entry.bounds.y};
      }
      // A framework surface is stored with its default origin, as it has no bounds of its own
      // here.
      origins[id] = entry.origin;
      entries.push_back(std::move(entry));
    }
  }
  // The read borrow has ended by now, so no borrow is held during the presenter call and the
  // mutable one below can be taken.
  TRY(presenter.update_composition_tree(entries));
  auto state = state_->borrow_mut();
  *geometry_dirty_ = false;
  state->applied_order.clear();
  for (const CompositionSurfaceEntry& entry : entries) state->applied_order.push_back(entry.id);
  return {};
}

base::Result<std::vector<SurfaceSceneRanges>> WindowComposition::apply_scene_ranges(
    const std::vector<SurfaceRangeStart>& ranges, uint64_t operation_count) const {
  return state_->borrow()->apply_scene_ranges(ranges, operation_count);
}

base::Result<void> WindowComposition::restack_composition_surface(CompositionSurfaceId surface,
                                                                  CompositionSurfaceId sibling, bool above) {
  return state_->borrow_mut()->restack(surface, sibling, above);
}

std::vector<CompositionSurfaceId> WindowComposition::surfaces_in_order() const { return state_->borrow()->in_order(); }

base::Result<CompositionSurfaceKind> WindowComposition::surface_kind(CompositionSurfaceId id) const {
  const CompositionSurface* surface = state_->borrow()->get(id);
  if (!surface) return surface_missing();
  return surface->kind;
}

}  // namespace brix
