/*
 * Creates a window around its native one, routes platform events into it and carries each frame
 * from drawing to the swap of two frame records. draw() fills next_frame_, and finish_frame()
 * swaps it with rendered_frame_, which focus, actions and view marking then read as the last
 * finished picture. Platform callbacks know the window by id and reach it through an App update,
 * so one that comes too late fails instead of touching a dead window. Changes between draws mostly
 * end in refresh(), which does nothing while a draw is running.
 */
#include "framework/window/window.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/env_switch.h"
#include "base/log_failure.h"
#include "framework/app/app.h"
#include "framework/app/system_window_tabs.h"
#include "framework/composition/window_composition.h"
#include "framework/elements/deferred.h"
#include "framework/fast/layers/window_layers.h"
#include "framework/layout/layout_engine.h"
#include "framework/platform/presenting_window.h"
#include "framework/scene/rounded_clip_scene.h"
#include "framework/support/arena.h"
#include "framework/text_system/window_text_system.h"
#include "framework/window/reentrant_window.h"
#include "framework/window/rerender_views.h"
#include "framework/window/window_log_target.h"
#include "framework/window/window_placement.h"

namespace brix {

namespace {

// A platform callback that acts on its window at once: an event that finds the App gone,
// busy or quitting, or the window gone, is logged under `what` and dropped.
template <class... Args, class F>
base::UniqueFunction<void(Args...)> acting_on_window(AsyncWindowContext context, const char* what, F f) {
  // what is kept as a bare pointer, so callers have to pass a string that lives on, such as a
  // literal. f and args are borrowed by the inner closure, which runs before update_window
  // returns.
  return [context = std::move(context), what, f = std::move(f)](Args... args) {
    base::log_failure(kWindowLog, fmt::format("{}{}", what, context.window_id()),
                      context.update_window([&](AnyView, Window& window, App& app) { f(window, app, args...); }));
  };
}
}  // namespace

// Switches read for every new window: on unless set to exactly "0".
static bool window_switch_on(const char* name) { return base::env_switch(name, {}, {"0"}).value_or(true); }

// Members are initialised in the order of their declaration, so platform_window_ has to be
// declared before frame_cycle_, display_ and the others that read it here.
Window::Window(base::PassKey<Window>, AnyWindowHandle handle, std::shared_ptr<PlatformWindow> platform_window,
               WindowBounds bounds, std::shared_ptr<TextSystem> text_system, Instant created)
    : handle_(handle),
      platform_window_(std::move(platform_window)),
      invalidator_(WindowInvalidator::make()),
      frame_cycle_(std::make_shared<FrameCycleState>(created, platform_window_->is_active())),
      composition_(std::make_unique<WindowComposition>()),
      text_system_(std::make_unique<WindowTextSystem>(std::move(text_system))),
      display_(platform_window_->display()),
      bounds_(bounds),
      view_retention_(window_switch_on("BRIX_VIEW_RETENTION")),
      scroll_layers_(window_switch_on("BRIX_SCROLL_LAYERS")),
      appearance_(platform_window_->appearance()),
      hovered_(platform_window_->is_hovered()),
      hidden_(platform_window_->is_hidden()) {
  paint_.scale_factor = platform_window_->scale_factor();
  paint_.viewport_size = platform_window_->content_size();
  // Only some platform windows can present scenes; for the others the presenter and the atlas keep
  // their initial values.
  if (auto* presenting = dynamic_cast<PresentingWindow*>(platform_window_.get())) {
    presenter_ = presenting->presenter();
    sprite_atlas_ = presenting->sprite_atlas();
  }
  layout_engine_ = std::make_unique<LayoutEngine>();
}

// Members go in this order, not in reverse declaration order: the invalidator first, so
// nothing asks the native window for frames while it goes, and the native window before the
// observers and records its callbacks might still reach.
Window::~Window() {
  invalidator_.reset();
  platform_window_.reset();
  display_observers_ = {};
  root_view_.reset();
  element_id_stack_.clear();
  global_ids_.clear();
  view_stack_.clear();
  rendered_frame_.clear();
  next_frame_.clear();
  // The frame request callback was given a share of this state, so the queued callbacks are
  // dropped by hand and don't wait for the last owner to go.
  frame_cycle_->next_frame_callbacks.clear();
  bounds_observers_ = {};
  pending_input_observers_ = {};
}

base::Result<std::unique_ptr<Window>> Window::create(WindowId id, TypeId root_type, WindowParams params, App& app) {
  AnyWindowHandle handle{id, root_type};
  // Copied out now, because params is moved into open_window below while install_callbacks still
  // needs the intervals.
  FrameIntervals intervals{params.inactive_frame_interval, params.power_saving_frame_interval,
                           params.pressure_frame_interval};
  WindowPlacement placement = place_window(app, params);
  params.display_id = placement.display_id;
  params.bounds = placement.bounds;
  // A failed open returns from here, before a Window exists or the tab controller has heard of it.
  std::unique_ptr<PlatformWindow> opened = TRY(app.platform().open_window(handle, std::move(params)));
  auto window =
      std::make_unique<Window>(base::PassKey<Window>(), handle, std::shared_ptr<PlatformWindow>(std::move(opened)),
                               placement.bounds, app.text_system(), app.background_executor().now());
  PlatformWindow& native = *window->platform_window_;
  app::SystemWindowTabController::set_if_unset(app, native.tab_bar_visible());
  if (std::optional<std::vector<SystemWindowTab>> tabs = native.tabbed_windows()) {
    app::SystemWindowTabController::add_window(app, id, std::move(*tabs));
  }
  if (placement.bounds.state == WindowState::Maximized) native.zoom();
  if (placement.bounds.state == WindowState::Fullscreen) native.toggle_fullscreen();
  window->app_ = &app;
  window->focus_map_ = app.focus_handles();
  hover_freeze::enable(*window->retained_.hover_freeze,
                       [executor = app.background_executor()] { return executor.now(); });
  // The two frames trade places at the end of each draw, so both dispatch trees need the keymap.
  window->rendered_frame_.dispatch_tree.set_keymap(app.keymap());
  window->next_frame_.dispatch_tree.set_keymap(app.keymap());
  window->install_callbacks(app, intervals);
  window->install_accessibility(app);
  // Mapping comes last, when the callbacks are in place for events it may bring. Its failure ends
  // the program, unlike a failed open, which is returned to the caller.
  if (base::Result<void> mapped = native.map(); !mapped) {
    base::fatal(fmt::format("mapping window {} failed: {}", id, mapped.error().to_string()));
  }
  return window;
}

void Window::install_callbacks(App& app, FrameIntervals intervals) {
  // Holds the window's id and a handle to the App, not a pointer to the window, so the callbacks
  // may outlive both.
  AsyncWindowContext context(id(), app.async_handle());
  // The native window is going away, maybe in the middle of an update: the window leaves the
  // App once the App is free.
  platform_window_->on_close([context] {
    spawn_local_task(context, [context] {
      WindowId id = context.window_id();
      // Updates the App and not the window, since the tab controller has to be told even when the
      // window is already gone.
      base::Result<void> closed = context.update([id](App& app) {
        // A window already gone from its slot (closed before, or the slot reused) has nothing
        // left to remove; the tab controller still hears that it left.
        if (app.window_handle(id)) {
          base::log_failure(kWindowLog, fmt::format("handling close for window {}", id),
                            app.update_window(id, [](AnyView, Window& window, App&) { window.remove(); }));
        }
        app::SystemWindowTabController::update_for_window(app, id);
      });
      // Reports that the App itself couldn't be updated; a failure to remove the window is logged
      // inside.
      base::log_failure(kWindowLog, fmt::format("handling close for window {}", id), closed);
    });
  });
  platform_window_->on_request_frame(
      FrameRequestCallback(handle_, context, intervals, frame_cycle_, invalidator_,
                           [executor = app.background_executor()] { return executor.now(); }));
  // The invalidator starts dirty: the first frame is asked for before any other callback can
  // dirty the window, and before the caller builds the root view.
  invalidator_->set_frame_request_handle(platform_window_->frame_request_handle());
  if (invalidator_->is_dirty()) invalidator_->request_frame();
  // Observers may open windows or restyle: they run once the App is free, never inside the
  // platform's notification.
  platform_window_->on_appearance_changed([context] {
    spawn_local_task(context, [context] {
      base::log_failure(
          kWindowLog, fmt::format("handling appearance change for window {}", context.window_id()),
          context.update_window([](AnyView, Window& window, App& app) { window.appearance_changed(app); }));
    });
  });
  platform_window_->on_active_status_change(
      acting_on_window<bool>(context, "handling active status change for window ",
                             [](Window& window, App& app, bool active) { window.active_status_changed(active, app); }));
  // The hidden state is read again from the platform window; what the callback says is not used.
  platform_window_->on_visibility_change(
      acting_on_window<bool>(context, "handling visibility change for window ",
                             [](Window& window, App& app, bool) { window.visibility_changed(app); }));
  platform_window_->on_hover_status_change(
      acting_on_window<bool>(context, "handling hover status change for window ",
                             [](Window& window, App&, bool hovered) { window.hover_status_changed(hovered); }));
  // Moves the context away, so a callback that needs it has to be installed above this line.
  ReentrantWindow::install(*platform_window_, std::move(context));
}

void Window::refresh() {
  // A draw clears full_redraw_ when it ends, so a request made meanwhile would be lost; draw()
  // makes up for a focus moved by a listener after end_draw().
  if (invalidator_->is_drawing()) return;
  full_redraw_ = true;
  invalidator_->set_dirty(true);
}

// Takes the notified views, builds the next frame, swaps it in and tells the focus listeners. The
// elements live in the arena until the caller uses the returned value to clear it, which is why
// clearing isn't done in here.
ArenaClearNeeded Window::draw(App& app) {
  ElementArenaScope scope(app.element_arena());
  // Comes before set_dirty(false), so the forced redraw counts for this draw and doesn't leave the
  // window dirty for another.
  if (platform_window_->needs_full_redraw()) refresh();
  // Has to come before draw_roots: the marks are found in the tree of the last finished frame and
  // tell this draw which views to render.
  take_notified_views();
  app.stamp_global_change(this_frame_key());
  retained_.begin_draw();
  {
    // The braces end this borrow before the roots are drawn, since entity reads during the draw
    // are recorded in the same object.
    auto accessed = app.entities().accessed_entities().borrow_mut();
    accessed->stack.clear();
    accessed->base.clear();
  }
  invalidator_->set_dirty(false);
  take_back_input_handler();
  glyph_cache_->next_frame();
  draw_roots(app);
  // Marks serve one draw; left in place, they would make the same views render again in the next.
  rerender_views_.clear();
  sweep_retained_layers();
  retained_.finish_draw(paint_.scale_factor);
  // Stored with the frame before finish_frame() swaps it, because the focus event compares this
  // flag between the old frame and the new.
  next_frame_.window_active = frame_cycle_->active;
  install_input_handler();
  layout_engine_->end_frame();
  // A layout neither used in this frame nor held elsewhere goes now.
  text_system_->line_layout_cache().sync_generation();
  text_system_->line_layout_cache().finish_frame();
  bool focus_moved_by_listener = finish_frame(app);
  // What was read in this draw becomes what the window depends on. The borrow ends with this
  // statement, so the record is free again when the App registers the set.
  EntityIdSet read = std::exchange(app.entities().accessed_entities().borrow_mut()->base, {});
  app.register_entity_dependents(id(), invalidator_, read);
  // Handed back emptied, so the next draw's reads land in its storage.
  app.entities().accessed_entities().borrow_mut()->base = std::move(read);
  apply_cursor_style(app);
  full_redraw_ = false;
  // From here refresh() takes effect again, so the refresh for a moved focus has to stay below
  // this line.
  invalidator_->end_draw();
  hover_freeze::recheck_hover(*this, app);
  // A focus listener that moved the focus gets a frame that shows it.
  if (focus_moved_by_listener) refresh();
  // Drawing doesn't present the frame; it leaves this flag in the state shared with the frame
  // request callback.
  frame_cycle_->needs_present = true;
  return std::move(scope).exit(app.element_arena());
}

void Window::sweep_retained_layers() {
  WindowLayers& layers = *retained_.layers;
  layers.clear_pending();
  layer_policy::end_frame(layers, paint_.viewport_size, paint_.scale_factor);
}

void Window::rerender_view_and_ancestors(EntityId view) {
  // Ancestors are looked up in the last finished frame, as the next one has no tree yet.
  mark_view_and_ancestors(rendered_frame_.dispatch_tree, view, rerender_views_);
  // A view that made no dispatch node is marked all the same.
  rerender_views_.insert(view);
}

void Window::take_notified_views() {
  EntityIdSet taken = invalidator_->take_dirty_views();
  // After the swap, taken holds the set of the draw before, which goes back to the invalidator.
  // The two sets trade places, so their storage can be used again.
  std::swap(notified_views_, taken);
  invalidator_->return_dirty_views(std::move(taken));
  notified_views_.for_each(
      [&](EntityId view) { mark_view_and_ancestors(rendered_frame_.dispatch_tree, view, rerender_views_); });
}

bool Window::finish_frame(App& app) {
  global_ids_.rotate();
  // Must run while rendered_frame_ is still the old frame: after the swap and the clear its
  // element states would be gone.
  FrameElementStates::carry_over(next_frame_.element_states, rendered_frame_.element_states);
  RoundedClipScene::build(next_frame_.scene);
  // The scene sorted its sprites: the animations follow theirs to where they went.
  const std::vector<AnimatedSprite>& placed = next_frame_.scene.animated_sprites;
  // Animations and placed sprites are paired by position, and the loop ends with the shorter list.
  // If the sort moved sprite 0 to place 4, its animation now points to 4.
  for (size_t i = 0; i < next_frame_.sprite_animations.size() && i < placed.size(); ++i) {
    next_frame_.sprite_animations[i].sprite_index = placed[i].sprite_index;
  }
  invalidator_->set_draw_phase(DrawPhase::Focus);
  // The old path and active flag are read before the swap, since both come from rendered_frame_,
  // which is the new frame afterwards.
  FocusPath previous_focus_path = rendered_focus_path();
  bool was_active = rendered_frame_.window_active;
  std::swap(rendered_frame_, next_frame_);
  frame_cycle_->continuous_frame_interval = brix::continuous_frame_interval(rendered_frame_.sprite_animations);
  // This is the old frame by now; clearing it readies it for the next draw.
  next_frame_.clear();
  // A listener that calls focus() or blur() can't get a new frame by itself, as refresh() is
  // ignored during a draw. The comparison tells draw() to ask for one later.
  FocusId focus_seen = focus_;
  notify_focus_change(previous_focus_path, was_active, app);
  return focus_ != focus_seen;
}

FocusPath Window::rendered_focus_path() const {
  // Goes by the focus recorded with the frame, not by focus_, which may have moved since that
  // frame was drawn.
  if (!rendered_frame_.focus) return {};
  return rendered_frame_.dispatch_tree.focus_path(*rendered_frame_.focus);
}

void Window::notify_focus_change(const FocusPath& previous, bool was_active, App& app) {
  FocusPath current = rendered_focus_path();
  bool active = rendered_frame_.window_active;
  // A change of the active flag is reported even when the path stayed the same.
  if (std::ranges::equal(current, previous) && active == was_active) return;
  // Focus counts as lost when the old frame had a path and the new one has none. Listeners can
  // read the old path from previous_focus_path_ while they run; it is emptied right after.
  if (!previous.empty() && current.empty()) {
    previous_focus_path_ = previous;
    notify_all(focus_lost_listeners_, *this, app);
    previous_focus_path_ = {};
  }
  // An inactive window counts as having no focus. If the path stays [a, b] while the window turns
  // inactive, the event goes from [a, b] to empty; on activation it goes from empty to [a, b].
  WindowFocusEvent event{was_active ? previous : FocusPath{}, active ? current : FocusPath{}};
  // A listener that answers false is removed.
  focus_listeners_.retain([&](FocusListener& listener) { return listener(event, *this, app); });
}

Subscription Window::on_focus_change(FocusListener listener) {
  return insert_active(focus_listeners_, std::move(listener));
}

Subscription Window::on_focus_lost(WindowObserver listener) {
  return insert_active(focus_lost_listeners_, std::move(listener));
}

void Window::active_status_changed(bool active, App& app) {
  // Only a real change is stamped; the observers and the refresh below run even when the platform
  // repeats the same state.
  if (frame_cycle_->active != active) stamp_state_change(window_status_key());
  frame_cycle_->active = active;
  // Keys may have been pressed or released while another window was active, so their state is read
  // anew.
  held_modifiers_ = platform_window_->modifiers();
  capslock_ = platform_window_->capslock();
  notify_all(activation_observers_, *this, app);
  // Also refreshes the window and runs the bounds observers, so these must expect calls in which
  // the bounds are the same as before.
  bounds_changed(app);
  refresh();
  app::SystemWindowTabController::record_activation(app, id());
}

Subscription Window::observe_activation(WindowObserver observer) {
  return insert_active(activation_observers_, std::move(observer));
}

void Window::appearance_changed(App& app) {
  // The new value and its stamp are in place before the observers run, so they see the new
  // appearance.
  appearance_ = platform_window_->appearance();
  stamp_state_change(window_status_key());
  notify_all(appearance_observers_, *this, app);
}

Subscription Window::observe_appearance(WindowObserver observer) {
  return insert_active(appearance_observers_, std::move(observer));
}

void Window::hover_status_changed(bool hovered) {
  if (hovered_ != hovered) stamp_state_change(window_status_key());
  hovered_ = hovered;
  refresh();
}

void Window::visibility_changed(App& app) {
  bool hidden = platform_window_->is_hidden();
  // A repeated report stops here, so observers hear of real changes only.
  if (hidden == hidden_) return;
  hidden_ = hidden;
  notify_all(visibility_observers_, *this, app, hidden);
}

Subscription Window::observe_visibility(VisibilityObserver observer) {
  return insert_active(visibility_observers_, std::move(observer));
}

bool Window::is_maximized() const { return platform_window_->window_bounds().state == WindowState::Maximized; }

bool Window::is_fullscreen() const { return platform_window_->window_bounds().state == WindowState::Fullscreen; }

void Window::bounds_changed(App& app) {
  bounds_ = platform_window_->window_bounds();
  std::vector<WindowStackEntry>& stack = app.window_stack();
  // Searches from the back and updates the first match; a window that isn't on the stack leaves it
  // as it is.
  for (auto entry = stack.rbegin(); entry != stack.rend(); ++entry) {
    if (entry->id == id()) {
      entry->bounds = bounds_;
      entry->display = display_;
      break;
    }
  }
  refresh();
  notify_all(bounds_observers_, *this, app);
}

void Window::display_changed(WindowId id, App& app) {
  // Answers whether the App knows the window's new display; a window on no display counts as
  // known. The window is updated twice, so that the App can refresh its list in between, outside a
  // window update, and observers then find the list up to date.
  base::Result<bool> known = app.update_window(id, [](AnyView, Window& window, App& app) {
    window.display_ = window.platform_window_->display();
    return !window.display_ || app.has_display(*window.display_);
  });
  // A failed update isn't taken for an unknown display: it skips the refresh and is only logged.
  if (known && !*known) app.refresh_displays();
  base::log_failure(kWindowLog, fmt::format("handling display change for window {}", id), known);
  base::log_failure(
      kWindowLog, fmt::format("notifying display observers for window {}", id),
      app.update_window(id, [](AnyView, Window& window, App& app) { window.notify_display_observers(app); }));
}

void Window::clear_pending_keystrokes(App& app) {
  pending_input_.reset();
  // The input is dropped at once, but the observers wait until the App is free, because callers
  // are often inside an update of this window. The id is looked up then, and a window closed
  // meanwhile is passed over without a log entry.
  app.defer([id = id()](App& app) {
    base::Result<void> ignored = app.update_window(
        id, [](AnyView, Window& window, App& app) { notify_all(window.pending_input_observers_, window, app); });
    (void)ignored;
  });
}

std::optional<FocusHandle> Window::focused(App& app) const {
  if (focus_.is_none()) return std::nullopt;
  return FocusHandle::for_id(focus_, app.focus_handles());
}

void Window::focus(const FocusHandle& handle, App& app) {
  // Focusing the handle that already has focus changes nothing, so keystrokes waiting for the rest
  // of a sequence are kept.
  if (!focus_enabled_ || focus_ == handle.id()) return;
  focus_ = handle.id();
  ++focus_changes_;
  stamp_state_change(focus_key());
  clear_pending_keystrokes(app);
  refresh();
}

void Window::blur(App& app) {
  // Unlike in focus(), pending keystrokes are dropped even when focus is disabled.
  clear_pending_keystrokes(app);
  if (!focus_enabled_) return;
  // The count and the stamp change only if something had focus, while the refresh below is asked
  // for either way.
  if (!focus_.is_none()) {
    ++focus_changes_;
    stamp_state_change(focus_key());
  }
  focus_ = FocusId{};
  refresh();
}

void Window::request_animation_frame() {
  // The view to notify is the top of the view stack, so a call from outside rendering would have
  // no view to build again.
  if (view_stack_.empty()) base::fatal("request_animation_frame called while no view is being rendered");
  // The view notifies itself just before the next frame draws, so it is built again then,
  // for as long as it keeps asking.
  depend_on_this_frame();
  window_layers::note_animation_request(*this, view_stack_.back());
  on_next_frame([view = view_stack_.back()](Window&, App& app) { app.notify(view); });
  platform_window_->request_frame();
  invalidator_->request_frame();
}

void Window::on_action(TypeId action_type, ActionListener listener) {
  // These listeners belong to the window and not to a node, so is_action_available() finds them
  // whatever has focus.
  action_listeners_[action_type].push_back(std::move(listener));
}

bool Window::is_action_available(const Action& action) const {
  auto found = action_listeners_.find(action.type_id());
  if (found != action_listeners_.end() && !found->second.empty()) return true;
  // With no window listener, the answer depends on the focused node in the last finished frame;
  // without such a node the action isn't available.
  std::optional<size_t> node = focused_node();
  return node && rendered_frame_.dispatch_tree.is_action_available(action, *node);
}

void Window::defer_with_focus(std::unique_ptr<Action> action, App& app) {
  // The focused node is looked up when the deferred call runs, so a focus change made before then
  // decides where the action goes. The closure owns the action until that time.
  app.defer([id = id(), action = std::move(action)](App& app) {
    base::Result<void> dispatched = app.update_window(id, [&](AnyView, Window& window, App& app) {
      window.rendered_frame_.dispatch_tree.dispatch_action(window, window.focused_node(), *action, app,
                                                           window.action_listeners_);
    });
    base::log_failure(kWindowLog, fmt::format("dispatching action for window {}", id), dispatched);
  });
}

void Window::defer(WindowObserver callback, App& app) {
  // If the window is gone by then, the callback is dropped in silence, while defer_with_focus()
  // logs that case.
  app.defer([id = id(), callback = std::move(callback)](App& app) mutable {
    base::Result<void> ignored =
        app.update_window(id, [&](AnyView, Window& window, App& app) { callback(window, app); });
    (void)ignored;
  });
}

void Window::defer(base::UniqueFunction<void(ElementWindow&, App&)> f, App& app) {
  // Naming WindowObserver picks the overload above; the wrapper passes the Window on as the
  // ElementWindow that f expects.
  defer(WindowObserver([f = std::move(f)](Window& window, App& app) mutable { f(window, app); }), app);
}

void Window::notify_display_observers(App& app) { notify_all(display_observers_, *this, app); }

std::optional<WindowControlArea> Window::hit_test_window_control() const {
  // Areas are tried in their stored order, so where two of them are hit the earlier one wins.
  for (const auto& [area, hitbox] : window_controls_) {
    if (hit_test_.contains(hitbox)) return area;
  }
  return std::nullopt;
}

Subscription Window::observe_bounds(WindowObserver observer) {
  return insert_active(bounds_observers_, std::move(observer));
}

Subscription Window::observe_display(WindowObserver observer) {
  return insert_active(display_observers_, std::move(observer));
}

Subscription Window::observe_pending_input(WindowObserver observer) {
  return insert_active(pending_input_observers_, std::move(observer));
}

}  // namespace brix
