#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/app/app.h"
#include "framework/elements/deferred.h"
#include "framework/elements/element_window.h"
#include "framework/elements/path_hash.h"
#include "framework/focus/tab_stop.h"
#include "framework/layout/layout_engine.h"
#include "framework/scene/bounds_ops.h"
#include "framework/scene/scene.h"
#include "framework/scene/snapped_quad.h"
#include "framework/scheduler/async.h"
#include "framework/scheduler/task.h"
#include "framework/style/style.h"
#include "framework/window/global_element_id.h"
#include "framework/window/hit_testing.h"

namespace brix::testing {

// The element phases' window over a bare layout engine, with a dispatch tree of parent
// links and a focus map, for tests of elements outside a real window's draw.
class ElementTestWindow;
Async<void> run_after(Task<void> timer, base::UniqueFunction<void(ElementWindow&, App&)> f, ElementTestWindow& window,
                      App& app);

class ElementTestWindow : public ElementWindow {
 public:
  float scale = 1;
  Pixels rem = Pixels(16);
  std::unique_ptr<LayoutEngine> engine = std::make_unique<LayoutEngine>();
  std::vector<Point<Pixels>> offsets;
  std::vector<std::optional<uint64_t>> dispatch_parents;  // by node index
  std::vector<std::optional<uint64_t>> rendered_dispatch_parents;
  std::vector<uint64_t> node_stack;
  std::optional<FocusId> focus_found;
  std::shared_ptr<FocusMap> focus_map_ = std::make_shared<FocusMap>();
  PathHashStack hashes;
  ElementIdStack ids;
  GlobalIdInterner interner;
  Scene painted;
  float opacity = 1;
  SceneBounds content_mask{{0, 0}, {1000, 1000}};
  bool skip_masked_out_boxes = true;
  std::vector<TextStyleRefinement> text_styles;  // the stack as pushed now
  std::vector<size_t> text_style_depths;         // its depth whenever content ran

  float scale_factor() const override { return scale; }
  Pixels rem_size() const override { return rem; }
  PathHashStack& path_hashes() override { return hashes; }
  void push_element_id(ElementId id) override { ids.push(std::move(id)); }
  void pop_element_id() override { ids.pop(); }
  GlobalElementId intern_global_element_id() override { return interner.intern(ids); }
  std::unique_ptr<LayoutEngine>& layout_engine_slot() override { return engine; }
  LayoutId request_layout(const Style& style, std::span<const LayoutId> children) override {
    return engine->request_layout(std::nullopt, style, rem.value, scale, children);
  }
  Point<Pixels> element_offset() const override { return offsets.empty() ? Point<Pixels>{} : offsets.back(); }
  void push_element_offset(Point<Pixels> offset) override { offsets.push_back(offset); }
  void pop_element_offset() override { offsets.pop_back(); }
  uint64_t push_dispatch_node() override {
    dispatch_parents.push_back(node_stack.empty() ? std::nullopt : std::optional(node_stack.back()));
    node_stack.push_back(dispatch_parents.size() - 1);
    return node_stack.back();
  }
  void pop_dispatch_node() override { node_stack.pop_back(); }
  void reenter_dispatch_node(uint64_t node) override {
    node_stack.clear();
    for (std::optional<uint64_t> at = node; at; at = dispatch_parents[*at]) node_stack.insert(node_stack.begin(), *at);
  }
  std::optional<FocusId> frame_focus_id() const override { return focus_found; }
  std::optional<FocusHandle> focus_handle(FocusId id) const override { return FocusHandle::for_id(id, focus_map_); }
  Size<Pixels> viewport = {Pixels(1000), Pixels(1000)};
  Pixels margin = Pixels(0);
  Size<Pixels> viewport_size() const override { return viewport; }
  Pixels edge_margin() const override { return margin; }
  FocusId focused;
  std::vector<FocusId> within_focused;
  bool keyboard = false;
  bool hover_hidden = false;
  bool dragging = false;
  std::vector<uint64_t> hovered_hitboxes;
  FrameElementStates next_states;
  FrameElementStates rendered_states;
  const std::shared_ptr<FocusMap>& focus_map() const override { return focus_map_; }
  FocusId focused_id() const override { return focused; }
  bool is_within_focused(FocusId id) const override {
    return std::find(within_focused.begin(), within_focused.end(), id) != within_focused.end();
  }
  bool last_input_was_keyboard() const override { return keyboard; }
  bool hover_suppressed() const override { return hover_hidden; }
  // The App whose drag is the window's, when the test gives it.
  App* app = nullptr;
  bool has_active_drag() const override { return dragging || (app && app->active_drag()); }
  bool is_hitbox_hovered(uint64_t hitbox) const override {
    return captured == hitbox ||
           std::find(hovered_hitboxes.begin(), hovered_hitboxes.end(), hitbox) != hovered_hitboxes.end();
  }
  std::optional<uint64_t> captured;
  void capture_pointer(uint64_t hitbox) override { captured = hitbox; }
  std::vector<std::pair<CursorStyle, std::optional<uint64_t>>> cursor_requests;
  void set_cursor_style(CursorStyle style, std::optional<uint64_t> hitbox) override {
    cursor_requests.emplace_back(style, hitbox);
  }
  std::vector<Hitbox> hitboxes;  // the frame's
  std::vector<Hitbox> rendered_hitboxes;
  uint64_t next_hitbox_id = 0;
  std::vector<SceneBounds> content_masks;
  Hitbox insert_hitbox(const Bounds<Pixels>& bounds, uint8_t behavior) override {
    hitboxes.push_back({HitboxId{next_hitbox_id++}, bounds, {content_mask}, behavior});
    return hitboxes.back();
  }
  std::vector<DeferredDraw> deferred_draws;
  void defer_draw(AnyElement element, Point<Pixels> offset, uint64_t priority,
                  std::optional<Bounds<Pixels>> content_mask) override {
    deferred_draws.push_back({std::move(element),
                              offset,
                              priority,
                              content_mask,
                              node_stack.back(),
                              view,
                              ids,
                              TextStyleSnapshot{text_styles, {}},
                              rem,
                              {},
                              {},
                              {},
                              {}});
  }
  // What a deferred draw restores; the test window keeps one level of it.
  std::optional<std::pair<EntityId, Pixels>> outside_deferred;
  void enter_deferred_draw(const DeferredDraw& draw) override {
    ids = draw.element_id_path;
    text_styles = draw.text_style.refinements;
    outside_deferred = {view, rem};
    view = draw.view;
    rem = draw.rem_size;
  }
  void leave_deferred_draw() override {
    ids.clear();
    text_styles.clear();
    std::tie(view, rem) = *std::exchange(outside_deferred, std::nullopt);
  }
  // The recorded ranges deferred draws asked to replay.
  std::vector<PrepaintRange> reused_prepaints;
  std::vector<PaintRange> reused_paints;
  void reuse_prepaint(const PrepaintRange& range) override { reused_prepaints.push_back(range); }
  void reuse_paint(const PaintRange& range) override { reused_paints.push_back(range); }
  TabStopMap tab_stop_map;
  TabStopMap& tab_stops() override { return tab_stop_map; }
  HitTest hits;  // the last hit test's
  bool hit_test_contains(uint64_t hitbox) const override {
    return is_hitbox_hovered(hitbox) || hits.contains(HitboxId{hitbox});
  }

