#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/result.h"
#include "framework/composition/composition_surface.h"

namespace brix {

// An opaque platform object that the platform recognises by its tag (a visual, for example).
struct RawSurfaceHandle {
  const void* type_tag = nullptr;
  std::shared_ptr<void> object;
};

// A platform composition surface that something other than the framework fills.
class PlatformCompositionSurface {
 public:
  using ContentCallback = std::function<base::Result<void>(const RawSurfaceHandle& visual)>;
  virtual ~PlatformCompositionSurface();
  virtual base::Result<void> set_bounds(SurfaceBounds bounds) = 0;
  virtual SurfaceBounds bounds() const = 0;
  virtual base::Result<void> set_parent_origin(int32_t x, int32_t y) = 0;
  virtual base::Result<void> bind_content(const RawSurfaceHandle& composition_device) = 0;
  virtual void set_content_callback(std::shared_ptr<ContentCallback> callback) = 0;
  virtual base::Result<void> set_visible(bool visible) = 0;
  virtual RawSurfaceHandle raw_handle() const = 0;
};

// The framework's shared wrapper of a platform surface: it keeps the surface's bounds and
// visibility, notes the paint phase its bounds were set in, and marks the window's
// composition geometry dirty when any of them changes.
class CompositionSurfaceHandle {
 public:
  CompositionSurfaceHandle(std::shared_ptr<PlatformCompositionSurface> surface, std::shared_ptr<bool> geometry_dirty,
                           std::shared_ptr<uint8_t> paint_phase);

  base::Result<void> set_bounds(SurfaceBounds bounds);
  SurfaceBounds bounds() const { return bounds_; }
  base::Result<void> set_parent_origin(int32_t x, int32_t y) { return surface_->set_parent_origin(x, y); }
  base::Result<void> bind_content(const RawSurfaceHandle& device) { return surface_->bind_content(device); }
  void set_content_callback(std::shared_ptr<PlatformCompositionSurface::ContentCallback> callback) {
    surface_->set_content_callback(std::move(callback));
  }
  base::Result<void> set_visible(bool visible);
  RawSurfaceHandle raw_handle() const { return surface_->raw_handle(); }

  // 0 when the bounds were last set below the overlay, 1 above it.
  uint8_t recorded_phase() const { return recorded_phase_; }
  // Reads and clears the flag set when the recorded phase changed.
  bool take_needs_restack();
  const std::shared_ptr<bool>& visibility() const { return visible_; }

 private:
  std::shared_ptr<PlatformCompositionSurface> surface_;
  std::shared_ptr<bool> geometry_dirty_;
  std::shared_ptr<uint8_t> paint_phase_;
  std::shared_ptr<bool> visible_ = std::make_shared<bool>(true);
  SurfaceBounds bounds_;
  uint8_t recorded_phase_ = 0;
  uint8_t needs_restack_ = 0;
};

}  // namespace brix
