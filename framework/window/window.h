#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/pass_key.h"
#include "base/result.h"
#include "base/unique_function.h"
#include "framework/app/action_listeners.h"
#include "framework/app/async_context.h"
#include "framework/app/subscription.h"
#include "framework/elements/element_window.h"
#include "framework/elements/path_hash.h"
#include "framework/fast/dispatch.h"
#include "framework/fast/retained_window_state.h"
#include "framework/focus/focus_map.h"
#include "framework/key_dispatch/element_dispatch.h"
#include "framework/keymap/action.h"
#include "framework/platform/platform_window.h"
#include "framework/platform/window_id.h"
#include "framework/support/arena.h"
#include "framework/text_system/text_run.h"
#include "framework/text_system/text_style_stack.h"
#include "framework/window/a11y_tree_builder.h"
#include "framework/window/any_view.h"
#include "framework/window/element_id.h"
#include "framework/window/frame.h"
#include "framework/window/frame_cycle.h"
#include "framework/window/frame_request_callback.h"
#include "framework/window/gesture_recognizer.h"
#include "framework/window/global_element_id.h"
#include "framework/window/glyph_cache.h"
#include "framework/window/hit_testing.h"
#include "framework/window/hitbox.h"
#include "framework/window/output_index.h"
#include "framework/window/paint_state.h"
#include "framework/window/window_invalidator.h"
#include "framework/window/window_state_keys.h"

namespace brix {

class App;
class CompositionPresenter;
class WindowComposition;
class LayoutEngine;
class PlatformAtlas;
class SvgRenderer;
class Style;
struct DecodedImage;
struct PaintQuad;
struct QuadPaintContext;
struct UnderlineStyle;
struct VectorPath;
class TextSystem;
class WindowTextSystem;
struct DeferredDraw;

// A keystroke as the App's keystroke interceptors and observers see it: the action it
// dispatched, if any, and the key contexts of the focus path.
struct KeystrokeEvent {
  Keystroke keystroke;
  const Action* action = nullptr;
  std::span<const KeyContext> context_stack = {};
};

// Where the window's most recent input came from: the pointer, the keyboard or touch.
enum class InputModality : uint8_t { Mouse = 0, Keyboard = 1, Touch = 2 };

// Where the focus was and is, root first; each path empty while the window is inactive.
struct WindowFocusEvent {
  FocusPath previous_focus_path;
  FocusPath current_focus_path;
};

// The framework's state of one open window. The App owns it in its window table and hands
// it out, taken from its slot, for the time of one window update. Its draw is the window the
// element phases run against.
class Window final : public ElementWindow {
 public:
  using WindowObserver = base::UniqueFunction<void(Window&, App&)>;
  using VisibilityObserver = base::UniqueFunction<void(Window&, App&, bool hidden)>;
  // Answers whether it wants to hear of the next change.
  using FocusListener = base::UniqueFunction<bool(const WindowFocusEvent&, Window&, App&)>;

  // Opens the platform window for an id the App reserved, and installs its callbacks.
  static base::Result<std::unique_ptr<Window>> create(WindowId id, TypeId root_type, WindowParams params, App& app);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

  WindowId id() const { return handle_.id; }
  const AnyWindowHandle& handle() const { return handle_; }
  PlatformWindow& platform_window() { return *platform_window_; }
  const std::shared_ptr<WindowInvalidator>& invalidator() const { return invalidator_; }

  const std::optional<AnyView>& root_view() const { return root_view_; }
  void set_root_view(AnyView view) { root_view_ = std::move(view); }
  // Closes the window: it leaves the App's table when the update that marked it ends.
  void remove() { removed_ = true; }
  bool removed() const { return removed_; }
  std::optional<DisplayId> display() const { return display_; }
  const WindowBounds& bounds() const { return bounds_; }
  // Whether retained views and scroll layers may be reused, as the environment said when the
  // window opened.
  bool view_retention_enabled() const { return view_retention_; }
  bool scroll_layers_enabled() const { return scroll_layers_; }
  // Tests draw the same frames with layers and without.
  void set_scroll_layers_enabled(bool enabled) { scroll_layers_ = enabled; }

