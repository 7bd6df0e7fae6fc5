/*
 * Keeps surfaces in versioned slots, while the roots, stacking order, handles, input handlers,
 * capture and hover all refer to them by id. An id can therefore outlive its surface, so code that
 * follows one goes through get and checks for null. Pointer routing reads applied_order and the
 * maps, and changes only hovered, captured and pressed_buttons.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.h"
#include "framework/composition/window_composition.h"

// The state behind a WindowComposition and the tree walks over it.
namespace brix {

struct WindowComposition::State {
  struct Slot {
    uint32_t version = 0;
    std::optional<CompositionSurface> surface;
  };
  // Slot 0 is a sentinel, so no live id has index 0.
  std::vector<Slot> slots = std::vector<Slot>(1);
  std::vector<uint32_t> free_slots;
  size_t count = 0;

  std::vector<CompositionSurfaceId> roots;
  // Bottom first: hit testing walks it from the back and stops at the first surface that takes or
  // covers the point.
  std::vector<CompositionSurfaceId> applied_order;
  // Holds a button at most once. The release that empties this list also ends the capture.
  std::vector<uint8_t> pressed_buttons;
  SurfaceMap<std::shared_ptr<CompositionSurfaceHandle>> handles;
  CompositionSurfaceId base;
  CompositionSurfaceId overlay;
  SurfaceMap<std::shared_ptr<bool>> visibility;
  SurfaceMap<std::shared_ptr<NativeInputHandler>> input_handlers;
  std::optional<CompositionSurfaceId> captured;
  std::optional<CompositionSurfaceId> hovered;
  bool enabled = false;

  const CompositionSurface* get(CompositionSurfaceId id) const;
  CompositionSurface* get(CompositionSurfaceId id);
  CompositionSurfaceId insert(CompositionSurface surface);
  bool remove(CompositionSurfaceId id);

  // Depth first, pre-order; a dead child is listed but not descended into.
  std::vector<CompositionSurfaceId> in_order() const;
  void collect_surface_subtree(CompositionSurfaceId id, std::vector<CompositionSurfaceId>& out) const;
  base::Result<void> restack(CompositionSurfaceId surface, CompositionSurfaceId sibling, bool above);
  base::Result<std::vector<SurfaceSceneRanges>> apply_scene_ranges(const std::vector<SurfaceRangeStart>& ranges,
                                                                   uint64_t operation_count) const;

  std::optional<SceneBounds> visible_surface_bounds(CompositionSurfaceId surface, SceneBounds bounds,
                                                    float scale_factor) const;
  bool is_surface_shown(CompositionSurfaceId surface) const;
};

base::Error surface_missing();

}  // namespace brix
