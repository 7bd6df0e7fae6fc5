#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "framework/keymap/keystroke.h"
#include "framework_windows/native_window_state.h"

// The keyboard messages of a framework window: key events named as the keymaps write keys,
// modifier changes, and typed characters for the framework's text input.
namespace brix_windows {

struct KeystrokeFromKey {
  brix::Keystroke keystroke;
  // Releasing Control, Alt or the Windows key would change the typed text, or a dead key.
  bool character_from_modifiers = false;
};

// The keystroke of a virtual key under the current layout; none for a key without a name.
std::optional<KeystrokeFromKey> keystroke_from_key(uint32_t virtual_key, int64_t lparam, brix::Modifiers modifiers);

// The text the key types with only Shift held; none when it types nothing printable.
std::optional<std::string> shifted_char(uint32_t virtual_key, uint32_t scan_code);

// The unshifted character of the key, letters in lower case; none when it has none.
std::optional<std::string> unshifted_char(uint32_t virtual_key);

struct KeyDownAnswer {
  bool handled = true;
  bool propagate = true;
};

// A key press of a framework window, before it is translated into characters: the loop
// neither translates nor dispatches it when it is handled and must not propagate.
KeyDownAnswer handle_key_down(NativeWindowState& state, uint64_t wparam, int64_t lparam);

// The loop's look at a message before translating it: true when it is a key press the
// framework took, which is then neither translated nor dispatched.
bool take_key_down(const host::win::Message& message);

// Handles a key-up or character message; none means the default processing.
std::optional<int64_t> handle_keyboard_message(NativeWindowState& state, uint32_t message, uint64_t wparam,
                                               int64_t lparam);

}  // namespace brix_windows