  // The next frame draws everything, reusing nothing.
  bool full_redraw() const { return full_redraw_; }
  // A frame was drawn and not presented yet.
  bool needs_present() const { return frame_cycle_->needs_present; }
  void on_next_frame(WindowObserver callback) { frame_cycle_->next_frame_callbacks.push_back(std::move(callback)); }
  bool has_next_frame_callbacks() const { return !frame_cycle_->next_frame_callbacks.empty(); }
  // While set, frames keep coming at this interval so the sprite animations move.
  const std::optional<Duration>& continuous_frame_interval() const { return frame_cycle_->continuous_frame_interval; }
  // The burst record of dirtying input, which lifts the inactive window's frame limit.
  InputBurstTracker& input_burst() { return frame_cycle_->input_burst; }
  bool is_active() const {
    log_state_read(window_status_key());
    return frame_cycle_->active;
  }
  // The system's appearance, as the platform window last reported it.
  WindowAppearance appearance() const {
    log_state_read(window_status_key());
    return appearance_;
  }
  bool is_hovered() const {
    log_state_read(window_status_key());
    return hovered_;
  }
  // Not shown, or minimised, as the platform window last said.
  bool is_hidden() const { return hidden_; }
  // The modifier keys held and caps lock, as last read or reported. The modifiers and the
  // pointer position count as reads of the pointer's state for dependency tracking; the
  // held_ and pointer_ forms read them untracked.
  const Modifiers& modifiers() const;
  const Modifiers& held_modifiers() const { return held_modifiers_; }
  Point<Pixels> pointer_position() const { return mouse_position_; }
  bool capslock() const { return capslock_; }
  // The platform window's answers, passed on.
  bool is_maximized() const;
  bool is_fullscreen() const;
  WindowBounds window_bounds() const { return platform_window_->window_bounds(); }
  void activate_window() { platform_window_->activate(); }
  // How many frames the window has drawn: a window at rest draws none.
  uint64_t frames_drawn() const { return frames_drawn_; }
  // Marks the window for a full redraw, unless it is drawing now.
  void refresh() override;
  std::shared_ptr<HoverListener> register_hover_freeze(HoverFreezeRecord record) override {
    return hover_freeze::register_element(retained_.hover_freeze, std::move(record));
  }
  bool hover_frozen() const override { return hover_freeze::is_active(*retained_.hover_freeze, mouse_position_); }

  // The id of the focused element, none when nothing is focused.
  FocusId focus_id() const {
    log_state_read(focus_key());
    return focus_;
  }
  // A handle on the focused element, unless nothing is focused or its slot was released.
  std::optional<FocusHandle> focused(App& app) const;
  // Moves the focus to the handle's element.
  void focus(const FocusHandle& handle, App& app);
  void focus(const FocusHandle& handle) override { focus(handle, *app_); }
  uint64_t focus_generation() const override { return focus_changes_; }
  void add_key_listener(ElementKeyListener listener) override;
  void set_focus_enabled(bool enabled) { focus_enabled_ = enabled; }
  // Raised whenever the focus changes.
  uint64_t focus_changes() const { return focus_changes_; }
  // After a draw that moved the focus or changed the window's activity.
  Subscription on_focus_change(FocusListener listener);
  // After a draw that left nothing focused where something was; `previous_focus_path`
  // holds the lost path meanwhile.
  Subscription on_focus_lost(WindowObserver listener);
  const FocusPath& previous_focus_path() const { return previous_focus_path_; }

  // The window's text facade, with its line layout cache.
  WindowTextSystem& text_system() { return *text_system_; }
  // The text style in effect: the default refined by every pushed refinement.
  std::shared_ptr<const TextStyle> text_style() { return text_style_stack_.text_style(); }
  TextAlign text_align() const { return text_style_stack_.text_align(); }
  TextStyleStack& text_style_stack() { return text_style_stack_; }
  // Runs `f` with the refinement pushed, when there is one.
  template <class F>
  decltype(auto) with_text_style(std::optional<TextStyleRefinement> refinement, F&& f) {
    if (!refinement) return f();
    text_style_stack_.push(std::move(*refinement));
    struct Pop {
      TextStyleStack& stack;
      ~Pop() { stack.pop(); }
    } pop{text_style_stack_};
    return f();
  }

  // The view being built is rendered again on the next frame.
  void request_animation_frame() override;
  // What is being built holds for this frame only: retained output that holds it is built
  // again in the next draw.
  void depend_on_this_frame() const { log_state_read(this_frame_key()); }
  // The view whose element tree is being built; the innermost is current.
  void push_view(EntityId view) { view_stack_.push_back(view); }
  void pop_view() { view_stack_.pop_back(); }

  // Element identity: the path of ids from the root to the element being built.
  void push_element_id(ElementId id) override { element_id_stack_.push(std::move(id)); }
  void pop_element_id() override { element_id_stack_.pop(); }
  GlobalElementId intern_global_element_id() override { return global_ids_.intern(element_id_stack_); }
  // The path itself, which a spliced descendant replaces by its recorded one for a while.
  ElementIdStack& element_id_stack() { return element_id_stack_; }
  // Pushes the id and answers the global id of the path; the caller pops it when done.
  GlobalElementId with_element_id(ElementId id) {
    push_element_id(std::move(id));
    return intern_global_element_id();
  }
  // Gives `f(std::optional<S>, Window&)` the state the element kept in the last frame and
  // keeps the state it returns for the next; `f` answers (R, std::optional<S>). Without an
  // id, nothing is kept.
  template <class S, class F>
  auto with_element_state(const std::optional<GlobalElementId>& id, F&& f) {
    return brix::with_element_state<S>(next_frame_.element_states, rendered_frame_.element_states, id ? &*id : nullptr,
                                       [&](std::optional<S> state) { return f(std::move(state), *this); });
  }

