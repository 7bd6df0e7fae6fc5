#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/composition/composition_surface.h"
#include "framework/elements/deferred.h"
#include "framework/elements/element_window.h"
#include "framework/elements/mouse_event.h"
#include "framework/fast/retained_tree.h"
#include "framework/focus/focus_id.h"
#include "framework/focus/tab_stop.h"
#include "framework/key_dispatch/dispatch_tree.h"
#include "framework/platform/cursor_style.h"
#include "framework/platform/platform_window.h"
#include "framework/scene/scene.h"
#include "framework/window/element_state.h"
#include "framework/window/hitbox.h"
#include "framework/window/sprite_animation.h"

namespace brix {

// A text-input handler the focused element registered while the frame painted; empty while
// the platform window holds it.
struct InputHandlerRecord {
  FocusId element;
  std::unique_ptr<PlatformInputHandler> handler;
};

// A cursor an element asks for: wherever the pointer is, or while its hitbox is hovered.
struct CursorStyleRequest {
  std::optional<HitboxId> hitbox;
  CursorStyle style;
};

// What one draw of a window produces and the next one reads back. A window keeps two: the
// rendered frame, which input reads, and the next frame, which a draw builds; the draw
// swaps them when it ends.
struct Frame {
  FrameElementStates element_states;
  DispatchTree dispatch_tree;
  TabStopMap tab_stops;
  Scene scene;
  std::vector<SurfaceRangeStart> surface_starts;
  std::vector<Hitbox> hitboxes;
  // The surface the frame paints its root into, and the one painted into now; a hitbox
  // registered on another surface than the root's belongs to the overlay.
  std::optional<CompositionSurfaceId> root_surface;
  std::optional<CompositionSurfaceId> current_surface;
  std::vector<HitboxId> overlay_hitboxes;
  std::vector<SpriteAnimation> sprite_animations;
  // The hitboxes that stand for window-control areas.
  std::vector<std::pair<WindowControlArea, HitboxId>> window_controls;
  // The tooltips its elements offered while they prepainted.
  std::vector<TooltipRequest> tooltip_requests;
  // The draws its elements deferred, in recording order; once drawn they keep only their
  // records, which the next frame copies for the views it reuses.
  std::vector<DeferredDraw> deferred_draws;
  // The pointer listeners its elements registered while they painted.
  std::vector<MouseListener> mouse_listeners;
  std::vector<InputHandlerRecord> input_handlers;
  std::vector<CursorStyleRequest> cursor_styles;
  // The window's focus, once the frame painted the element that holds it.
  std::optional<FocusId> focus;
  bool window_active = false;
  // The retained views the frame drew, and whether it replayed one from the frame before.
  RetainedTree retained_tree;
  bool reused = false;

  // Readies a frame to be built again; storage is kept.
  void clear();
};

}  // namespace brix
