#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/app/context.h"
#include "framework/elements/drawn_bounds.h"
#include "framework/focus/focus_map.h"
#include "framework/geometry/geometry.h"
#include "framework/scheduler/task.h"
#include "framework/support/shared_string.h"
#include "framework/text_system/line_layout.h"
#include "kit/input/text_edit.h"

namespace brix {
class Window;
}

namespace brix_kit {

enum class StepDirection : uint8_t { increase, decrease };

// What an input tells its subscribers.
namespace input_event {
// Enter pressed; `secondary` while the platform's secondary modifier (Ctrl) was held.
struct PressEnter {
  bool secondary = false;
  friend bool operator==(const PressEnter&, const PressEnter&) = default;
};
// The value changed by the user's hand (never by `set_value`).
struct Change {
  friend bool operator==(const Change&, const Change&) = default;
};
struct Focus {
  friend bool operator==(const Focus&, const Focus&) = default;
};
struct Blur {
  friend bool operator==(const Blur&, const Blur&) = default;
};
// A number input's step control, or Up or Down on the keyboard; the value is the owner's to
// change.
struct Step {
  StepDirection direction = StepDirection::increase;
  friend bool operator==(const Step&, const Step&) = default;
};
}  // namespace input_event

using InputEvent = std::variant<input_event::PressEnter, input_event::Change, input_event::Focus, input_event::Blur,
                                input_event::Step>;

// Where the last frame drew the input's line, shared with the frame's listeners: the mouse
// maps points to offsets through it, and the next render keeps the caret in view with it.
struct InputGeometry {
  brix::DrawnBounds line;
  brix::Bounds<brix::Pixels> line_bounds() const { return line.in_window(); }
  std::shared_ptr<const brix::LineLayout> layout;
  // How far the line is scrolled to the left.
  brix::Pixels scroll_x{0};
};

// A single-line text input's state, one entity per input: its value being edited, its
// placeholder, its keyboard focus and its caret's blinking. An element (`TextInput`,
// `NumberInput`) draws it; subscribers hear an `InputEvent`.
class InputState {
 public:
  InputState(brix::Window& window, brix::Context<InputState>& cx);

  void set_placeholder(brix::SharedString text) { placeholder_ = std::move(text); }
  const brix::SharedString& placeholder() const { return placeholder_; }
  const std::string& value() const { return edit_.value(); }
  const std::string& text() const { return edit_.value(); }
  // Replaces the value, caret at its end; tells no subscriber, since the owner did it.
  void set_value(std::string_view text, brix::Window& window, brix::Context<InputState>& cx);
  void move_to_end(brix::Context<InputState>& cx);

  // A number input: step controls beside the value, and Up and Down step it.
  void set_number_mode(bool on, brix::Context<InputState>& cx);
  bool number_mode() const { return number_mode_; }

  void focus(brix::Window& window);
  bool is_focused(const brix::Window& window) const;
  const brix::FocusHandle& focus_handle() const { return focus_handle_; }

  // The caret shows at once and blinks from now.
  void restart_blink(brix::Context<InputState>& cx);
  bool caret_visible() const { return caret_visible_; }

  const TextEdit& edit() const { return edit_; }
  TextEdit& edit_mut() { return edit_; }
  const std::shared_ptr<InputGeometry>& geometry() const { return geometry_; }

  // ---- What the input's element and listeners do to it
  // After the user's edit: the caret restarts, subscribers hear of a changed value.
  void edited(bool changed, brix::Context<InputState>& cx);
  // Notes the focus the window gives it now, telling subscribers when it came or went.
  void sync_focus(bool focused, brix::Context<InputState>& cx);
  bool was_focused() const { return was_focused_; }
  // The blink timer's step: the caret shows or hides, and the next step is timed.
  void blink_step(brix::Context<InputState>& cx);
  // The click count of the press that started the drag now under way, none without one.
  std::optional<uint64_t> drag_clicks;
  // Where a drag by words or by the whole value started.
  TextEdit::Range drag_origin;

 private:
  void schedule_blink(brix::Context<InputState>& cx);

  TextEdit edit_;
  brix::SharedString placeholder_;
  bool number_mode_ = false;
  brix::FocusHandle focus_handle_;
  bool was_focused_ = false;
  bool caret_visible_ = true;
  std::optional<brix::Task<void>> blink_;
  std::shared_ptr<InputGeometry> geometry_ = std::make_shared<InputGeometry>();
};

}  // namespace brix_kit