  // Draws a frame into the next frame and swaps it in as the rendered one; records which
  // entities the views read, so that a change of one of them redraws the window. The
  // elements built stay alive until the caller presents and clears the arena with the answer.
  ArenaClearNeeded draw(App& app);
  // Draws, presents and then clears the element arena; `force` redraws everything.
  void draw_and_present(bool force, App& app);
  // Presents the rendered frame again, with its sprite animations moved on.
  void present_only(App& app);
  // Samples the rendered frame's sprite animations at the App's clock into its sprites.
  void advance_animations(App& app);
  // The next frame's output positions now, for the ranges retained content records; the
  // line layout index carries the text system's current font generation.
  PrepaintIndex prepaint_index() override;
  PaintIndex paint_index() override;
  // Copies the rendered frame's records of a recorded range to the end of the next frame's
  // lists (owned listeners and handlers move).
  void reuse_prepaint(const PrepaintRange& range) override;
  void reuse_paint(const PaintRange& range) override;
  // A retained layer's replay of a recorded range: the copy above with the layer's own
  // hitboxes, moved to where the layer now lies, in place of the recorded ones; without the
  // scene, which the layer emits itself.
  void replay_layer_prepaint(const PrepaintRange& range, const LayerPrepaintReplay& replay);
  void replay_layer_paint(const PaintRange& range, bool copy_element_states);
  // Scrolling elements become retained layers (framework/fast/layers/scroll_layer.cpp).
  ScrollLayerOutcome prepaint_scroll_layer(const ScrollLayerRequest& request, App& app) override;
  void finish_scroll_layer(App& app) override;
  void touch_open_layer() override;
  std::shared_ptr<Point<Pixels>> open_layer_offset_cell() const override;
  void note_scrollable_element(const GlobalElementId& element, const VersionCellRef& shared_state) override;
  void invalidate_shared_state(const VersionCellRef& shared_state) override;
  // Puts the rendered frame's accessibility nodes [start, end) of its recording back into the
  // tree being built, while the window builds one and the rendered frame built it whole.
  void reuse_accessibility_nodes(uint64_t start, uint64_t end);
  // The retained layers' upkeep, once at the end of every draw: nothing stays pending in any
  // layer; every layer goes when the viewport or scale factor is not the one they were
  // painted for; layers touched while recorded in this frame are kept from replaying; a layer
  // idle for 120 frames, its holds over, is evicted; and the layers' frame advances.
  void sweep_retained_layers();
  // The same for a spliced node's part between two rebuilt descendants: dispatch nodes are
  // copied through the splice record (which leaves the copied chain open), and element-state
  // keys that `rebuilt` claims for a rebuilt descendant are left out. Answers the rendered
  // positions of the keys left out.
  std::vector<uint64_t> reuse_prepaint_gap(const PrepaintRange& gap, fast_dispatch::SpliceRecord& splice,
                                           std::vector<fast_dispatch::CopiedDispatchRange>& copies,
                                           FunctionRef<bool(const ElementStateKey&)> rebuilt);
  // The retained path's state (framework/fast).
  RetainedWindowState& retained() { return retained_; }
  const RetainedWindowState& retained() const { return retained_; }
  // The views notified since the last draw, which render again in this one.
  const EntityIdSet& notified_views() const { return notified_views_; }
  // Those views with the views above them, which render again in this draw.
  const EntityIdSet& splice_views() const { return rerender_views_; }
  // Puts the view and the views above it into the next draw's splice set.
  void rerender_view_and_ancestors(EntityId view);
  // The views whose element tree is being built, the innermost last.
  const std::vector<EntityId>& view_stack() const { return view_stack_; }

