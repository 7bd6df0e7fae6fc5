#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/result.h"
#include "host/win/keyboard.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace host::win::detail {

// A keymap with its live state, and the mapping between its keycodes and virtual keys.
class XkbKeyboard {
 public:
  // The default layout of the system's keymap rules; used without a window system.
  static base::Result<std::unique_ptr<XkbKeyboard>> from_default_rules();
  // Takes ownership of the three objects.
  XkbKeyboard(xkb_context* context, xkb_keymap* keymap, xkb_state* state);
  ~XkbKeyboard();
  XkbKeyboard(const XkbKeyboard&) = delete;
  XkbKeyboard& operator=(const XkbKeyboard&) = delete;

  uint32_t virtual_key(uint32_t keycode) const { return keycode < vk_by_keycode_.size() ? vk_by_keycode_[keycode] : 0; }
  // The left or right form of a Shift, Control or Alt key (vk::left_shift...), else 0.
  uint32_t sided_virtual_key(uint32_t keycode) const { return keycode < sided_by_keycode_.size() ? sided_by_keycode_[keycode] : 0; }
  // The first keycode that gives the virtual key; 0 when none does.
  uint32_t keycode_for(uint32_t virtual_key) const;
  // What the key types in the live state (empty for dead keys and keys without text).
  std::u16string text(uint32_t keycode) const;
  int to_unicode(uint32_t keycode, const KeyboardState& state, std::u16string& out) const;
  // The unshifted character of the key (letters in capitals, a dead key's accent), or 0.
  uint32_t unshifted_char(uint32_t keycode) const;
  // The key's symbol on the first level of the first layout (a letter's lower case), or 0.
  uint32_t base_keysym(uint32_t keycode) const;

  void update_key(uint32_t keycode, bool down);
  void update_mask(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t depressed_group,
                   uint32_t latched_group, uint32_t locked_group);
  bool caps_lock_on() const;
  bool num_lock_on() const;
  KeyboardLayout layout() const;

 private:
  void build_virtual_keys();

  xkb_context* context_;
  xkb_keymap* keymap_;
  xkb_state* state_;
  std::array<uint32_t, 256> vk_by_keycode_{};
  std::array<uint32_t, 256> sided_by_keycode_{};
};

// The process's keyboard: the X server's keymap when X11 backs the windows, else the
// default rules'. Replaced when the layout changes.
void set_keyboard(std::unique_ptr<XkbKeyboard> keyboard);
std::unique_lock<std::mutex> lock_keyboard();
XkbKeyboard* keyboard_locked();  // call with lock_keyboard() held; may create the default one

// The shared key-state table: the keys as the window system reports them now.
void set_key_down(uint32_t virtual_key, bool down);
void set_key_toggled(uint32_t virtual_key, bool on);
bool key_down(uint32_t virtual_key);
KeyboardState live_keyboard_state();
// Makes `state` what key_state and keyboard_state answer on the calling thread; its queue
// does it as it hands out each input message with the keys as they were when it arrived.
void sync_key_state(const KeyboardState& state);

}  // namespace host::win::detail