  // ---- Input
  Point<Pixels> pointer{Pixels(-1), Pixels(-1)};  // outside the window
  EntityId view;
  std::vector<MouseListener> mouse_listeners;  // the frame's
  std::vector<MouseListener> rendered_mouse_listeners;
  bool prevented = false;
  int refreshes = 0;
  uint64_t focus_changes = 0;
  float line = 20;
  ScrollChangeRecords scroll_changes;
  uint64_t frames = 0;
  Point<Pixels> mouse_position() const override { return pointer; }
  void on_mouse_event(MouseListener listener) override { mouse_listeners.push_back(std::move(listener)); }
  EntityId current_view() const override { return view; }
  void refresh() override { ++refreshes; }
  int animation_frames_requested = 0;
  void request_animation_frame() override { ++animation_frames_requested; }
  void focus(const FocusHandle& handle) override {
    if (focused == handle.id()) return;
    focused = handle.id();
    ++focus_changes;
  }
  uint64_t focus_generation() const override { return focus_changes; }
  // The frame's key listeners; the rendered frame's hear every key event.
  std::vector<ElementKeyListener> key_listeners;
  std::vector<ElementKeyListener> rendered_key_listeners;
  void add_key_listener(ElementKeyListener listener) override { key_listeners.push_back(std::move(listener)); }
  // Hands a key event to the rendered frame's key listeners, in the bubble phase, innermost
  // (last added) first.
  void dispatch_key(const PlatformInputEvent& event, App& app) {
    app.set_propagate_event(true);
    prevented = false;
    for (auto it = rendered_key_listeners.rbegin(); it != rendered_key_listeners.rend() && app.propagating(); ++it) {
      (*it)(event, DispatchPhase::Bubble, *this, app);
    }
  }
  void prevent_default() override { prevented = true; }
  bool default_prevented() const override { return prevented; }
  float line_height() const override { return line; }
  void note_scroll_change(const InvalidationNote& note) override {
    brix::note_scroll_change(scroll_changes, note, frames);
  }
  // Runs `f` with this window once the App's timer passed the delay, as the window's own
  // update would.
  Task<void> update_after(Duration delay, base::UniqueFunction<void(ElementWindow&, App&)> f, App& app) override {
    return app.foreground_executor().spawn(
        run_after(BackgroundExecutor(app.background_executor()).timer(delay), std::move(f), *this, app));
  }
  // Runs `f` with this window when the App next flushes its effects.
  void defer(base::UniqueFunction<void(ElementWindow&, App&)> f, App& app) override {
    app.defer([this, f = std::move(f)](App& app) mutable { f(*this, app); });
  }