  // ---- The element phases' window
  float scale_factor() const override { return paint_.scale_factor; }
  Pixels rem_size() const override { return paint_.rem_size(); }
  PathHashStack& path_hashes() override { return path_hashes_; }
  std::unique_ptr<LayoutEngine>& layout_engine_slot() override { return layout_engine_; }
  Point<Pixels> element_offset() const override { return paint_.element_offset(); }
  void push_element_offset(Point<Pixels> offset) override { paint_.element_offset_stack.push_back(offset); }
  void pop_element_offset() override { paint_.element_offset_stack.pop_back(); }
  uint64_t push_dispatch_node() override { return next_frame_.dispatch_tree.push_node(); }
  void pop_dispatch_node() override { next_frame_.dispatch_tree.pop_node(); }
  void reenter_dispatch_node(uint64_t node) override { next_frame_.dispatch_tree.reenter_node(node); }
  std::optional<FocusId> frame_focus_id() const override { return next_frame_.focus; }
  std::optional<FocusHandle> focus_handle(FocusId id) const override { return FocusHandle::for_id(id, focus_map_); }
  const std::shared_ptr<FocusMap>& focus_map() const override { return focus_map_; }
  FocusId focused_id() const override { return focus_id(); }
  bool is_within_focused(FocusId id) const override;
  bool last_input_was_keyboard() const override {
    log_state_read(input_modality_key());
    return input_modality_ == InputModality::Keyboard;
  }
  // While keys drive the window no pointer hover shows, and under a finger nothing hovers.
  bool hover_suppressed() const override {
    log_state_read(input_modality_key());
    return input_modality_ != InputModality::Mouse;
  }
  bool has_active_drag() const override;
  // The hitbox holding the pointer capture, or one the last hit test found hovered.
  bool is_hitbox_hovered(uint64_t hitbox) const override;
  bool hit_test_contains(uint64_t hitbox) const override;
  void capture_pointer(uint64_t hitbox) override { pointer_capture_ = HitboxId{hitbox}; }
  void set_cursor_style(CursorStyle style, std::optional<uint64_t> hitbox) override;
  const std::optional<HitboxId>& pointer_capture() const { return pointer_capture_; }
  // The hitboxes under the pointer, in the frame that was last hit-tested.
  const HitTest& mouse_hit_test() const { return hit_test_; }
  void set_hit_test(const HitTest& hit) { hit_test_ = hit; }
  // Where an action on an accessibility node acts in the rendered frame, given the bounds the
  // accessibility state holds for the node: none when it holds none.
  std::optional<Point<Pixels>> accessibility_action_point(const std::optional<Bounds<Pixels>>& node_bounds) const;
  A11yTreeBuilder* a11y_tree() override { return a11y_->active_this_frame() ? a11y_.get() : nullptr; }
  A11yTreeBuilder& accessibility() { return *a11y_; }
  // An assistive tool's request: the node's handlers for the action, else the window's own
  // click (at the node's click point) or focus.
  void perform_a11y_action(const host::a11y::ActionRequest& request, App& app);
  // The title the window bar and assistive tools show.
  void set_title(std::string_view title);
  Point<Pixels> mouse_position() const override;
  void register_focusable(FocusId id) override { set_focus_id(id); }
  void defer_draw(AnyElement element, Point<Pixels> offset, uint64_t priority,
                  std::optional<Bounds<Pixels>> content_mask) override;
  void enter_deferred_draw(const DeferredDraw& draw) override;
  void leave_deferred_draw() override;
  void paint_layer(const std::optional<GlobalElementId>& id, std::span<AnyElement> children, App& app) override;
  bool begin_list_layer(ListStateData& list, const Bounds<Pixels>& bounds, App& app) override;
  void measure_list_item(uint64_t index, FunctionRef<void()> measure, App& app) override;
  void start_list_item(const ListStateData& list, uint64_t index, Point<Pixels>& origin, App& app) override;
  void finish_list_layer(ListLayerPrepaint& list, App& app) override;
  void paint_list_items(ListLayerPaint& list, App& app) override;
  TabStopMap& tab_stops() override { return next_frame_.tab_stops; }
  void push_content_mask(const Bounds<Pixels>& mask) override;
  void pop_content_mask() override { paint_.content_mask_stack.pop_back(); }
  void set_element_opacity(float opacity) override { paint_.element_opacity = opacity; }
  void register_window_control(WindowControlArea area, uint64_t hitbox) override {
    next_frame_.window_controls.emplace_back(area, HitboxId{hitbox});
  }
  void on_mouse_event(MouseListener listener) override { next_frame_.mouse_listeners.push_back(std::move(listener)); }
  void prevent_default() override { default_prevented_ = true; }
  bool default_prevented() const override { return default_prevented_; }
  float line_height() const override;
  void note_scroll_change(const InvalidationNote& note) override;
  Task<void> update_after(Duration delay, base::UniqueFunction<void(ElementWindow&, App&)> f, App& app) override;
  uint64_t set_tooltip(AnyView view, Point<Pixels> mouse_position, std::shared_ptr<TooltipCheck> check) override;
  bool is_tooltip_hovered(uint64_t id) const override;
  // The tooltip the rendered frame shows.
  const std::optional<ShownTooltip>& shown_tooltip() const { return shown_tooltip_; }
  FrameElementStates& next_element_states() override { return next_frame_.element_states; }
  FrameElementStates& rendered_element_states() override { return rendered_frame_.element_states; }
  Size<Pixels> viewport_size() const override { return paint_.viewport_size; }
  // Anchored boxes may reach the window's edges.
  Pixels edge_margin() const override { return Pixels(0); }
  Scene& scene() override { return next_frame_.scene; }
  void with_text_style(const TextStyleRefinement* refinement, FunctionRef<void()> f) override;

