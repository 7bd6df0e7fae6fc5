// Hit regions of the composition's surfaces and the routing of pointer input to native
// surfaces: capture, hover exit and pressed-button tracking.
#include <algorithm>

#include "framework/composition/composition_state.h"
#include "framework/composition/window_composition.h"

namespace brix {

namespace {

using Kind = PointerInput::Kind;

// Left and top edges inside, right and bottom edges outside.
bool contains(const SceneBounds& b, Point<float> p) {
  // Half-open ranges give a shared edge to one surface only: with neighbours covering x 0 to 50
  // and 50 to 100, x = 50 hits the second. Bounds of zero width or height contain no point.
  return p.x >= b.origin.x && p.x < b.origin.x + b.size.width && p.y >= b.origin.y && p.y < b.origin.y + b.size.height;
}

// The scale must not be zero. At scale 2, a device x of 10 and width of 30 become 5 and 15.
SceneBounds logical(SurfaceBounds b, float scale) {
  return {{float(b.x) / scale, float(b.y) / scale}, {float(b.width) / scale, float(b.height) / scale}};
}

bool is_routed(Kind kind) {
  switch (kind) {
    case Kind::MouseDown:
    case Kind::MouseUp:
    case Kind::MouseMove:
    case Kind::MouseExited:
    case Kind::ScrollWheel:
      return true;
    case Kind::Other:
      return false;
  }
  return false;
}

// Searches from the top of the stack down and returns the native surface under the pointer, or
// nothing if framework content covers the point first or no surface is there.
std::optional<CompositionSurfaceId> surface_at(const WindowComposition::State& state, const PointerState& pointer,
                                               const CompositionHitData& rendered, bool for_scroll) {
  // Scrolling ignores the capture and goes by position. A captured surface that is hidden does not
  // count here, so the search continues by position.
  if (!for_scroll && state.captured && state.is_surface_shown(*state.captured)) return state.captured;
  for (auto id = state.applied_order.rbegin(); id != state.applied_order.rend(); ++id) {
    if (!state.is_surface_shown(*id)) continue;
    if (auto handle = state.handles.find(*id); handle != state.handles.end()) {
      auto visible = state.visible_surface_bounds(*id, logical(handle->second->bounds(), pointer.scale_factor),
                                                  pointer.scale_factor);
      if (visible && contains(*visible, pointer.position)) return *id;
      // A native surface covers only its visible bounds, so a miss lets the search go on below it.
      continue;
    }
    // Framework content of a higher surface covers what lies below it.
    auto hitboxes = rendered.surface_hitboxes.find(*id);
    if (hitboxes == rendered.surface_hitboxes.end()) continue;
    for (auto h = hitboxes->second.rbegin(); h != hitboxes->second.rend(); ++h) {
      if ((!for_scroll || h->behavior == 1) && contains(h->visible, pointer.position)) return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

void WindowComposition::assign_hitboxes(CompositionPresenter& presenter, float scale_factor,
                                        std::span<const FrameHitbox> hitboxes, const CompositionHitData& rendered,
                                        CompositionHitData& next) {
  update_composition_geometry(presenter);
  auto state = state_->borrow();
  // With nothing to route to, the hitbox lists are emptied, while hitbox_surfaces and
  // surface_regions keep what the caller passed in.
  if (!state->enabled || state->handles.empty()) {
    next.surface_hitboxes.clear();
    return;
  }
  // Only the lists of removed surfaces go. Those of live surfaces stay and are appended to below,
  // so hitboxes already in next remain.
  std::erase_if(next.surface_hitboxes, [&](const auto& entry) { return state->get(entry.first) == nullptr; });
  for (CompositionSurfaceId id : state->applied_order) {
    auto handle = state->handles.find(id);
    if (handle == state->handles.end()) {
      // Each surface in the applied order gets a region: 0 with empty bounds when it has no
      // handle, otherwise 1, with empty bounds if nothing of it is visible.
      next.surface_regions.push_back({id, 0, {}});
      continue;
    }
    auto visible = state->visible_surface_bounds(id, logical(handle->second->bounds(), scale_factor), scale_factor);
    next.surface_regions.push_back({id, 1, visible.value_or(SceneBounds{})});
  }
  for (const FrameHitbox& hitbox : hitboxes) {
    // An assignment made for this frame wins over the one from the rendered frame, and a hitbox
    // found in neither belongs to the base surface.
    CompositionSurfaceId surface = state->base;
    if (auto found = next.hitbox_surfaces.find(hitbox.id); found != next.hitbox_surfaces.end()) {
      surface = found->second;
    } else if (auto earlier = rendered.hitbox_surfaces.find(hitbox.id); earlier != rendered.hitbox_surfaces.end()) {
      surface = earlier->second;
    }
    const CompositionSurface* s = state->get(surface);
    // A hitbox whose surface is gone or is not a framework surface is dropped; it does not fall
    // back to the base.
    if (!s || s->kind != CompositionSurfaceKind::Framework) continue;
    // Carried into next so that the assignment survives to the following frame. The base needs no
    // entry because it is the default.
    if (surface != state->base) next.hitbox_surfaces[hitbox.id] = surface;
    auto visible = state->visible_surface_bounds(surface, clip_to(hitbox.bounds, hitbox.content_mask), scale_factor);
    if (visible) next.surface_hitboxes[surface].push_back({hitbox.id, *visible, hitbox.content_mask, hitbox.behavior});
  }
}

// Writes an entry only when both surfaces are set and differ. Otherwise assign_hitboxes falls back
// to the rendered frame's entry or the base.
void WindowComposition::assign_hitbox_to_current(uint64_t hitbox_id, CompositionHitData& next) const {
  if (hitbox_surface_ && current_surface_ && *hitbox_surface_ != *current_surface_) {
    next.hitbox_surfaces[hitbox_id] = *current_surface_;
  }
}

std::optional<SceneBounds> WindowComposition::visible_surface_bounds(CompositionSurfaceId surface, SceneBounds bounds,
                                                                     float scale_factor) const {
  return state_->borrow()->visible_surface_bounds(surface, bounds, scale_factor);
}

bool WindowComposition::is_surface_shown(CompositionSurfaceId surface) const {
  return state_->borrow()->is_surface_shown(surface);
}

std::optional<CompositionSurfaceId> WindowComposition::native_surface_at_pointer(const PointerState& pointer,
                                                                                 const CompositionHitData& rendered,
                                                                                 bool for_scroll) const {
  auto state = state_->borrow();
  if (!state->enabled) return std::nullopt;
  return surface_at(*state, pointer, rendered, for_scroll);
}

// Picks the receiver that forward_input is then given. An exit has no target here, since
// forward_input sends it to the hovered surface by itself.
std::optional<CompositionSurfaceId> WindowComposition::input_target(const PointerInput& event,
                                                                    const PointerState& pointer,
                                                                    const CompositionHitData& rendered) const {
  auto state = state_->borrow();
  if (!state->enabled || event.kind == Kind::MouseExited || !is_routed(event.kind)) return std::nullopt;
  // A capture decides without a hit test. If the captured surface is hidden the event gets no
  // target, so it cannot slip through to a surface below.
  if (event.kind != Kind::ScrollWheel && state->captured) {
    return state->is_surface_shown(*state->captured) ? state->captured : std::nullopt;
  }
  // A release reaches a native surface only through the capture handled above, and a framework
  // capture keeps presses, moves and scrolling away from native surfaces.
  if (pointer.captured_hitbox || event.kind == Kind::MouseUp) return std::nullopt;
  // A move with a button held but no native capture belongs to a drag that began elsewhere, so it
  // must not enter a native surface midway.
  if (event.kind == Kind::MouseMove && event.pressed_button) return std::nullopt;
  return surface_at(*state, pointer, rendered, event.kind == Kind::ScrollWheel);
}

bool WindowComposition::should_bubble_mouse(const PointerInput& event, const PointerState& pointer,
                                            const CompositionHitData& rendered, bool propagation_stopped,
                                            bool drag_active) const {
  if (propagation_stopped) return false;
  auto state = state_->borrow();
  if (!state->enabled || drag_active) return true;
  const bool native_capture = state->captured && state->is_surface_shown(*state->captured);
  if (pointer.captured_hitbox) return !native_capture;
  if (event.kind == Kind::MouseMove && event.pressed_button) return !state->captured;
  return !surface_at(*state, pointer, rendered, false);
}

// Works in two steps: hover, capture and buttons are updated while the state is borrowed, then the
// handlers run with the borrow released.
void WindowComposition::forward_input(const PointerInput& event, std::optional<CompositionSurfaceId> target,
                                      bool& propagate, PointerState& pointer) {
  // Shared ownership keeps a handler alive through its call even if it is unregistered meanwhile.
  std::shared_ptr<NativeInputHandler> exited;
  std::shared_ptr<NativeInputHandler> receiver;
  {
    auto state = state_->borrow_mut();
    if (!state->enabled || !is_routed(event.kind)) return;
    // The target was chosen under an earlier borrow and may have been hidden since.
    if (target && !state->is_surface_shown(*target)) target.reset();
    auto handler_of = [&](CompositionSurfaceId id) {
      auto found = state->input_handlers.find(id);
      return found != state->input_handlers.end() ? found->second : nullptr;
    };

    const std::optional<CompositionSurfaceId> hovered_before = state->hovered;
    // Hover follows the target even when the event will not be forwarded, and a move without a
    // target clears it.
    if (event.kind == Kind::MouseMove) state->hovered = target;
    if (event.kind == Kind::MouseExited) state->hovered.reset();
    if (hovered_before && hovered_before != state->hovered) exited = handler_of(*hovered_before);

    const bool free_to_forward = target && propagate && !pointer.default_prevented;
    bool forward = free_to_forward;
    if (event.kind == Kind::MouseDown && forward) {
      state->captured = target;
      auto& pressed = state->pressed_buttons;
      if (std::find(pressed.begin(), pressed.end(), event.button) == pressed.end()) pressed.push_back(event.button);
    } else if (event.kind == Kind::MouseUp) {
      // The surface holding the capture gets the release even if propagation was stopped or the
      // default prevented; otherwise it would see a press without its end.
      forward = (target && state->captured == target) || free_to_forward;
      auto& pressed = state->pressed_buttons;
      // A single listed button is cleared by any release, whichever button it names. With 0 and 1
      // listed, releasing 1 leaves 0, and the next release of any button empties the list and ends
      // the capture.
      if (pressed.size() == 1) {
        pressed.clear();
      } else {
        std::erase(pressed, event.button);
      }
      if (pressed.empty()) state->captured.reset();
    }
    if (forward) receiver = handler_of(*target);
  }
  // The composition is free again: a handler may use it.
  if (exited) {
    // The exit goes out before the event itself, so the old surface is left before the new one is
    // entered. Its answer is ignored.
    PointerInput exit{Kind::MouseExited, event.position, 0, event.pressed_button, event.modifiers};
    (*exited)(exit);
  }
  if (receiver) {
    DispatchEventResult answer = (*receiver)(event);
    // An answer can stop propagation or prevent the default, but cannot undo either once set.
    if (!answer.propagate) propagate = false;
    if (answer.default_prevented) pointer.default_prevented = true;
  }
}

}  // namespace brix
