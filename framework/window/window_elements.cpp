// The window as the element phases see it: the root pass of a draw, and the services the
// phases and the frame's mouse listeners call back.
#include <algorithm>
#include <cmath>
#include <utility>

#include "base/panic.h"
#include "framework/app/app.h"
#include "framework/composition/window_composition.h"
#include "framework/elements/active_drag.h"
#include "framework/elements/deferred.h"
#include "framework/elements/list/list_layer_calls.h"
#include "framework/fast/hover_reads.h"
#include "framework/fast/layers/layer_invalidation.h"
#include "framework/fast/layers/layer_paint.h"
#include "framework/fast/layers/list_declined_frame.h"
#include "framework/fast/layers/list_item_hooks.h"
#include "framework/fast/layers/list_layer_paint.h"
#include "framework/fast/layers/list_layer_prepaint.h"
#include "framework/fast/layers/window_layers.h"
#include "framework/fast/node_recording.h"
#include "framework/layout/layout_engine.h"
#include "framework/scene/bounds_ops.h"
#include "framework/window/hit_testing.h"
#include "framework/window/view.h"
#include "framework/window/window.h"

namespace brix {

void Window::draw_roots(App& app) {
  // A window draws nothing until its root view is built.
  if (!root_view_) return;
  bool a11y_active = a11y_->start_draw();
  invalidator_->set_draw_phase(DrawPhase::Prepaint);
  AnyElement root(ViewElement(*root_view_, *this));
  root.request_layout(*this, app);
  Size<Pixels> viewport = paint_.viewport_size;
  LayoutSpace space{AvailableSpace::definite(viewport.width.value), AvailableSpace::definite(viewport.height.value)};
  // The tree prepaints onto the base surface; what is drawn above it, onto the overlay.
  composition_->begin_base_paint();
  enter_composition_surface();
  // A focus asked for during prepaint is not taken up here.
  std::optional<FocusHandle> unused = root.prepaint_as_root({}, space, *this, app);
  composition_->begin_overlay_paint();
  enter_composition_surface();
  prepaint_deferred_draws(next_frame_.deferred_draws, *this, app);
  std::optional<AnyElement> overlay = prepaint_overlay(app);
  if (!element_id_stack_.empty()) base::fatal("the element id path is not empty after the root prepaint");
  // Hitboxes get new ids every frame: paint sees the hover of this frame's hitboxes. A
  // pointer that left the window hovers nothing.
  if (pointer_left_) {
    hit_test_ = HitTest{};
  } else {
    hit_test(next_frame_.hitboxes, mouse_position_, hit_test_);
  }
  invalidator_->set_draw_phase(DrawPhase::Paint);
  composition_->mark_base_range(next_frame_.surface_starts, next_frame_.scene.ops.size());
  root.paint(*this, app);
  composition_->mark_overlay_range(next_frame_.surface_starts, next_frame_.scene.ops.size());
  paint_deferred_draws(next_frame_.deferred_draws, *this, app);
  if (overlay) overlay->paint(*this, app);
  // The elements live in the element arena, which the caller clears after the present; the
  // records stay for the next draw to copy.
  for (DeferredDraw& draw : next_frame_.deferred_draws) draw.element.reset();
  if (!element_id_stack_.empty()) base::fatal("the element id path is not empty after the root paint");
  if (a11y_active) send_a11y_update();
  set_window_controls(next_frame_.window_controls);
  path_hashes_.start_frame();
  ++frames_drawn_;
}

void Window::enter_composition_surface() {
  next_frame_.root_surface = composition_->hitbox_surface();
  next_frame_.current_surface = composition_->current_surface();
}

void Window::dispatch_mouse_listeners(const MouseEvent& event, App& app) {
  if (pointer_left_) {
    hit_test_ = HitTest{};
  } else {
    hit_test(rendered_frame_.hitboxes, mouse_position_, hit_test_);
  }
  // Taken out for the passes: a listener may register listeners or draw.
  std::vector<MouseListener> listeners = std::move(rendered_frame_.mouse_listeners);
  brix::dispatch_mouse_event(listeners, event, *this, app);
  rendered_frame_.mouse_listeners = std::move(listeners);
  bool released = std::holds_alternative<MouseUpEvent>(event);
  // A dragged view follows the pointer, and leaves with the release.
  if (has_active_drag() && (released || std::holds_alternative<MouseMoveEvent>(event))) {
    if (released) app.active_drag().reset();
    refresh();
  }
  if (released) pointer_capture_.reset();
  apply_cursor_style(app);
}

void Window::set_cursor_style(CursorStyle style, std::optional<uint64_t> hitbox) {
  next_frame_.cursor_styles.push_back({hitbox ? std::optional(HitboxId{*hitbox}) : std::nullopt, style});
}

void Window::apply_cursor_style(App& app) {
  if (!hovered_) return;
  if (const ActiveDrag* drag = app.active_drag() ? active_drag(app) : nullptr; drag && drag->cursor_style) {
    app.platform().set_cursor_style(*drag->cursor_style);
    return;
  }
  std::optional<CursorStyle> hovered_request;
  const std::vector<CursorStyleRequest>& requests = rendered_frame_.cursor_styles;
  for (auto request = requests.rbegin(); request != requests.rend(); ++request) {
    if (!request->hitbox) {
      app.platform().set_cursor_style(request->style);
      return;
    }
    if (!hovered_request && is_hitbox_hovered(request->hitbox->value)) hovered_request = request->style;
  }
  app.platform().set_cursor_style(hovered_request.value_or(CursorStyle{}));
}

bool Window::is_within_focused(FocusId id) const {
  if (focus_.is_none()) return false;
  return id == focus_ || focus_id_contains(id, focus_);
}

bool Window::has_active_drag() const { return app_->active_drag().has_value(); }

bool Window::is_hitbox_hovered(uint64_t hitbox) const {
  bool hovered = hover_answer(*this, hitbox);
  // Retained output built on the answer is reused only while the answer stays.
  if (!retained_.open_node_ids.empty()) retained_.pending_hover_reads.push_back({hitbox, hovered});
  return hovered;
}

Point<Pixels> Window::mouse_position() const {
  log_state_read(pointer_position_key());
  return mouse_position_;
}

void Window::log_state_read(TypeId key) const {
  if (app_ != nullptr) app_->log_key_read(key);
}

void Window::stamp_state_change(TypeId key) const {
  if (app_ != nullptr) app_->stamp_global_change(key);
}

const Modifiers& Window::modifiers() const {
  log_state_read(pointer_buttons_key());
  return held_modifiers_;
}

std::optional<Point<Pixels>> Window::accessibility_action_point(
    const std::optional<Bounds<Pixels>>& node_bounds) const {
  if (!node_bounds) return std::nullopt;
  return action_point(rendered_frame_.hitboxes, *node_bounds, paint_.viewport_size);
}

bool Window::hit_test_contains(uint64_t hitbox) const {
  return pointer_capture_ == HitboxId{hitbox} || hit_test_.contains(HitboxId{hitbox});
}

void Window::defer_draw(AnyElement element, Point<Pixels> offset, uint64_t priority,
                        std::optional<Bounds<Pixels>> content_mask) {
  std::optional<size_t> node = next_frame_.dispatch_tree.current_node();
  if (!node) base::fatal("a draw was deferred outside any element");
  next_frame_.deferred_draws.push_back({std::move(element),
                                        offset,
                                        priority,
                                        content_mask,
                                        *node,
                                        current_view(),
                                        element_id_stack_,
                                        text_style_stack_.snapshot(),
                                        paint_.rem_size(),
                                        {},
                                        {},
                                        {},
                                        retained_.open_nodes});
}

void Window::enter_deferred_draw(const DeferredDraw& draw) {
  element_id_stack_ = draw.element_id_path;
  text_style_stack_.restore(draw.text_style);
  view_stack_.push_back(draw.view);
  paint_.rem_size_stack.push_back(draw.rem_size);
  // Drawn after the tree, it still belongs to the views it was deferred in.
  if (!draw.open_nodes.empty()) {
    deferred_reads_ = node_recording::begin_deferred_draw_reads(*this, draw.open_nodes,
                                                                invalidator_->draw_phase() == DrawPhase::Paint, *app_);
  }
}

void Window::leave_deferred_draw() {
  if (deferred_reads_) node_recording::finish_deferred_draw_reads(*this, *std::exchange(deferred_reads_, {}), *app_);
  // A paint that emptied a stack itself leaves it empty.
  if (!paint_.rem_size_stack.empty()) paint_.rem_size_stack.pop_back();
  if (!view_stack_.empty()) view_stack_.pop_back();
  element_id_stack_.clear();
  while (text_style_stack_.depth() > 0) text_style_stack_.pop();
}

ScrollLayerOutcome Window::prepaint_scroll_layer(const ScrollLayerRequest& request, App& app) {
  return RetainedLayer::prepaint(*this, app, request);
}

void Window::finish_scroll_layer(App& app) { RetainedLayer::finish_prepaint(*this, app); }

void Window::touch_open_layer() {
  WindowLayers& layers = *retained_.layers;
  if (layers.current) layers.invalidation.touched.push_back(layers.current->element_id);
}

std::shared_ptr<Point<Pixels>> Window::open_layer_offset_cell() const {
  const WindowLayers& layers = *retained_.layers;
  return layers.current ? layers.current->offset_cell : nullptr;
}

void Window::note_scrollable_element(const GlobalElementId& element, const VersionCellRef& shared_state) {
  window_layers::note_element(*this, element, shared_state);
}

void Window::invalidate_shared_state(const VersionCellRef& shared_state) {
  if (retained().layers) retained().layers->invalidation.invalidate_noted_elements({std::nullopt, shared_state->id});
}

void Window::push_content_mask(const Bounds<Pixels>& mask) {
  paint_.content_mask_stack.push_back({clip_to(scene_bounds(mask), paint_.content_mask().bounds)});
}

void Window::paint_layer(const std::optional<GlobalElementId>& id, std::span<AnyElement> children, App& app) {
  brix::paint_layer(*this, app, id, children);
}

bool Window::begin_list_layer(ListStateData& list, const Bounds<Pixels>& bounds, App& app) {
  return list_layer_prepaint::begin(*this, app, list, bounds);
}

void Window::measure_list_item(uint64_t index, FunctionRef<void()> measure, App& app) {
  list_layer_prepaint::measure_item(*this, app, index, measure);
}

void Window::start_list_item(const ListStateData& list, uint64_t index, Point<Pixels>& origin, App& app) {
  list_layer_prepaint::start_item(*this, app, list, index, origin);
}

void Window::finish_list_layer(ListLayerPrepaint& list, App& app) {
  WindowLayers& layers = *retained_.layers;
  if (layers.has_current()) return list_layer_prepaint::finish(*this, app, list);
  if (layers.map.empty()) return;
  // A frame without the list's recording still notes what the list showed.
  if (RetainedLayer* layer = layers.map.get(list_item_hooks::layer_id(*this, list_identity(list.list)))) {
    record_declined_list_frame(*layer, list.list, list.bounds.size.height.value, layers.frame, 0);
  }
}

void Window::paint_list_items(ListLayerPaint& list, App& app) { list_layer_paint::paint(*this, app, list); }

float Window::line_height() const {
  const TextStyle& style = *text_style_stack_.text_style();
  const DefiniteLength& line = style.line_height;
  // Whole pixels, halves away from zero: scrolling by lines moves by whole pixels.
  switch (line.kind) {
    case LengthKind::Rems:
      return std::round(line.value * paint_.rem_size().value);
    case LengthKind::Fraction:
      return std::round(line.value * style.font_size.to_pixels(paint_.rem_size()).value);
    default:
      return std::round(line.value);
  }
}

void Window::note_scroll_change(const InvalidationNote& note) {
  brix::note_scroll_change(scroll_changes_, note, frames_drawn_);
  // A layer over the element hears of the scroll as a change of its own state: the view the
  // listener notifies renders, while the layer replays at the new offset.
  if (const auto* owner = std::get_if<GlobalElementId>(&note.scroll_source)) {
    StateChangeQueue::current().push(StateChange{*owner, 0});
  }
}

}  // namespace brix