  // ---- Paint-phase services (logical pixels in, device pixels in the scene)
  WindowPaintState& paint_state() { return paint_; }
  WindowComposition& composition() { return *composition_; }
  const Frame& rendered_frame() const { return rendered_frame_; }
  Frame& next_frame() { return next_frame_; }
  LayoutId request_layout(const Style& style, std::span<const LayoutId> children) override;
  LayoutId request_default_layout();
  void compute_layout(LayoutId node, Size<AvailableSpace> available, App& app);
  // The node's bounds, moved by the current element offset snapped to device pixels.
  Bounds<Pixels> layout_bounds(LayoutId node);
  ContentMask content_mask() const { return paint_.content_mask(); }
  EntityId current_view() const override;
  Hitbox insert_hitbox(const Bounds<Pixels>& bounds, uint8_t behavior) override;
  // The scale factor, the element opacity and the current content mask.
  QuadPaintContext quad_paint_context() const override;
  void paint_quad(const PaintQuad& quad);
  // A colour glyph as a polychrome sprite on whole device pixels.
  base::Result<void> paint_glyph(Point<Pixels> origin, FontId font_id, GlyphId glyph_id, Pixels font_size);
  // A glyph of a line's run: the run's antialiasing decided once per font and colour, then
  // painted as a monochrome or subpixel sprite.
  base::Result<void> paint_glyph_run_cached_mode(GlyphRunMode& mode, Point<Pixels> origin, FontId font_id,
                                                 GlyphId glyph_id, Pixels font_size, Hsla color);
  // One glyph at a quarter-pixel horizontal position, its tile from the atlas (rasterised on
  // first use), clipped to the device-pixel content mask.
  base::Result<void> paint_monochrome_glyph(Point<Pixels> origin, FontId font_id, GlyphId glyph_id, Pixels font_size,
                                            Hsla color, bool subpixel, bool text_color_flag,
                                            const Bounds<float>& content_mask);
  // 0 asks the platform, 1 subpixel, anything else grayscale.
  void set_text_rendering_mode(uint8_t mode) { text_rendering_mode_ = mode; }
  GlyphCache& glyph_cache() { return *glyph_cache_; }
  // One frame of an image, cut to its visible part.
  base::Result<void> paint_image(Bounds<Pixels> visible, Bounds<Pixels> image_bounds, Corners<Pixels> corner_radii,
                                 const std::shared_ptr<const DecodedImage>& image, size_t frame_index, bool grayscale);
  // An icon as a monochrome sprite in `color`, drawn from a tile rasterised at twice its
  // device size; `bytes`, when given, are the document, else `key` names an asset. No tile
  // (a missing asset) paints nothing. With a transition the window moves the sprite on every
  // present, as the record says, in the colour painted.
  base::Result<void> paint_svg(Bounds<Pixels> bounds, const SharedString& key,
                               std::optional<std::span<const uint8_t>> bytes,
                               const TransformationMatrix& transformation, Hsla color, App& app,
                               const SpriteAnimation* transition = nullptr);
  void paint_underline(Point<Pixels> origin, Pixels width, const UnderlineStyle& style);
  // Fills a vector path in the colour, faded by the element opacity, inside the content mask.
  void paint_path(VectorPath path, Hsla color);
  // Paints a decoration run of a shaped line: inserted at once, even during a capture.
  static void paint_decoration(Point<Pixels> origin, Pixels width, const UnderlineStyle& style, Window& window);
  // The sprite atlas the window's glyphs, images and icons go to.
  void set_sprite_atlas(std::shared_ptr<PlatformAtlas> atlas) { sprite_atlas_ = std::move(atlas); }
  const std::shared_ptr<PlatformAtlas>& sprite_atlas() const { return sprite_atlas_; }

