#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "framework/app/entity_id.h"
#include "framework/elements/hover_freeze_record.h"
#include "framework/app/read_cells.h"
#include "framework/elements/mouse_event.h"
#include "framework/focus/focus_map.h"
#include "framework/geometry/geometry.h"
#include "framework/layout/measure_cache.h"
#include "framework/platform/cursor_style.h"
#include "framework/platform/platform_window.h"
#include "framework/scheduler/time.h"
#include "framework/support/function_ref.h"
#include "framework/window/any_view.h"
#include "framework/window/element_id.h"
#include "framework/window/element_state.h"
#include "framework/window/global_element_id.h"
#include "framework/window/hitbox.h"
#include "framework/window/output_index.h"
#include "framework/window/scroll_change_notes.h"
#include "framework/window/scroll_layer.h"

namespace brix {

class A11yTreeBuilder;
struct ListLayerPaint;
struct ListLayerPrepaint;
struct ListStateData;
class AnyElement;
struct DeferredDraw;
class LayoutEngine;
class PathHashStack;
class Scene;
struct QuadPaintContext;
class Style;
class TabStopMap;
template <class T>
class Task;
struct TextStyleRefinement;

// Asked with a tooltip's laid-out bounds whether the window shows it in this frame.
using TooltipCheck = base::UniqueFunction<bool(const Bounds<Pixels>&, ElementWindow&, App&)>;

// A key listener of an element's dispatch node; it hears every key event of the node's path.
using ElementKeyListener = base::UniqueFunction<void(const PlatformInputEvent&, DispatchPhase, ElementWindow&, App&)>;

// A tooltip an element offers for one frame.
struct TooltipRequest {
  uint64_t id = 0;
  // None once the request moved on into a later frame with the view that made it.
  std::optional<AnyView> view;
  // The pointer position the tooltip is placed against.
  Point<Pixels> mouse_position;
  std::shared_ptr<TooltipCheck> check;
};
// The tooltip a frame shows.
struct ShownTooltip {
  Bounds<Pixels> bounds;
  uint64_t id = 0;
};

// Where a tooltip of `size` goes: one pixel right of and below the pointer when it fits in the
// viewport, else one pixel left of and above it, else at the viewport's edge, per axis.
Point<Pixels> place_tooltip(Point<Pixels> mouse, Size<Pixels> size, Size<Pixels> viewport);
// The point lies in the bounds: left and top edges inside, right and bottom edges outside.
bool bounds_contain(const Bounds<Pixels>& bounds, Point<Pixels> point);
// The pointer lies over the shown tooltip of this id (left and top edges inside, right and
// bottom outside).
bool tooltip_hovered(const std::optional<ShownTooltip>& shown, uint64_t id, Point<Pixels> mouse);

// What the element phases need of the window that draws them: the path-hash stack, the
// element-id path, the layout engine, the element offset stack, the dispatch tree's node
// stack, the focus found during prepaint, and the scene that paint fills with the window's
// current scale, opacity, content mask and text style. The window's draw implements it; tests
// implement it over a bare layout engine.
class ElementWindow {
 public:
  virtual float scale_factor() const = 0;
  virtual Pixels rem_size() const = 0;

  virtual PathHashStack& path_hashes() = 0;

  virtual void push_element_id(ElementId id) = 0;
  virtual void pop_element_id() = 0;
  // The global id of the element-id path as it stands.
  virtual GlobalElementId intern_global_element_id() = 0;

  // The engine's slot: empty while a layout computation holds the engine.
  virtual std::unique_ptr<LayoutEngine>& layout_engine_slot() = 0;
  // A box with children, keyed by the path hash of the element asking.
  virtual LayoutId request_layout(const Style& style, std::span<const LayoutId> children) = 0;

  // The top of the element offset stack, (0, 0) when it is empty.
  virtual Point<Pixels> element_offset() const = 0;
  virtual void push_element_offset(Point<Pixels> offset) = 0;
  virtual void pop_element_offset() = 0;

  // Appends a node under the one on top of the node stack and pushes it.
  virtual uint64_t push_dispatch_node() = 0;
  virtual void pop_dispatch_node() = 0;
  // Makes the node stack the path from the root to the node.
  virtual void reenter_dispatch_node(uint64_t node) = 0;

