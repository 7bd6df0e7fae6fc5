// The window's keyboard side: key presses through the keymap and the rendered frame's
// dispatch tree, keystrokes that wait for the rest of a binding, action dispatch from the
// focus, and tab navigation.
#include <fmt/format.h>

#include "base/log.h"
#include "framework/app/app.h"
#include "framework/scheduler/async.h"
#include "framework/window/window.h"
#include "framework/window/window_log_target.h"

namespace brix {

namespace {

// How long keystrokes wait for the rest of a binding, when they wait timed.
constexpr Duration kPendingInputTimeout{1, 0};

// Compares with the same five names that modifier_only_keystroke gives to a modifier pressed and
// released alone.
bool names_a_modifier(const Keystroke& keystroke) {
  for (std::string_view name : {"shift", "control", "alt", "platform", "function"}) {
    if (keystroke.key == name) return true;
  }
  return false;
}

// Both parameters are taken by value because the coroutine's frame must own them while it waits. A
// window that cannot be updated once the timer ends is logged, and the task finishes normally.
Async<void> pending_input_timeout(AsyncWindowContext context, Task<void> timer) {
  co_await std::move(timer);
  base::Result<void> handled =
      context.update_window([](AnyView, Window& window, App& app) { window.handle_pending_input_timeout(app); });
  if (!handled) {
    LOG_ERROR(kWindowLog, "{}",
              std::move(handled)
                  .error()
                  .context(fmt::format("handling pending input timeout for window {}", context.window_id()))
                  .to_string());
  }
}

}  // namespace

// The reference points into the live pending input, or at a shared empty list when nothing waits.
// The next key may replace that input, so a caller that keeps the keystrokes must copy them.
const std::vector<Keystroke>& Window::pending_keystrokes() const {
  static const std::vector<Keystroke> kNone;
  return pending_input_ ? pending_input_->keystrokes : kNone;
}

// Falls back to the root, node 0, when nothing is focused or the focused element is not in the
// rendered frame, so keys still reach the root's listeners. Only an empty tree gives nullopt.
std::optional<size_t> Window::focused_node() const {
  const DispatchTree& tree = rendered_frame_.dispatch_tree;
  if (!focus_.is_none()) {
    if (std::optional<size_t> node = tree.focusable_node_id(focus_)) return node;
  }
  if (tree.size() == 0) return std::nullopt;
  return 0;
}

DispatchPath Window::focused_path() const {
  std::optional<size_t> node = focused_node();
  return node ? rendered_frame_.dispatch_tree.dispatch_path(*node) : DispatchPath();
}

// Answers whether the window consumed the event. A key press goes through the bindings; other
// events go straight to the listeners on the focused path, and a released modifier may add a
// keystroke of its own.
bool Window::dispatch_key_input(const PlatformInputEvent& event, App& app) {
  if (const auto* key_down = std::get_if<KeyDownEvent>(&event)) {
    // A modifier held during this press is part of a combination, so its release must not count as
    // a lone tap.
    saw_keystroke_ = true;
    bool consumed = dispatch_keystroke(*key_down, app);
    // A key that types text goes on to the platform, which types it.
    bool types_text = key_down->keystroke.key_char && !consumed;
    if (types_text && app.after_action_setting() != App::AfterActionSetting::Never) app.run_after_action_hook(*this);
    return consumed;
  }
  std::optional<Keystroke> alone;
  if (const auto* changed = std::get_if<ModifiersChangedEvent>(&event))
    alone = modifier_only_keystroke(changed->modifiers);
  app.set_propagate_event(true);
  dispatch_key_to_listeners(event, std::nullopt, focused_path(), app);
  bool consumed = !app.propagating();
  // The call stands left of the || so that the lone modifier's keystroke is dispatched even when a
  // listener already consumed the event.
  if (alone) consumed = dispatch_keystroke(KeyDownEvent{*alone, false}, app) || consumed;
  return consumed;
}

// Compares the modifiers now held with those held before, and answers a keystroke when the only
// one held is released with no key or second modifier in between. Shift down, then up, gives
// "shift". Control down, shift down, control up, shift up gives nothing, because the step to two
// held set saw_keystroke_ and going from two to one does not clear it.
std::optional<Keystroke> Window::modifier_only_keystroke(const Modifiers& modifiers) {
  auto count = [](const Modifiers& m) { return m.control + m.alt + m.shift + m.platform + m.function; };
  const Modifiers before = std::exchange(pending_modifier_, modifiers);
  int held = count(modifiers);
  int held_before = count(before);
  std::optional<Keystroke> alone;
  if (held == 0 && held_before == 1 && !saw_keystroke_) {
    const char* name = before.shift      ? "shift"
                       : before.control  ? "control"
                       : before.alt      ? "alt"
                       : before.platform ? "platform"
                                         : "function";
    alone = Keystroke{.key = name, .modifiers = {}, .key_char = std::nullopt};
  }
  // A second modifier held makes a chord, never a modifier alone.
  if (held_before == 0 && held == 1) saw_keystroke_ = false;
  if (held >= 2) saw_keystroke_ = true;
  return alone;
}

// Runs a key press through interceptors, then the keymap, then listeners, and answers true when it
// was consumed. Keystrokes that already wait are matched together with the new one. The result is
// either a longer pending input or a finished match, preceded by any earlier keystrokes to replay.
bool Window::dispatch_keystroke(const KeyDownEvent& event, App& app) {
  const Keystroke& keystroke = event.keystroke;
  // A key whose character comes from its modifiers (AltGr, a dead key) prefers to be typed:
  // a focused field that takes text gets it before any binding.
  bool typed_into_field = event.character_from_modifiers && input_handler_accepts_text(app);
  app.set_propagate_event(true);
  app.call_keystroke_interceptors(KeystrokeEvent{keystroke, nullptr, {}}, *this);
  // Returns before the pending input is looked at, so a key kept by an interceptor leaves a
  // half-entered sequence as it was.
  if (!app.propagating()) return true;

  // Keystrokes typed in an element that lost the focus since lead nowhere now.
  if (pending_input_ && !pending_input_->focus.is_none() && pending_input_->focus != focus_) pending_input_.reset();
  // Moved out so that the member is empty while replayed bindings and listeners run. An earlier
  // timer goes with it and is cancelled when this local ends.
  std::optional<PendingInput> earlier = std::exchange(pending_input_, std::nullopt);

  DispatchPath path = focused_path();
  std::span<const size_t> path_span(path.begin(), path.end());
  const DispatchTree& tree = rendered_frame_.dispatch_tree;
  DispatchResult result =
      tree.dispatch_key(earlier ? std::move(earlier->keystrokes) : std::vector<Keystroke>(), keystroke, path_span);

  // Replays come before the new key is handled, which keeps the effects in the order of typing:
  // with only "ctrl-k ctrl-s" bound, ctrl-k then ctrl-x delivers ctrl-k first.
  for (const Replay& step : result.to_replay) replay(step, path_span, result.context_stack, app);

  if (result.pending.empty()) {
    // A key meant for the text field skips its bindings here but still reaches the key listeners
    // below. If they let it through, the answer is false and the platform can type it.
    bool handled = !typed_into_field && dispatch_bindings(result.bindings, keystroke, result.context_stack, app);
    if (!handled) {
      // Replays and action listeners may have left propagation stopped. It is set again so that
      // the check below reflects this key's listeners alone.
      app.set_propagate_event(true);
      dispatch_key_to_listeners(PlatformInputEvent(event), keystroke, path_span, app);
      handled = !app.propagating();
    }
    notify_all(pending_input_observers_, *this, app);
    return handled;
  }

  // Once timed, a sequence stays timed as it grows. Otherwise a timer is needed if what waits is
  // itself bound, is a single modifier, or could be text for the field. With only "ctrl-k ctrl-s"
  // bound, ctrl-k meets none of these and waits for the next key without limit.
  bool timed = (earlier && earlier->timed) || result.pending_has_binding ||
               (result.pending.size() == 1 && names_a_modifier(result.pending.front())) ||
               (keystroke.key_char && input_handler_accepts_text(app));
  pending_input_ = PendingInput{.keystrokes = std::move(result.pending), .focus = focus_, .timed = timed, .timer = {}};
  if (timed) arm_pending_timer(app);
  notify_all(pending_input_observers_, *this, app);
  app.stop_propagation();
  return true;
}

// Tries the bindings in the order given and stops at the first whose action is handled. Keystroke
// observers hear of that action only, after its listeners have run.
bool Window::dispatch_bindings(const std::vector<KeyBinding>& bindings, const Keystroke& keystroke,
                               std::span<const KeyContext> context_stack, App& app) {
  for (const KeyBinding& binding : bindings) {
    // Looked up for each binding, since listeners that let the previous action through may have
    // moved the focus.
    std::optional<size_t> node = focused_node();
    if (rendered_frame_.dispatch_tree.dispatch_action(*this, node, *binding.action, app, action_listeners_)) {
      app.notify_keystroke_observers(KeystrokeEvent{keystroke, binding.action.get(), context_stack}, *this);
      return true;
    }
  }
  return false;
}

// Gives an earlier keystroke the chances it missed while waiting: its bindings, then the key
// listeners, then its text. It calls dispatch_key_listeners directly, so a replayed key without a
// handled binding is not reported to the keystroke observers. The text is typed here because the
// platform was told the key was consumed when it was first pressed.
void Window::replay(const Replay& step, std::span<const size_t> path, std::span<const KeyContext> context_stack,
                    App& app) {
  if (dispatch_bindings(step.bindings, step.keystroke, context_stack, app)) return;
  app.set_propagate_event(true);
  dispatch_key_listeners(PlatformInputEvent(KeyDownEvent{step.keystroke, false}), path, app);
  if (app.propagating() && step.keystroke.key_char) type_into_input_handler(*step.keystroke.key_char, app);
}

// The handler is taken out of the platform window for the query, because the call also needs this
// window, and must be put back afterwards or later text would find no field. No handler means no
// text is accepted.
bool Window::input_handler_accepts_text(App& app) {
  std::unique_ptr<PlatformInputHandler> handler = platform_window_->take_input_handler();
  if (!handler) return false;
  bool accepts = handler->query_accepts_text_input(*this, app);
  platform_window_->set_input_handler(std::move(handler));
  return accepts;
}

void Window::type_into_input_handler(std::string_view text, App& app) {
  std::unique_ptr<PlatformInputHandler> handler = platform_window_->take_input_handler();
  if (!handler) return;
  handler->dispatch_text_input(text, *this, app);
  platform_window_->set_input_handler(std::move(handler));
}

void Window::arm_pending_timer(App& app) {
  // A further key restarts the second.
  AsyncWindowContext context(id(), app.async_handle());
  BackgroundExecutor background = app.background_executor();
  // The task lives inside the pending input, so dropping that input also cancels its timer.
  pending_input_->timer.emplace(app.foreground_executor().spawn(
      pending_input_timeout(std::move(context), background.timer(kPendingInputTimeout))));
}

// Treats the waiting keystrokes as finished: splits them into the steps they match by themselves
// and replays those in order. If the focus has moved since, they are dropped without replay. Does
// nothing when no input waits.
void Window::handle_pending_input_timeout(App& app) {
  if (!pending_input_) return;
  PendingInput pending = std::move(*pending_input_);
  pending_input_.reset();
  // The timer's own task is running now: let it finish instead of cancelling it.
  if (pending.timer) std::move(*pending.timer).detach();
  if (pending.focus != focus_) return;
  DispatchPath path = focused_path();
  std::span<const size_t> path_span(path.begin(), path.end());
  const DispatchTree& tree = rendered_frame_.dispatch_tree;
  std::vector<Replay> replays = tree.split_pending(pending.keystrokes, path_span);
  // Observers hear that nothing waits before the replayed actions run.
  notify_all(pending_input_observers_, *this, app);
  std::vector<KeyContext> context_stack = tree.context_stack_for_path(path_span);
  for (const Replay& step : replays) replay(step, path_span, context_stack, app);
}

// Unlike focused_node this has no fallback to the root: a focus missing from the rendered frame
// means that no listener runs.
void Window::dispatch_action_at_focus(FocusId focus, const Action& action, App& app) {
  const DispatchTree& tree = rendered_frame_.dispatch_tree;
  if (std::optional<size_t> node = tree.focusable_node_id(focus)) {
    tree.dispatch_action(*this, node, action, app, action_listeners_);
  }
}

// Walks the path from the root to the target in the capture phase and back in the bubble phase. A
// listener that stops propagation ends the whole walk, so a stop during capture also prevents the
// bubble phase.
void Window::dispatch_key_listeners(const PlatformInputEvent& event, std::span<const size_t> path, App& app) {
  const DispatchTree& tree = rendered_frame_.dispatch_tree;
  auto call_node = [&](size_t index, DispatchPhase phase) {
    // A copy, so that a listener which changes the node's list does not disturb this loop.
    std::vector<KeyListener> listeners = tree.node(index).key_listeners;
    for (const KeyListener& listener : listeners) {
      (*listener)(event, phase, *this, app);
      if (!app.propagating()) return false;
    }
    return true;
  };
  for (size_t index : path) {
    if (!call_node(index, DispatchPhase::Capture)) return;
  }
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (!call_node(*it, DispatchPhase::Bubble)) return;
  }
}

