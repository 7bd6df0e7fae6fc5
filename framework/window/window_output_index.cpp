// The window's output positions, which retained content records around its prepaint and
// paint, and the copies of recorded ranges from the rendered frame into the next one.
#include <fmt/format.h>

#include "base/panic.h"
#include "framework/composition/window_composition.h"
#include "framework/elements/deferred.h"
#include "framework/fast/dispatch.h"
#include "framework/scene/bounds_ops.h"
#include "framework/scene/scene_replay.h"
#include "framework/text_system/window_text_system.h"
#include "framework/window/window.h"

namespace brix {

namespace {

// Recorded ranges are trusted: one that leaves the rendered frame's list is a broken contract.
void check_range(const char* list, uint64_t start, uint64_t end, size_t length) {
  if (start > end || end > length) {
    base::fatal(
        fmt::format("recorded range {}..{} of the {} lies outside the rendered frame's {}", start, end, list, length));
  }
}

template <class T>
void append_copies(std::vector<T>& target, const std::vector<T>& source, uint64_t start, uint64_t end,
                   const char* list) {
  check_range(list, start, end, source.size());
  target.insert(target.end(), source.begin() + static_cast<ptrdiff_t>(start),
                source.begin() + static_cast<ptrdiff_t>(end));
}

// Owned entries move: the rendered frame keeps empty ones until it is cleared.
template <class T>
void append_moved(std::vector<T>& target, std::vector<T>& source, uint64_t start, uint64_t end, const char* list) {
  check_range(list, start, end, source.size());
  for (uint64_t i = start; i < end; ++i) target.push_back(std::move(source[i]));
}

// A tooltip request moves on with the view that made it; a second carry of the same range in
// one frame finds it absent.
void move_tooltip_requests(std::vector<TooltipRequest>& target, std::vector<TooltipRequest>& source, uint64_t start,
                           uint64_t end) {
  append_moved(target, source, start, end, "tooltip requests");
  for (uint64_t i = start; i < end; ++i) source[i].view.reset();
}

template <class Index>
bool lists_grew_alike(const Index& start, const Index& end, const Index& before, const Index& after) {
  return end.line_layouts.lines - start.line_layouts.lines == after.line_layouts.lines - before.line_layouts.lines &&
         end.line_layouts.wrapped_lines - start.line_layouts.wrapped_lines ==
             after.line_layouts.wrapped_lines - before.line_layouts.wrapped_lines &&
         before.line_layouts.font_generation == after.line_layouts.font_generation &&
         end.accessed_element_states - start.accessed_element_states ==
             after.accessed_element_states - before.accessed_element_states;
}

// A reused view's deferred draws are copied without their elements, each under the copy of
// its parent dispatch node (`parent` maps a rendered node to it), for the root pass to
// replay from their ranges.
template <class MapParent>
void carry_deferred_draws(std::vector<DeferredDraw>& target, const std::vector<DeferredDraw>& source, uint64_t start,
                          uint64_t end, MapParent parent) {
  check_range("deferred draws", start, end, source.size());
  for (uint64_t i = start; i < end; ++i)
    target.push_back(carried_deferred_draw(source[i], parent(source[i].dispatch_node)));
}

LineLayoutIndex moved_lines(const LineLayoutIndex& value, const LineLayoutIndex& from, const LineLayoutIndex& to) {
  return {to.font_generation, to.lines + (value.lines - from.lines),
          to.wrapped_lines + (value.wrapped_lines - from.wrapped_lines)};
}

}  // namespace

PrepaintIndex moved_index(const PrepaintIndex& value, const PrepaintIndex& from, const PrepaintIndex& to) {
  return {to.hitboxes + (value.hitboxes - from.hitboxes),
          to.tooltip_requests + (value.tooltip_requests - from.tooltip_requests),
          to.deferred_draws + (value.deferred_draws - from.deferred_draws),
          to.dispatch_nodes + (value.dispatch_nodes - from.dispatch_nodes),
          to.accessed_element_states + (value.accessed_element_states - from.accessed_element_states),
          moved_lines(value.line_layouts, from.line_layouts, to.line_layouts),
          to.a11y_nodes + (value.a11y_nodes - from.a11y_nodes)};
}

PaintIndex moved_index(const PaintIndex& value, const PaintIndex& from, const PaintIndex& to) {
  return {to.window_controls + (value.window_controls - from.window_controls),
          to.a11y_actions + (value.a11y_actions - from.a11y_actions),
          to.scene_ops + (value.scene_ops - from.scene_ops),
          to.mouse_listeners + (value.mouse_listeners - from.mouse_listeners),
          to.input_handlers + (value.input_handlers - from.input_handlers),
          to.cursor_styles + (value.cursor_styles - from.cursor_styles),
          to.accessed_element_states + (value.accessed_element_states - from.accessed_element_states),
          to.tab_stops + (value.tab_stops - from.tab_stops),
          moved_lines(value.line_layouts, from.line_layouts, to.line_layouts)};
}

bool copied_whole(const PrepaintRange& recorded, const PrepaintIndex& before, const PrepaintIndex& after) {
  const PrepaintIndex& s = recorded.start;
  const PrepaintIndex& e = recorded.end;
  return e.hitboxes - s.hitboxes == after.hitboxes - before.hitboxes &&
         e.tooltip_requests - s.tooltip_requests == after.tooltip_requests - before.tooltip_requests &&
         e.deferred_draws - s.deferred_draws == after.deferred_draws - before.deferred_draws &&
         e.dispatch_nodes - s.dispatch_nodes == after.dispatch_nodes - before.dispatch_nodes &&
         e.a11y_nodes - s.a11y_nodes == after.a11y_nodes - before.a11y_nodes && lists_grew_alike(s, e, before, after);
}

bool copied_whole(const PaintRange& recorded, const PaintIndex& before, const PaintIndex& after) {
  const PaintIndex& s = recorded.start;
  const PaintIndex& e = recorded.end;
  return e.window_controls - s.window_controls == after.window_controls - before.window_controls &&
         e.a11y_actions - s.a11y_actions == after.a11y_actions - before.a11y_actions &&
         e.scene_ops - s.scene_ops == after.scene_ops - before.scene_ops &&
         e.mouse_listeners - s.mouse_listeners == after.mouse_listeners - before.mouse_listeners &&
         e.input_handlers - s.input_handlers == after.input_handlers - before.input_handlers &&
         e.cursor_styles - s.cursor_styles == after.cursor_styles - before.cursor_styles &&
         e.tab_stops - s.tab_stops == after.tab_stops - before.tab_stops && lists_grew_alike(s, e, before, after);
}

PrepaintIndex Window::prepaint_index() {
  return PrepaintIndex{
      .hitboxes = next_frame_.hitboxes.size(),
      .tooltip_requests = next_frame_.tooltip_requests.size(),
      .deferred_draws = next_frame_.deferred_draws.size(),
      .dispatch_nodes = next_frame_.dispatch_tree.size(),
      .accessed_element_states = next_frame_.element_states.accessed.size(),
      .line_layouts = text_system_->line_layout_cache().layout_index(),
      .a11y_nodes = a11y_->active_this_frame() ? a11y_->recording_length() : 0,
  };
}

PaintIndex Window::paint_index() {
  return PaintIndex{
      .window_controls = next_frame_.window_controls.size(),
      .a11y_actions = a11y_->active_this_frame() ? a11y_->action_log_length() : 0,
      .scene_ops = next_frame_.scene.ops.size(),
      .mouse_listeners = next_frame_.mouse_listeners.size(),
      .input_handlers = next_frame_.input_handlers.size(),
      .cursor_styles = next_frame_.cursor_styles.size(),
      .accessed_element_states = next_frame_.element_states.accessed.size(),
      .tab_stops = next_frame_.tab_stops.record_count(),
      .line_layouts = text_system_->line_layout_cache().layout_index(),
  };
}

void Window::reuse_accessibility_nodes(uint64_t start, uint64_t end) {
  if (start == end || !a11y_->reuse_allowed()) return;
  a11y_->replay_previous(start, end, focus_);
}

void Window::reuse_prepaint(const PrepaintRange& range) {
  reuse_accessibility_nodes(range.start.a11y_nodes, range.end.a11y_nodes);
  append_copies(next_frame_.hitboxes, rendered_frame_.hitboxes, range.start.hitboxes, range.end.hitboxes, "hitboxes");
  copy_prepaint_records(range, true, true);
}

void Window::replay_layer_prepaint(const PrepaintRange& range, const LayerPrepaintReplay& replay) {
  next_frame_.hitboxes.reserve(next_frame_.hitboxes.size() + replay.hitboxes.size());
  for (const Hitbox& recorded : replay.hitboxes) {
    Hitbox hitbox = recorded;
    hitbox.bounds.origin = {hitbox.bounds.origin.x + replay.delta.x, hitbox.bounds.origin.y + replay.delta.y};
    SceneBounds& mask = hitbox.content_mask.bounds;
    mask.origin = {mask.origin.x + replay.delta.x.value, mask.origin.y + replay.delta.y.value};
    mask = clip_to(mask, scene_bounds(replay.viewport));
    next_frame_.hitboxes.push_back(hitbox);
  }
  copy_prepaint_records(range, replay.unchanged, replay.copy_element_states);
}

void Window::copy_prepaint_records(const PrepaintRange& range, bool tooltips, bool element_states) {
  const PrepaintIndex& s = range.start;
  const PrepaintIndex& e = range.end;
  if (tooltips) {
    move_tooltip_requests(next_frame_.tooltip_requests, rendered_frame_.tooltip_requests, s.tooltip_requests,
                          e.tooltip_requests);
  }
  check_range("dispatch nodes", s.dispatch_nodes, e.dispatch_nodes, rendered_frame_.dispatch_tree.size());
  const uint64_t copied_at = next_frame_.dispatch_tree.size();
  if (fast_dispatch::copy_dispatch_nodes(next_frame_.dispatch_tree, rendered_frame_.dispatch_tree, s.dispatch_nodes,
                                         e.dispatch_nodes, nullptr, focus_)) {
    next_frame_.focus = focus_;
  }
  carry_deferred_draws(next_frame_.deferred_draws, rendered_frame_.deferred_draws, s.deferred_draws, e.deferred_draws,
                       [&](uint64_t parent) { return parent - s.dispatch_nodes + copied_at; });
  if (element_states) {
    append_copies(next_frame_.element_states.accessed, rendered_frame_.element_states.accessed,
                  s.accessed_element_states, e.accessed_element_states, "accessed element states");
  }
  text_system_->line_layout_cache().reuse_layouts(s.line_layouts, e.line_layouts);
}

std::vector<uint64_t> Window::reuse_prepaint_gap(const PrepaintRange& gap, fast_dispatch::SpliceRecord& splice,
                                                 std::vector<fast_dispatch::CopiedDispatchRange>& copies,
                                                 FunctionRef<bool(const ElementStateKey&)> rebuilt) {
  const PrepaintIndex& s = gap.start;
  const PrepaintIndex& e = gap.end;
  reuse_accessibility_nodes(s.a11y_nodes, e.a11y_nodes);
  append_copies(next_frame_.hitboxes, rendered_frame_.hitboxes, s.hitboxes, e.hitboxes, "hitboxes");
  move_tooltip_requests(next_frame_.tooltip_requests, rendered_frame_.tooltip_requests, s.tooltip_requests,
                        e.tooltip_requests);
  const std::vector<ElementStateKey>& keys = rendered_frame_.element_states.accessed;
  check_range("accessed element states", s.accessed_element_states, e.accessed_element_states, keys.size());
  std::vector<uint64_t> skipped;
  std::vector<ElementStateKey>& accessed = next_frame_.element_states.accessed;
  for (uint64_t i = s.accessed_element_states; i < e.accessed_element_states; ++i) {
    if (rebuilt(keys[i])) {
      skipped.push_back(i);
    } else {
      accessed.push_back(keys[i]);
    }
  }
  text_system_->line_layout_cache().reuse_layouts(s.line_layouts, e.line_layouts);
  check_range("dispatch nodes", s.dispatch_nodes, e.dispatch_nodes, rendered_frame_.dispatch_tree.size());
  if (fast_dispatch::copy_spliced_dispatch_nodes_recorded(next_frame_.dispatch_tree, rendered_frame_.dispatch_tree,
                                                          s.dispatch_nodes, e.dispatch_nodes, splice, focus_, copies)) {
    next_frame_.focus = focus_;
  }
  carry_deferred_draws(next_frame_.deferred_draws, rendered_frame_.deferred_draws, s.deferred_draws, e.deferred_draws,
                       [&](uint64_t parent) {
                         std::optional<size_t> copied = fast_dispatch::map_dispatch_index(copies, parent);
                         if (!copied) base::fatal("a copied deferred draw hangs off a copied node");
                         return uint64_t{*copied};
                       });
  return skipped;
}

void Window::reuse_paint(const PaintRange& range) {
  check_range("scene operations", range.start.scene_ops, range.end.scene_ops, rendered_frame_.scene.ops.size());
  // The surfaces the copied operations were painted onto come with them.
  WindowComposition::replay_range_starts(rendered_frame_.surface_starts, next_frame_.surface_starts,
                                         range.start.scene_ops, range.end.scene_ops, next_frame_.scene.ops.size());
  reuse_range(next_frame_.scene, range.start.scene_ops, range.end.scene_ops, rendered_frame_.scene);
  copy_paint_records(range, true);
}

void Window::replay_layer_paint(const PaintRange& range, bool copy_element_states) {
  copy_paint_records(range, copy_element_states);
}

void Window::copy_paint_records(const PaintRange& range, bool element_states) {
  const PaintIndex& s = range.start;
  const PaintIndex& e = range.end;
  append_copies(next_frame_.window_controls, rendered_frame_.window_controls, s.window_controls, e.window_controls,
                "window controls");
  if (a11y_->reuse_allowed()) a11y_->carry_over_action_handlers(s.a11y_actions, e.a11y_actions);
  append_moved(next_frame_.mouse_listeners, rendered_frame_.mouse_listeners, s.mouse_listeners, e.mouse_listeners,
               "mouse listeners");
  append_moved(next_frame_.input_handlers, rendered_frame_.input_handlers, s.input_handlers, e.input_handlers,
               "input handlers");
  append_copies(next_frame_.cursor_styles, rendered_frame_.cursor_styles, s.cursor_styles, e.cursor_styles,
                "cursor styles");
  if (element_states) {
    append_copies(next_frame_.element_states.accessed, rendered_frame_.element_states.accessed,
                  s.accessed_element_states, e.accessed_element_states, "accessed element states");
  }
  check_range("tab stops", s.tab_stops, e.tab_stops, rendered_frame_.tab_stops.record_count());
  next_frame_.tab_stops.append_records(rendered_frame_.tab_stops, s.tab_stops, e.tab_stops);
  text_system_->line_layout_cache().reuse_layouts(s.line_layouts, e.line_layouts);
}

}  // namespace brix