  // Set during prepaint when the element holding the window's focus registers it.
  virtual std::optional<FocusId> frame_focus_id() const = 0;
  virtual std::optional<FocusHandle> focus_handle(FocusId id) const = 0;
  // The App's focus map, where focusable elements make their handles.
  virtual const std::shared_ptr<FocusMap>& focus_map() const = 0;
  // The window's focused element; the zero id when nothing is focused.
  virtual FocusId focused_id() const = 0;
  // Whether the element of `id` is the focused element or lies around it in the rendered
  // frame's dispatch tree.
  virtual bool is_within_focused(FocusId id) const = 0;
  virtual bool last_input_was_keyboard() const = 0;
  // The last input came in a way under which hover never shows.
  virtual bool hover_suppressed() const = 0;
  virtual bool has_active_drag() const = 0;
  virtual bool is_hitbox_hovered(uint64_t hitbox) const = 0;
  // Adds a hit-test region for this frame.
  virtual Hitbox insert_hitbox(const Bounds<Pixels>& bounds, uint8_t behavior) = 0;
  // The raw hit test: the pointer capture holds the hitbox, or it lies under the pointer.
  virtual bool hit_test_contains(uint64_t hitbox) const = 0;
  // The hitbox holds the pointer, hovered wherever the pointer goes, until the button is
  // released.
  virtual void capture_pointer(uint64_t hitbox) = 0;
  // Asks for the cursor while the hitbox is hovered, or, without one, anywhere in the window.
  virtual void set_cursor_style(CursorStyle style, std::optional<uint64_t> hitbox) = 0;
  virtual Point<Pixels> mouse_position() const = 0;
  // An element tracking this focus id was prepainted: it gets the element's dispatch node,
  // and the frame learns where the focused element is.
  virtual void register_focusable(FocusId id) = 0;
  // Records a child to prepaint and paint after the tree, under the current dispatch node.
  virtual void defer_draw(AnyElement element, Point<Pixels> offset, uint64_t priority,
                          std::optional<Bounds<Pixels>> content_mask) = 0;
  // Puts back the view, element id path, text style and rem size the draw was recorded
  // under, until the leave, which returns the path and the text style to their base.
  virtual void enter_deferred_draw(const DeferredDraw& draw) = 0;
  virtual void leave_deferred_draw() = 0;
  // Where the frame's output lists stand, and the replay of what the last frame recorded
  // between two such positions: for deferred draws carried from a reused view. A window that
  // keeps no last frame counts nothing and replays nothing.
  virtual PrepaintIndex prepaint_index() { return {}; }
  virtual PaintIndex paint_index() { return {}; }
  virtual void reuse_prepaint(const PrepaintRange&) {}
  virtual void reuse_paint(const PaintRange&) {}
  // A scrolling element's children as a retained layer: recorded (close the recording with
  // `finish_scroll_layer` after prepainting them), replayed (prepaint none of them), or no
  // layer, which is all a window without layers answers; the outcome's offset is the scroll
  // offset snapped to device pixels either way.
  virtual ScrollLayerOutcome prepaint_scroll_layer(const ScrollLayerRequest& request, App& app);
  virtual void finish_scroll_layer(App&) {}
  // An element's prepaint listener reads what its children's prepaint left, which a replay
  // of the layer being recorded around it would not run: that layer is touched.
  virtual void touch_open_layer() {}
  // How far the content of the layer being recorded has moved since: what the positions
  // recorded inside it add once it replays; none while no layer records.
  virtual std::shared_ptr<Point<Pixels>> open_layer_offset_cell() const { return nullptr; }
  // A scrollable element registers its wheel listener: the layers note which view painted
  // it and, when a handle steers it from outside, the handle's change marker.
  virtual void note_scrollable_element(const GlobalElementId&, const VersionCellRef&) {}
  // An element's own handler scrolled its shared state: what was painted from the state is
  // invalidated now, and the notifications that follow count as the framework's own.
  virtual void invalidate_shared_state(const VersionCellRef&) {}
  // Paints a scrolling element's children, through its retained layer when it has one; a
  // window that keeps no layers paints them in order.
  virtual void paint_layer(const std::optional<GlobalElementId>& id, std::span<AnyElement> children, App& app);
  // A virtualised list as a retained layer. `begin_list_layer` runs before the list lays its
  // items out and answers whether the layer records this frame; each item's measurement runs
  // inside `measure_list_item` and each laid-out item's prepaint follows `start_list_item`,
  // which may move the item to where its kept neighbours place it; `finish_list_layer` closes
  // the frame's prepaint. A window that keeps no layers prepaints and paints every item.
  virtual bool begin_list_layer(ListStateData&, const Bounds<Pixels>&, App&) { return false; }
  virtual void measure_list_item(uint64_t, FunctionRef<void()> measure, App&) { measure(); }
  virtual void start_list_item(const ListStateData&, uint64_t, Point<Pixels>&, App&) {}
  virtual void finish_list_layer(ListLayerPrepaint&, App&) {}
  virtual void paint_list_items(ListLayerPaint& list, App& app);
  // The tab stops of the frame being painted.
  virtual TabStopMap& tab_stops() = 0;
  // The content mask, intersected with the current one, for what is drawn until the pop.
  virtual void push_content_mask(const Bounds<Pixels>& mask) = 0;
  virtual void pop_content_mask() = 0;
  // The hitbox stands for a window-control area (the caption, a button) in the frame painted.
  virtual void register_window_control(WindowControlArea area, uint64_t hitbox) = 0;
  // The opacity the element phases multiply; quad_paint_context reads it.
  virtual void set_element_opacity(float opacity) = 0;
  // The accessibility tree this frame builds while an assistive tool listens; none otherwise.
  virtual A11yTreeBuilder* a11y_tree() { return nullptr; }