// Key listeners come first, then the modifier listeners from the target up to the root, then the
// keystroke observers. A stop at one stage keeps the event from the later ones, so observers see
// an unbound key only if nothing consumed it.
void Window::dispatch_key_to_listeners(const PlatformInputEvent& event, const std::optional<Keystroke>& keystroke,
                                       std::span<const size_t> path, App& app) {
  dispatch_key_listeners(event, path, app);
  if (!app.propagating()) return;
  const DispatchTree& tree = rendered_frame_.dispatch_tree;
  if (const auto* changed = std::get_if<ModifiersChangedEvent>(&event)) {
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      std::vector<ModifiersChangedListener> listeners = tree.node(*it).modifiers_changed_listeners;
      for (const ModifiersChangedListener& listener : listeners) {
        (*listener)(*changed, *this, app);
        if (!app.propagating()) return;
      }
    }
  }
  if (keystroke) {
    std::vector<KeyContext> context_stack = tree.context_stack_for_path(path);
    app.notify_keystroke_observers(KeystrokeEvent{*keystroke, nullptr, context_stack}, *this);
  }
}

void Window::on_modifiers_changed(base::UniqueFunction<void(const ModifiersChangedEvent&, Window&, App&)> listener) {
  // The listener belongs to the frame being built and must be registered again in the next. It is
  // shared because dispatch copies a node's list, while a UniqueFunction itself can only be moved.
  next_frame_.dispatch_tree.add_modifiers_listener(
      std::make_shared<base::UniqueFunction<void(const ModifiersChangedEvent&, Window&, App&)>>(std::move(listener)));
}

