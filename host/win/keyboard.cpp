#include "host/win/keyboard.h"

#include <atomic>
#include <mutex>
#include <optional>

#include "host/win/xkb_keyboard.h"

namespace host::win {
namespace {

std::mutex keyboard_mutex;
std::unique_ptr<detail::XkbKeyboard> current_keyboard;
bool default_tried = false;

// The keyboard as the window system last reported it.
std::array<std::atomic<uint8_t>, 256> key_states{};
// The keyboard as of the last input message this thread took from its queue: a message is
// handled with the keys as they were when it happened, not as they are by the time the loop
// gets to it. Unset until the thread takes its first input message.
thread_local std::optional<KeyboardState> synced_key_states;

}  // namespace

namespace detail {

void set_keyboard(std::unique_ptr<XkbKeyboard> keyboard) {
  std::lock_guard lock(keyboard_mutex);
  current_keyboard = std::move(keyboard);
  default_tried = current_keyboard != nullptr;
}

std::unique_lock<std::mutex> lock_keyboard() { return std::unique_lock(keyboard_mutex); }

XkbKeyboard* keyboard_locked() {
  if (!current_keyboard && !default_tried) {
    default_tried = true;
    if (auto made = XkbKeyboard::from_default_rules(); made.ok()) current_keyboard = std::move(made).take();
  }
  return current_keyboard.get();
}

void set_key_down(uint32_t virtual_key, bool down) {
  if (virtual_key > 0xFF) return;
  if (down) key_states[virtual_key] |= 0x80;
  else key_states[virtual_key] &= 0x7F;
}

void set_key_toggled(uint32_t virtual_key, bool on) {
  if (virtual_key > 0xFF) return;
  if (on) key_states[virtual_key] |= 0x01;
  else key_states[virtual_key] &= 0xFE;
}

bool key_down(uint32_t virtual_key) { return virtual_key <= 0xFF && (key_states[virtual_key] & 0x80); }

KeyboardState live_keyboard_state() {
  KeyboardState state;
  for (size_t i = 0; i < state.size(); ++i) state[i] = key_states[i];
  return state;
}

void sync_key_state(const KeyboardState& state) { synced_key_states = state; }

}  // namespace detail

uint8_t key_state(uint32_t virtual_key) {
  if (virtual_key > 0xFF) return 0;
  return synced_key_states ? (*synced_key_states)[virtual_key] : key_states[virtual_key].load();
}

KeyboardState keyboard_state() { return synced_key_states ? *synced_key_states : detail::live_keyboard_state(); }

int to_unicode(uint32_t virtual_key, uint32_t scan_code, const KeyboardState& state, std::u16string& out) {
  out.clear();
  auto lock = detail::lock_keyboard();
  auto* keyboard = detail::keyboard_locked();
  if (!keyboard) return 0;
  uint32_t keycode = scan_code ? scan_code + 8 : keyboard->keycode_for(virtual_key);
  if (!keycode || keyboard->virtual_key(keycode) != virtual_key) keycode = keyboard->keycode_for(virtual_key);
  if (!keycode) return 0;
  return keyboard->to_unicode(keycode, state, out);
}

uint32_t map_virtual_key(uint32_t code, KeyMapping mapping) {
  auto lock = detail::lock_keyboard();
  auto* keyboard = detail::keyboard_locked();
  if (!keyboard) return 0;
  switch (mapping) {
    case KeyMapping::virtual_key_to_scan_code: {
      uint32_t keycode = keyboard->keycode_for(code);
      return keycode >= 8 ? keycode - 8 : 0;
    }
    case KeyMapping::virtual_key_to_char: {
      uint32_t keycode = keyboard->keycode_for(code);
      return keycode ? keyboard->unshifted_char(keycode) : 0;
    }
    case KeyMapping::scan_code_to_virtual_key:
      return keyboard->virtual_key(code + 8);
  }
  return 0;
}

KeyboardLayout keyboard_layout() {
  auto lock = detail::lock_keyboard();
  auto* keyboard = detail::keyboard_locked();
  return keyboard ? keyboard->layout() : KeyboardLayout{};
}

}  // namespace host::win