  // ---- Input: the listeners the frame registers and what they do to the window
  virtual void on_mouse_event(MouseListener listener) = 0;
  // The view being rendered: the one the frame's listeners notify.
  virtual EntityId current_view() const = 0;
  // Outside a draw, the next frame redraws everything; inside one, nothing.
  virtual void refresh() = 0;
  // The view being built is rendered again on the next frame; a window that draws no views
  // has none to ask for.
  virtual void request_animation_frame() {}
  // The listener an element with a hover listener installs for this frame: the window's hover
  // freeze keeps the element while it is hovered. A window without a freeze gives back the
  // element's own.
  virtual std::shared_ptr<HoverListener> register_hover_freeze(HoverFreezeRecord record) { return record.listener; }
  // Hover holds still: content scrolls under a pointer at rest.
  virtual bool hover_frozen() const { return false; }
  virtual void focus(const FocusHandle& handle) = 0;
  // Counts the changes of the window's focus.
  virtual uint64_t focus_generation() const = 0;
  // Adds a key listener to the dispatch node on top of the node stack.
  virtual void add_key_listener(ElementKeyListener listener) = 0;
  virtual void prevent_default() = 0;
  virtual bool default_prevented() const = 0;
  // The line height of the current text style, in pixels.
  virtual float line_height() const = 0;
  // Files a scroll of the note's element for the next frame.
  virtual void note_scroll_change(const InvalidationNote& note) = 0;
  // Runs `f` in an update of this window once `delay` has passed on the App's timer, unless
  // the task was dropped first; nothing when the window is gone by then.
  virtual Task<void> update_after(Duration delay, base::UniqueFunction<void(ElementWindow&, App&)> f, App& app) = 0;
  // Runs `f` in an update of this window when the App next flushes its effects; nothing when
  // the window is gone by then.
  virtual void defer(base::UniqueFunction<void(ElementWindow&, App&)> f, App& app) = 0;

  // ---- Tooltips
  // Offers a tooltip for this frame, shown against the pointer position; answers the id the
  // window gave the offer.
  virtual uint64_t set_tooltip(AnyView view, Point<Pixels> mouse_position, std::shared_ptr<TooltipCheck> check) = 0;
  // The rendered frame shows the tooltip of this id and the pointer lies over it.
  virtual bool is_tooltip_hovered(uint64_t id) const = 0;

  // The element states of the frame being built and of the one rendered last.
  virtual FrameElementStates& next_element_states() = 0;
  virtual FrameElementStates& rendered_element_states() = 0;

  // The window's content size, and the margin anchored boxes keep from its edges.
  virtual Size<Pixels> viewport_size() const = 0;
  virtual Pixels edge_margin() const = 0;

  virtual Scene& scene() = 0;
  // The scale factor, the element opacity and the top of the content-mask stack (the whole
  // window from (0, 0) when it is empty).
  virtual QuadPaintContext quad_paint_context() const = 0;
  // Runs `f` with a copy of the refinement pushed on the text-style stack, when one is given.
  virtual void with_text_style(const TextStyleRefinement* refinement, FunctionRef<void()> f) = 0;

 protected:
  ~ElementWindow() = default;
};

// Gives `f(std::optional<S>)` the state the element kept in the last frame and keeps the
// state it returns; `f` answers (R, std::optional<S>). Without an id, nothing is kept.
template <class S, class F>
auto with_element_state(ElementWindow& window, const std::optional<GlobalElementId>& id, F&& f) {
  return with_element_state<S>(window.next_element_states(), window.rendered_element_states(), id ? &*id : nullptr,
                               std::forward<F>(f));
}

}  // namespace brix