  // ---- Tooltips: the frame's offers; the one shown is placed as if every tooltip measured
  // `tooltip_size`.
  std::vector<TooltipRequest> tooltip_requests;
  std::optional<ShownTooltip> shown_tooltip;
  Size<Pixels> tooltip_size{Pixels(40), Pixels(16)};
  uint64_t next_tooltip_id = 0;
  uint64_t set_tooltip(AnyView view, Point<Pixels> mouse, std::shared_ptr<TooltipCheck> check) override {
    tooltip_requests.push_back({next_tooltip_id, std::move(view), mouse, std::move(check)});
    return next_tooltip_id++;
  }
  bool is_tooltip_hovered(uint64_t id) const override { return tooltip_hovered(shown_tooltip, id, pointer); }
  // The window's choice among the frame's offers: the last one whose check accepts.
  void show_tooltip(App& app) {
    shown_tooltip.reset();
    for (auto it = tooltip_requests.rbegin(); it != tooltip_requests.rend(); ++it) {
      Bounds<Pixels> bounds{place_tooltip(it->mouse_position, tooltip_size, viewport), tooltip_size};
      std::shared_ptr<TooltipCheck> check = it->check;
      if (!(*check)(bounds, *this, app)) continue;
      shown_tooltip = ShownTooltip{bounds, it->id};
      break;
    }
    tooltip_requests.clear();
  }
  // The rendered hitboxes under the pointer, topmost first, become the hovered ones.
  void hit_test() {
    brix::hit_test(rendered_hitboxes, pointer, hits);
    hovered_hitboxes.clear();
    for (size_t i = 0; i < hits.hover_count; ++i) hovered_hitboxes.push_back(hits.ids[i].value);
  }
  // Hands the event to the rendered frame's listeners as the window does: the hitboxes under
  // a positioned event's pointer (topmost first) are the hovered ones, then every listener
  // runs in the capture phase in order and, unless propagation stops, in the bubble phase in
  // reverse.
  void dispatch(const MouseEvent& event, App& app) {
    std::visit(
        [&](const auto& e) {
          if constexpr (requires { e.position; }) {
            pointer = e.position;
            hit_test();
          }
        },
        event);
    app.set_propagate_event(true);
    prevented = false;
    dispatch_mouse_event(rendered_mouse_listeners, event, *this, app);
  }
  void register_focusable(FocusId id) override {
    if (id == focused) focus_found = id;
  }
  void push_content_mask(const Bounds<Pixels>& mask) override {
    content_masks.push_back(content_mask);
    content_mask = clip_to(scene_bounds(mask), content_mask);
  }
  void pop_content_mask() override {
    content_mask = content_masks.back();
    content_masks.pop_back();
  }
  void set_element_opacity(float value) override { opacity = value; }
  std::vector<std::pair<WindowControlArea, uint64_t>> window_controls;
  void register_window_control(WindowControlArea area, uint64_t hitbox) override {
    window_controls.emplace_back(area, hitbox);
  }
  FrameElementStates& next_element_states() override { return next_states; }
  FrameElementStates& rendered_element_states() override { return rendered_states; }
  // The end of a frame: the states and the dispatch tree it built become the rendered
  // frame's, and the next frame's root starts a new tree (not below a node of this one).
  void end_frame() {
    rendered_dispatch_parents = std::exchange(dispatch_parents, {});
    rendered_hitboxes = std::exchange(hitboxes, {});
    rendered_mouse_listeners = std::exchange(mouse_listeners, {});
    rendered_key_listeners = std::exchange(key_listeners, {});
    ++frames;
    // Ids count from zero in every frame, so a tree drawn again gives its hitboxes the ids
    // that the last hit test found.
    next_hitbox_id = 0;
    hit_test();
    node_stack.clear();
    FrameElementStates::carry_over(next_states, rendered_states);
    std::swap(next_states, rendered_states);
    next_states.clear();
  }
  Scene& scene() override { return painted; }
  QuadPaintContext quad_paint_context() const override { return {scale, opacity, content_mask, skip_masked_out_boxes}; }
  void with_text_style(const TextStyleRefinement* refinement, FunctionRef<void()> f) override {
    if (refinement) text_styles.push_back(*refinement);
    text_style_depths.push_back(text_styles.size());
    f();
    if (refinement) text_styles.pop_back();
  }
};

inline Async<void> run_after(Task<void> timer, base::UniqueFunction<void(ElementWindow&, App&)> f,
                             ElementTestWindow& window, App& app) {
  co_await std::move(timer);
  f(window, app);
}

}  // namespace brix::testing
