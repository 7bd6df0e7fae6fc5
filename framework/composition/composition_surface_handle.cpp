/*
 * Passes bounds and visibility on to the platform surface and keeps a new value only after the
 * platform has accepted it. Accepted changes, and a placement in a new paint phase, set the dirty
 * flag shared with the window.
 */
#include "framework/composition/composition_surface_handle.h"

namespace brix {

CompositionPresenter::~CompositionPresenter() = default;
PlatformCompositionSurface::~PlatformCompositionSurface() = default;

CompositionSurfaceHandle::CompositionSurfaceHandle(std::shared_ptr<PlatformCompositionSurface> surface,
                                                   std::shared_ptr<bool> geometry_dirty,
                                                   std::shared_ptr<uint8_t> paint_phase)
    : surface_(std::move(surface)), geometry_dirty_(std::move(geometry_dirty)), paint_phase_(std::move(paint_phase)) {}

// The phase is checked before the bounds are compared, so a surface placed at the same bounds in
// another phase still asks for a restack.
base::Result<void> CompositionSurfaceHandle::set_bounds(SurfaceBounds bounds) {
  // Outside the paint phases the phase of the last placement stands.
  if (*paint_phase_ != 2 && *paint_phase_ != recorded_phase_) {
    recorded_phase_ = *paint_phase_;
    needs_restack_ = 1;
    *geometry_dirty_ = true;
  }
  if (bounds == bounds_) return {};
  // A refusal returns here with bounds_ unchanged, so repeating the call tries the platform again.
  TRY(surface_->set_bounds(bounds));
  bounds_ = bounds;
  *geometry_dirty_ = true;
  return {};
}

base::Result<void> CompositionSurfaceHandle::set_visible(bool visible) {
  if (visible == *visible_) return {};
  TRY(surface_->set_visible(visible));
  *visible_ = visible;
  *geometry_dirty_ = true;
  return {};
}

bool CompositionSurfaceHandle::take_needs_restack() {
  bool was = needs_restack_ != 0;
  needs_restack_ = 0;
  return was;
}

}  // namespace brix
