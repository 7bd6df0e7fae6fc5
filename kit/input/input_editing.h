#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/app/context.h"
#include "framework/app/entity_handle.h"
#include "framework/keymap/keystroke.h"
#include "framework/text_system/line_layout.h"
#include "framework/window/window_input_handler.h"
#include "kit/input/input_state.h"

namespace brix_kit {

// Where the caret before byte `index` of a shaped line stands, from the line's start.
brix::Pixels x_for_index(const brix::LineLayout& layout, size_t index);
// The offset in the value nearest to a point `x` of the window, by the last frame's line.
size_t index_at_window_x(const InputGeometry& geometry, brix::Pixels x);

// A key pressed in a focused input: the editing keys, the clipboard, undo, Enter and, in
// number mode, Up and Down. False for a key the input leaves alone (typed text among them).
bool apply_input_key(const brix::Keystroke& keystroke, InputState& input, brix::Context<InputState>& cx);

// A press of the left button at window x: the caret (Shift extends the selection), a word on
// a double click, the whole value on a triple click; a drag then extends by the same unit.
void press_input(InputState& input, brix::Pixels x, uint64_t click_count, bool extend, brix::Context<InputState>& cx);
void drag_input(InputState& input, brix::Pixels x, brix::Context<InputState>& cx);

// The input's side of the platform's text input and input methods while it holds the focus.
class InputTextHandler final : public brix::InputHandler {
 public:
  explicit InputTextHandler(brix::WeakEntity<InputState> state) : state_(std::move(state)) {}

  std::optional<brix::TextSelection> selected_text_range(bool ignore_disabled_input, brix::Window& window,
                                                         brix::App& app) override;
  std::optional<brix::TextRange> marked_text_range(brix::Window& window, brix::App& app) override;
  void replace_text_in_range(std::optional<brix::TextRange> range, std::string_view text, brix::Window& window,
                             brix::App& app) override;
  void replace_and_mark_text_in_range(std::optional<brix::TextRange> range, std::string_view text,
                                      std::optional<brix::TextRange> new_selected, brix::Window& window,
                                      brix::App& app) override;
  std::optional<brix::Bounds<brix::Pixels>> bounds_for_range(brix::TextRange range, brix::Window& window,
                                                             brix::App& app) override;
  bool accepts_text_input(brix::Window& window, brix::App& app) override;

 private:
  brix::WeakEntity<InputState> state_;
};

}  // namespace brix_kit