  // Where frames are presented: the platform window's renderer.
  void set_presenter(std::shared_ptr<CompositionPresenter> presenter) { presenter_ = std::move(presenter); }
  // The window became active or inactive: frame limits, the keyboard state, the activation
  // observers, bounds and the next frame follow.
  void active_status_changed(bool active, App& app);
  Subscription observe_activation(WindowObserver observer);
  // The system's appearance changed: re-reads it and tells the appearance observers.
  void appearance_changed(App& app);
  Subscription observe_appearance(WindowObserver observer);
  // The pointer entered or left the window.
  void hover_status_changed(bool hovered);
  // Re-reads whether the window is hidden and tells the visibility observers when that changed.
  void visibility_changed(App& app);
  Subscription observe_visibility(VisibilityObserver observer);
  // Tells the input method where the text caret, or the text being composed, is once the next
  // frame is drawn.
  void schedule_ime_position_update();
  // The platform's bounds changed: re-reads them and tells the bounds observers.
  void bounds_changed(App& app);
  // The window may have moved to another display: re-reads it and tells the display
  // observers, each step in an update of the window.
  static void display_changed(WindowId id, App& app);
  // The one door of input: records the pointer, the modifiers and the input modality, turns
  // file drags into pointer events and routes the event to the key, mouse or touch side.
  DispatchEventResult dispatch_input(PlatformInputEvent event, App& app);
  // Input that waited for a busy App: what the platform would have typed for a key press it
  // was told not to handle goes to the input handler once the press went unhandled.
  void dispatch_deferred_input(PlatformInputEvent event, App& app);
  // The part of the drawable area no inset of the platform covers.
  Bounds<Pixels> safe_area_bounds() const;
  // The pointer left the window; nothing is hit until it comes back.
  bool pointer_left() const { return pointer_left_; }
  // Hands a recognised touch gesture to the mouse listeners as the pointer event it stands for.
  void dispatch_gesture_output(const GestureOutput& output, App& app);
  // The long-press timer's step: fires the long press of the touch it was started for, when
  // that touch is still held and has not fired yet.
  void fire_long_press(uint64_t touch_id, App& app);
  // Moves momentum scrolling on by one frame.
  void momentum_step(App& app);
  const GestureRecognizer& gesture_state() const { return gesture_state_; }
  // A change of modality redraws the window: hover and focus-visible styles follow it.
  InputModality input_modality() const { return input_modality_; }
  // Drops the keystrokes that wait for the rest of a binding, and tells the pending-input
  // observers when the App next flushes its effects.
  void clear_pending_keystrokes(App& app);
  const std::vector<Keystroke>& pending_keystrokes() const;
  // A second passed without a further key: the pending keystrokes are replayed, unless the
  // focus moved since they were typed.
  void handle_pending_input_timeout(App& app);
  // Takes the focus away from the focused element.
  void blur(App& app);

  // ---- Keyboard dispatch, on the rendered frame's dispatch tree
  // The tree and tab stops that the frame being drawn fills.
  DispatchTree& next_dispatch_tree() { return next_frame_.dispatch_tree; }
  TabStopMap& next_tab_stops() { return next_frame_.tab_stops; }
  const DispatchTree& rendered_dispatch_tree() const { return rendered_frame_.dispatch_tree; }
  // Dispatches the action from the element's node, when the rendered frame painted it.
  void dispatch_action_at_focus(FocusId focus, const Action& action, App& app);
  // The key listeners of the path, root first to capture, then target first to bubble.
  void dispatch_key_listeners(const PlatformInputEvent& event, std::span<const size_t> path, App& app);
  // The key listeners, the modifiers-changed listeners of a modifiers change, then the App's
  // keystroke observers.
  void dispatch_key_to_listeners(const PlatformInputEvent& event, const std::optional<Keystroke>& keystroke,
                                 std::span<const size_t> path, App& app);
  // Moves the focus to the next (previous) tab stop of the rendered frame, wrapping around.
  void focus_next(App& app);
  void focus_prev(App& app);
  bool focus_id_contains(FocusId parent, FocusId child) const;
  // The binding that would trigger the action: in the rendered frame's current contexts, in
  // those of the focus handle's path (none when the handle was not painted), or in one
  // context.
  std::optional<KeyBinding> binding_for_action(const Action& action) const;
  std::optional<KeyBinding> binding_for_action_in(const Action& action, const FocusHandle& handle) const;
  std::optional<KeyBinding> binding_for_action_in_context(const Action& action, const KeyContext& context) const;

  // ---- Registration on the next frame's current dispatch node, while elements paint
  // A key listener that sees only key events of type E.
  template <class E>
  void on_key_event(TypedKeyListener<E> listener) {
    next_frame_.dispatch_tree.add_node_listener(typed_key_listener<E>(std::move(listener)));
  }
  void on_modifiers_changed(base::UniqueFunction<void(const ModifiersChangedEvent&, Window&, App&)> listener);
  void set_key_context(const KeyContext& context) { next_frame_.dispatch_tree.set_key_context(context); }
  void set_view_id(EntityId view) { next_frame_.dispatch_tree.set_view_id(view); }
  // Notes the next frame's focused element when the id is the window's focus.
  void set_focus_id(FocusId id);
  // Keyboard and input-method text go to the handler from the end of this draw to the start
  // of the next, while the element holds the focus; a handler of an element without the
  // focus is dropped.
  void handle_input(const FocusHandle& focus, std::unique_ptr<PlatformInputHandler> handler);

  // Action listeners of the window's root, above the element tree that files its own per frame.
  void on_action(TypeId action_type, ActionListener listener);
  bool is_action_available(const Action& action) const;
  // Dispatches the action, when the App next flushes its effects, from the element focused now.
  void defer_with_focus(std::unique_ptr<Action> action, App& app);
  // Runs the callback in an update of this window when the App next flushes its effects;
  // nothing when the window is gone by then.
  void defer(WindowObserver callback, App& app);
  void defer(base::UniqueFunction<void(ElementWindow&, App&)> f, App& app) override;