void Window::set_focus_id(FocusId id) {
  // Notes the focus for the frame only when the focused element itself is painted; the node below
  // gets its id either way.
  if (!focus_.is_none() && id == focus_) next_frame_.focus = id;
  next_frame_.dispatch_tree.set_focus_id(id);
}

// Moves by the tab stops of the rendered frame, so stops added for the next frame count only after
// a draw. Without a focus the map is asked with no current stop, and without an answer the focus
// stays.
void Window::focus_next(App& app) {
  if (!focus_enabled_) return;
  std::optional<FocusId> current;
  if (!focus_.is_none()) current = focus_;
  if (std::optional<FocusHandle> next = rendered_frame_.tab_stops.next(current)) focus(*next, app);
}

void Window::focus_prev(App& app) {
  if (!focus_enabled_) return;
  std::optional<FocusId> current;
  if (!focus_.is_none()) current = focus_;
  if (std::optional<FocusHandle> prev = rendered_frame_.tab_stops.prev(current)) focus(*prev, app);
}

bool Window::focus_id_contains(FocusId parent, FocusId child) const {
  return rendered_frame_.dispatch_tree.focus_contains(parent, child);
}

std::optional<KeyBinding> Window::binding_for_action(const Action& action) const {
  const DispatchTree& tree = rendered_frame_.dispatch_tree;
  return tree.binding_for_action(action, tree.context_stack());
}

// Looks up the binding as if the handle had the focus, using the key contexts on its path. A
// handle that the rendered frame does not contain gives nullopt.
std::optional<KeyBinding> Window::binding_for_action_in(const Action& action, const FocusHandle& handle) const {
  const DispatchTree& tree = rendered_frame_.dispatch_tree;
  std::optional<size_t> node = tree.focusable_node_id(handle.id());
  if (!node) return std::nullopt;
  DispatchPath path = tree.dispatch_path(*node);
  return tree.binding_for_action(action,
                                 tree.context_stack_for_path(std::span<const size_t>(path.begin(), path.end())));
}

// The one context stands for the whole stack, so neither the focus nor the contexts of the tree's
// nodes play a part.
std::optional<KeyBinding> Window::binding_for_action_in_context(const Action& action, const KeyContext& context) const {
  return rendered_frame_.dispatch_tree.binding_for_action(action, std::span<const KeyContext>(&context, 1));
}

}  // namespace brix
