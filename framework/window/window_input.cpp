// The entry of input into a window: the pointer, modifier and modality state it keeps, file
// drags as pointer events, and the routing to the key, mouse and touch sides.
#include <algorithm>

#include "framework/app/app.h"
#include "framework/elements/active_drag.h"
#include "framework/elements/element.h"
#include "framework/fast/hover_reads.h"
#include "framework/fast/layers/input_invalidation.h"
#include "framework/window/view.h"
#include "framework/window/window.h"

namespace brix::interactive {

// The view a drag of files from another program shows: nothing, the files are the
// platform's to draw.
struct ExternalPaths {
  std::vector<std::string> paths;
  AnyElement render(Window&, Context<ExternalPaths>&) { return AnyElement(EmptyElement{}); }
};

}  // namespace brix::interactive

namespace brix {

namespace {

// Kinds without a modality of their own give nullopt, so a wheel, key-up or modifier event leaves
// the last modality standing.
std::optional<InputModality> modality_of(const PlatformInputEvent& event) {
  if (std::holds_alternative<KeyDownEvent>(event)) return InputModality::Keyboard;
  if (std::holds_alternative<MouseDownEvent>(event) || std::holds_alternative<MouseMoveEvent>(event)) {
    return InputModality::Mouse;
  }
  if (std::holds_alternative<TouchEvent>(event)) return InputModality::Touch;
  return std::nullopt;
}

bool is_key_event(const PlatformInputEvent& event) {
  return std::holds_alternative<KeyDownEvent>(event) || std::holds_alternative<KeyUpEvent>(event) ||
         std::holds_alternative<ModifiersChangedEvent>(event);
}

// A file drag leaving the window, or given up, keeps the pointer's state as it was.
bool leaves_pointer_alone(const PlatformInputEvent& event) {
  // Reads the phase of the platform's event, before record_input_state can replace a file drag
  // with a pointer event.
  const auto* drop = std::get_if<FileDropEvent>(&event);
  return drop && (drop->phase == FileDropPhase::Exited || drop->phase == FileDropPhase::Ended);
}

}  // namespace

// Redraws when the modality differs from the stored one; a run of mouse moves after the first
// costs nothing here.
void Window::note_input_modality(const PlatformInputEvent& event) {
  std::optional<InputModality> modality = modality_of(event);
  if (!modality || *modality == input_modality_) return;
  input_modality_ = *modality;
  stamp_state_change(input_modality_key());
  refresh();
}

// Returns the event that dispatch goes on with. Pointer and modifier events come back as they
// were, after updating the stored state, while an entering, pending or submitted file drag becomes
// a mouse event. Kinds not named here, such as pressure or touch, pass through without changing
// any state.
PlatformInputEvent Window::record_input_state(PlatformInputEvent event, App& app) {
  auto record = [this](Point<Pixels> position, const Modifiers& modifiers) {
    mouse_position_ = position;
    held_modifiers_ = modifiers;
  };
  if (auto* changed = std::get_if<ModifiersChangedEvent>(&event)) {
    held_modifiers_ = changed->modifiers;
    capslock_ = changed->capslock;
  } else if (auto* down = std::get_if<MouseDownEvent>(&event)) {
    record(down->position, down->modifiers);
  } else if (auto* up = std::get_if<MouseUpEvent>(&event)) {
    record(up->position, up->modifiers);
  } else if (auto* move = std::get_if<MouseMoveEvent>(&event)) {
    record(move->position, move->modifiers);
  } else if (auto* exited = std::get_if<MouseExitEvent>(&event)) {
    // The position is left out on purpose: mouse_position_ keeps the last place inside the window.
    held_modifiers_ = exited->modifiers;
  } else if (auto* wheel = std::get_if<ScrollWheelEvent>(&event)) {
    record(wheel->position, wheel->modifiers);
  } else if (auto* pinch = std::get_if<PinchEvent>(&event)) {
    record(pinch->position, pinch->modifiers);
  } else if (auto* press = std::get_if<LongPressEvent>(&event)) {
    // Phase 0 is the start of the press, so a press begun at (35, 35) and now at (40, 40) records
    // (35, 35); later phases record the current position.
    mouse_position_ = press->phase == 0 ? press->start_position : press->position;
  } else if (auto* drag = std::get_if<TouchDragEvent>(&event)) {
    mouse_position_ = drag->position;
  } else if (auto* gesture = std::get_if<GestureEvent>(&event)) {
    mouse_position_ = gesture->position;
  } else if (auto* drop = std::get_if<FileDropEvent>(&event)) {
    switch (drop->phase) {
      case FileDropPhase::Entered:
        mouse_position_ = drop->position;
        // A drag already under way is kept, so a second Entered neither replaces its value nor
        // builds another view.
        if (!app.active_drag()) {
          // The drag's value is a shared, immutable list, while the view holds a separate copy of
          // the paths.
          auto paths = std::make_shared<const std::vector<std::string>>(drop->paths);
          Entity<interactive::ExternalPaths> view = app.new_entity<interactive::ExternalPaths>(
              [&](Context<interactive::ExternalPaths>&) { return interactive::ExternalPaths{drop->paths}; });
          app.active_drag() = AnyBox::make<ActiveDrag>(
              ActiveDrag{AnyView::of(view), AnyBox::make<std::shared_ptr<const std::vector<std::string>>>(paths),
                         drop->position, std::nullopt});
          refresh();
        }
        // Left is reported as held, so listeners see the move of an ordinary drag. The stored
        // modifiers stay as they were.
        return MouseMoveEvent{drop->position, MouseButton::Left, {}};
      case FileDropPhase::Pending:
        mouse_position_ = drop->position;
        return MouseMoveEvent{drop->position, MouseButton::Left, {}};
      case FileDropPhase::Submit:
        mouse_position_ = drop->position;
        // The active drag is still set here, so the dispatch of this release can find what is
        // being dropped.
        return MouseUpEvent{MouseButton::Left, drop->position, {}, 1};
      case FileDropPhase::Exited:
      case FileDropPhase::Ended:
        // The drag is dropped before dispatch, but the event itself goes on unchanged and
        // listeners hear it as a file drop.
        app.active_drag().reset();
        refresh();
        break;
    }
  }
  return event;
}

DispatchEventResult Window::dispatch_input(PlatformInputEvent event, App& app) {
  // Taken before the modality and state are updated, so that a change made by those steps counts
  // at the end too.
  uint64_t changes = invalidator_->change_count();
  note_input_modality(event);
  // An exit sets the flag and a later event of another kind clears it, apart from a file drag's
  // Exited or Ended. It must be set before listeners run, because hit testing depends on it.
  if (!leaves_pointer_alone(event)) pointer_left_ = std::holds_alternative<MouseExitEvent>(event);
  // Both flags carry the listeners' answer for one event, so they start afresh here and are read
  // again after dispatch.
  app.set_propagate_event(true);
  default_prevented_ = false;
  // Saved first because record_input_state overwrites both; note_input_state then gets the old
  // values beside the window that holds the new ones.
  Point<Pixels> previous_position = mouse_position_;
  Modifiers previous_modifiers = held_modifiers_;
  event = record_input_state(std::move(event), app);
  note_input_state(previous_position, previous_modifiers, *this, app);
  window_layers::invalidate_layers_for_input(*this, event, app);

  bool consumed = false;
  if (is_key_event(event)) {
    // Keys go where the frame on screen says: a focus or binding changed since is drawn first.
    draw_if_dirty(app);
    consumed = dispatch_key_input(event, app);
  } else if (const auto* touch = std::get_if<TouchEvent>(&event)) {
    // Touch events have their own path, so they are tested before the conversion to a mouse event.
    dispatch_touch(*touch, app);
    consumed = !app.propagating();
  } else if (std::optional<MouseEvent> mouse = as_mouse_event(event)) {
    dispatch_mouse_listeners(*mouse, app);
    consumed = !app.propagating();
  }
  window_layers::carry_over_scroll_notifications(*this, app);

  // An event that invalidated nothing does not count towards the burst.
  if (invalidator_->change_count() != changes) input_burst().record_input(app.background_executor().now());
  return DispatchEventResult{.propagate = !consumed, .default_prevented = default_prevented_};
}

void Window::dispatch_deferred_input(PlatformInputEvent event, App& app) {
  const auto* key_down = std::get_if<KeyDownEvent>(&event);
  // The text is copied out because key_down points into the event, which the next line moves away.
  // It is typed only if dispatch left the key unconsumed, so a key bound to an action does not
  // also insert its character.
  std::optional<std::string> text = key_down ? key_down->keystroke.key_char : std::nullopt;
  DispatchEventResult result = dispatch_input(std::move(event), app);
  if (text && result.propagate) type_into_input_handler(*text, app);
}

// Takes the larger of the two insets on each edge, then intersects what remains with the visual
// viewport.
Bounds<Pixels> Window::safe_area_bounds() const {
  auto [first, second] = platform_window_->insets();
  auto larger = [](Pixels a, Pixels b) { return std::max(a.value, b.value); };
  Size<Pixels> viewport = platform_window_->content_size();
  float w = viewport.width.value;
  float h = viewport.height.value;
  // The upper limit is raised to 0 because std::clamp needs its lower bound not to exceed its
  // upper one.
  float x0 = std::clamp(larger(first.left, second.left), 0.0f, std::max(w, 0.0f));
  float y0 = std::clamp(larger(first.top, second.top), 0.0f, std::max(h, 0.0f));
  // The far edge is kept from falling before the near one. In a window 800 wide, a left inset of
  // 1000 gives x0 = 800, and a right inset of 900 gives -100, raised to 800: an empty width.
  float x1 = std::max(w - std::max(larger(first.right, second.right), 0.0f), x0);
  float y1 = std::max(h - std::max(larger(first.bottom, second.bottom), 0.0f), y0);
  Bounds<Pixels> content = platform_window_->visual_viewport();
  float left = std::max(x0, content.origin.x.value);
  float top = std::max(y0, content.origin.y.value);
  float right = std::min(x1, content.origin.x.value + content.size.width.value);
  float bottom = std::min(y1, content.origin.y.value + content.size.height.value);
  // The viewport may not overlap the inset area at all, so negative extents become 0.
  return {{Pixels(left), Pixels(top)}, {Pixels(std::max(right - left, 0.0f)), Pixels(std::max(bottom - top, 0.0f))}};
}

// Lets dispatch_input bring the frame up to date before a key is routed; a clean window is left
// alone.
void Window::draw_if_dirty(App& app) {
  // A window without its root view has nothing to draw yet.
  if (root_view_ && invalidator_->is_dirty()) draw(app).clear(app.element_arena());
}

}  // namespace brix