  // The window controls the last frame painted.
  void set_window_controls(std::vector<std::pair<WindowControlArea, HitboxId>> controls) {
    window_controls_ = std::move(controls);
  }
  std::optional<WindowControlArea> hit_test_window_control() const;

  Subscription observe_bounds(WindowObserver observer);
  Subscription observe_display(WindowObserver observer);
  void notify_display_observers(App& app);
  Subscription observe_pending_input(WindowObserver observer);

 public:
  Window(base::PassKey<Window>, AnyWindowHandle handle, std::shared_ptr<PlatformWindow> platform_window,
         WindowBounds bounds, std::shared_ptr<TextSystem> text_system, Instant created);

 private:
  // The copies the node and layer replays share: tooltip requests (while `tooltips`), dispatch
  // nodes, accessed element-state keys (while `element_states`) and line layouts; and on the
  // paint side everything but the scene.
  void copy_prepaint_records(const PrepaintRange& range, bool tooltips, bool element_states);
  void copy_paint_records(const PaintRange& range, bool element_states);
  void install_callbacks(App& app, FrameIntervals intervals);
  // What the platform's accessibility reaches the window through: its first tree, the
  // actions tools ask for and their going away, each handled in an update of the window.
  void install_accessibility(App& app);
  // The frame's tree to the platform window, while a tool still listens.
  void send_a11y_update();
  // Lays out, prepaints and paints the root view and the deferred draws into the next frame.
  void draw_roots(App& app);
  // The next frame's surfaces as the composition's paint phase just set them: the one its
  // hitboxes count against (none while the tree has no surfaces) and the one painted onto
  // (none while composition is off).
  void enter_composition_surface();
  // Prepaints the view of the drag in progress under the pointer, or else the last tooltip
  // offer whose check accepts it where it is placed; answers its element, to paint after the
  // deferred draws.
  std::optional<AnyElement> prepaint_overlay(App& app);
  // Hands a pointer event to the rendered frame's mouse listeners at the recorded pointer
  // position: capture in registration order, then bubble in reverse; then the drag, the
  // pointer capture and the cursor follow.
  void dispatch_mouse_listeners(const MouseEvent& event, App& app);
  // Stores the pointer position and modifiers the event carries, and turns a file drag into
  // the pointer event it stands for.
  PlatformInputEvent record_input_state(PlatformInputEvent event, App& app);
  // The key side of an event: answers whether it was consumed.
  bool dispatch_key_input(const PlatformInputEvent& event, App& app);
  // Hands the touch to the gesture recogniser and its outputs to the mouse listeners.
  void dispatch_touch(const TouchEvent& touch, App& app);
  void request_momentum_frame();
  // Draws at once when something changed since the last frame.
  void draw_if_dirty(App& app);
  void present_rendered_frame();
  // The platform window's text-input handler goes back to the rendered frame at the start of
  // a draw; at its end the last one the new frame registered goes to the platform window.
  void take_back_input_handler();
  // While the pointer is over the window: the last request without a hitbox, else the last
  // one whose hitbox is hovered, else the arrow, to the platform.
  void apply_cursor_style(App& app);
  void install_input_handler();
  // Makes the views notified since the last draw this frame's notified views, and marks
  // them with their ancestor views for rendering again.
  void take_notified_views();
  // The end of a draw: element states move into the new frame, the frames swap and the
  // focus listeners hear of a moved focus. Answers whether one of them moved it again.
  bool finish_frame(App& app);
  // The rendered frame's path to the focused element, empty when it is not painted.
  FocusPath rendered_focus_path() const;
  // Tells the focus listeners when the draw moved the focus or the window's activity.
  void notify_focus_change(const FocusPath& previous, bool was_active, App& app);

  // Keystrokes that wait for the rest of a binding, with the focus they were typed in.
  struct PendingInput {
    std::vector<Keystroke> keystrokes;
    FocusId focus;
    // Replayed after a second without another key.
    bool timed = false;
    std::optional<Task<void>> timer;
  };
  // The rendered frame's nodes from the root to the focused element (the root alone when
  // nothing focused is painted).
  DispatchPath focused_path() const;
  std::optional<size_t> focused_node() const;
  // Handles a key press (or a lone modifier tap): answers whether it was consumed.
  bool dispatch_keystroke(const KeyDownEvent& event, App& app);
  // Dispatches the bindings' actions in order until one is handled, and reports it.
  bool dispatch_bindings(const std::vector<KeyBinding>& bindings, const Keystroke& keystroke,
                         std::span<const KeyContext> context_stack, App& app);
  void replay(const Replay& step, std::span<const size_t> path, std::span<const KeyContext> context_stack, App& app);
  void arm_pending_timer(App& app);
  void note_input_modality(const PlatformInputEvent& event);
  // Logs a read of the window's state under the key while the App tracks reads.
  void log_state_read(TypeId key) const;
  // A change of the state under the key (see window_state_keys.h).
  void stamp_state_change(TypeId key) const;
  // Ask the platform window's text input handler, taken out for the call and put back;
  // without a handler nothing accepts text.
  bool input_handler_accepts_text(App& app);
  void type_into_input_handler(std::string_view text, App& app);
  // Follows modifier presses; a modifier pressed and released alone comes back as its
  // keystroke.
  std::optional<Keystroke> modifier_only_keystroke(const Modifiers& modifiers);

