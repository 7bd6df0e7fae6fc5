#pragma once

// What the app's code sets in the kit's text inputs, each through an update of the input's
// entity.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/app/entity_handle.h"
#include "framework/support/shared_string.h"

namespace brix {
class App;
class Window;
}  // namespace brix

namespace brix_kit {
class InputState;
}

namespace kivora::ui::glue {

// Puts an accepted number back into a number input: in decimal, a minus sign before a
// negative value, no grouping and no leading zeros.
void set_input_number(const brix::Entity<brix_kit::InputState>& input, int32_t value, brix::Window& window,
                      brix::App& app);

// Shows a stored number in a number input that does not hold the window's keyboard focus,
// when its text (trimmed) says another; a focused input is left to the user's typing, and so
// is one whose loss of the focus is still to be heard (its commit is still to come).
void sync_input_number(const brix::Entity<brix_kit::InputState>& input, int64_t value, brix::Window& window,
                       brix::App& app);

// Readies the input for a name to be typed: the placeholder and the text given, the
// keyboard focus, and the caret shown at once and blinking again from the start.
void start_typing(const brix::Entity<brix_kit::InputState>& input, brix::SharedString placeholder,
                  std::string_view text, brix::Window& window, brix::App& app);

// Empties the input.
void clear_input(const brix::Entity<brix_kit::InputState>& input, brix::Window& window, brix::App& app);

// The input's text as typed.
std::string input_text(const brix::Entity<brix_kit::InputState>& input, brix::App& app);

}  // namespace kivora::ui::glue