  AnyWindowHandle handle_;
  std::shared_ptr<PlatformWindow> platform_window_;
  std::shared_ptr<WindowInvalidator> invalidator_;
  std::shared_ptr<FrameCycleState> frame_cycle_;
  std::shared_ptr<CompositionPresenter> presenter_;
  std::unique_ptr<WindowComposition> composition_;
  WindowPaintState paint_;
  std::unique_ptr<LayoutEngine> layout_engine_;
  std::shared_ptr<PlatformAtlas> sprite_atlas_;
  std::unique_ptr<WindowTextSystem> text_system_;
  std::unique_ptr<GlyphCache> glyph_cache_ = std::make_unique<GlyphCache>();
  uint8_t text_rendering_mode_ = 0;
  // Resolves its style when first asked, also for const readers.
  mutable TextStyleStack text_style_stack_;
  std::optional<AnyView> root_view_;
  bool removed_ = false;
  std::optional<DisplayId> display_;
  WindowBounds bounds_;
  bool view_retention_;
  bool scroll_layers_;
  bool full_redraw_ = false;
  WindowAppearance appearance_;
  bool hovered_;
  bool hidden_;
  bool capslock_ = false;
  // The views notified since the last draw, and those that render again in this one.
  EntityIdSet notified_views_;
  EntityIdSet rerender_views_;
  FocusId focus_;
  bool focus_enabled_ = true;
  uint64_t focus_changes_ = 0;
  FocusPath previous_focus_path_;
  std::vector<EntityId> view_stack_;
  ElementIdStack element_id_stack_;
  PathHashStack path_hashes_;
  // The App that owns the window, for the element phases' calls that carry none.
  App* app_ = nullptr;
  std::shared_ptr<FocusMap> focus_map_;
  std::unique_ptr<A11yTreeBuilder> a11y_ =
      std::make_unique<A11yTreeBuilder>(std::make_shared<std::atomic<bool>>(false), false);
  // The tasks that handle what the accessibility service queues for the window, and the
  // context through which they reach it.
  std::shared_ptr<const AsyncWindowContext> a11y_context_;
  std::vector<Task<void>> a11y_tasks_;
  // The read scope of the deferred draw being prepainted or painted, when it was deferred
  // inside retained nodes.
  std::optional<node_recording::DeferredReadScope> deferred_reads_;
  uint64_t next_tooltip_id_ = 0;
  std::optional<ShownTooltip> shown_tooltip_;
  Point<Pixels> mouse_position_{Pixels(-1), Pixels(-1)};  // outside until the pointer moves
  bool default_prevented_ = false;
  ScrollChangeRecords scroll_changes_;
  uint64_t frames_drawn_ = 0;
  GlobalIdInterner global_ids_;
  RetainedWindowState retained_;
  Frame rendered_frame_;
  Frame next_frame_;
  ActionListeners action_listeners_;
  std::optional<PendingInput> pending_input_;
  Modifiers held_modifiers_;
  // The modifiers as the last modifier change reported them, and whether a key or a second
  // modifier came since the one modifier was pressed.
  Modifiers pending_modifier_;
  bool saw_keystroke_ = false;
  InputModality input_modality_ = InputModality::Mouse;
  bool pointer_left_ = false;
  GestureRecognizer gesture_state_;
  std::optional<Task<void>> long_press_task_;
  std::vector<std::pair<WindowControlArea, HitboxId>> window_controls_;
  // The handler the last draw gave the platform window, and the element it came from.
  const PlatformInputHandler* installed_input_handler_ = nullptr;
  FocusId input_handler_owner_;
  HitTest hit_test_;
  // Released by the next button release.
  std::optional<HitboxId> pointer_capture_;
  SubscriberSet<void, WindowObserver> bounds_observers_;
  SubscriberSet<void, WindowObserver> display_observers_;
  SubscriberSet<void, WindowObserver> pending_input_observers_;
  SubscriberSet<void, WindowObserver> activation_observers_;
  SubscriberSet<void, WindowObserver> appearance_observers_;
  SubscriberSet<void, VisibilityObserver> visibility_observers_;
  SubscriberSet<void, FocusListener> focus_listeners_;
  SubscriberSet<void, WindowObserver> focus_lost_listeners_;
};

}  // namespace brix
