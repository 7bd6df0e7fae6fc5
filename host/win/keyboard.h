#pragma once

#include <array>
#include <cstdint>
#include <string>

// Virtual keys, the keyboard state and the text keys produce under the current layout.
namespace host::win {

namespace vk {
inline constexpr uint32_t back = 0x08;
inline constexpr uint32_t tab = 0x09;
inline constexpr uint32_t enter = 0x0D;
inline constexpr uint32_t shift = 0x10;
inline constexpr uint32_t control = 0x11;
inline constexpr uint32_t menu = 0x12;  // Alt
inline constexpr uint32_t pause = 0x13;
inline constexpr uint32_t capital = 0x14;  // Caps Lock
inline constexpr uint32_t escape = 0x1B;
inline constexpr uint32_t space = 0x20;
inline constexpr uint32_t prior = 0x21;  // Page Up
inline constexpr uint32_t next = 0x22;   // Page Down
inline constexpr uint32_t end = 0x23;
inline constexpr uint32_t home = 0x24;
inline constexpr uint32_t left = 0x25;
inline constexpr uint32_t up = 0x26;
inline constexpr uint32_t right = 0x27;
inline constexpr uint32_t down = 0x28;
inline constexpr uint32_t snapshot = 0x2C;
inline constexpr uint32_t insert = 0x2D;
inline constexpr uint32_t delete_key = 0x2E;
// '0'-'9' and 'A'-'Z' are their ASCII codes.
inline constexpr uint32_t left_win = 0x5B;
inline constexpr uint32_t right_win = 0x5C;
inline constexpr uint32_t apps = 0x5D;
inline constexpr uint32_t numpad0 = 0x60;  // to 0x69
inline constexpr uint32_t multiply = 0x6A;
inline constexpr uint32_t add = 0x6B;
inline constexpr uint32_t subtract = 0x6D;
inline constexpr uint32_t decimal = 0x6E;
inline constexpr uint32_t divide = 0x6F;
inline constexpr uint32_t f1 = 0x70;  // to f24 = 0x87
inline constexpr uint32_t f10 = 0x79;
inline constexpr uint32_t f24 = 0x87;
inline constexpr uint32_t numlock = 0x90;
inline constexpr uint32_t scroll = 0x91;
inline constexpr uint32_t left_shift = 0xA0;
inline constexpr uint32_t right_shift = 0xA1;
inline constexpr uint32_t left_control = 0xA2;
inline constexpr uint32_t right_control = 0xA3;
inline constexpr uint32_t left_menu = 0xA4;
inline constexpr uint32_t right_menu = 0xA5;  // AltGr
inline constexpr uint32_t browser_back = 0xA6;
inline constexpr uint32_t browser_forward = 0xA7;
inline constexpr uint32_t oem_1 = 0xBA;       // ;:
inline constexpr uint32_t oem_plus = 0xBB;    // =+
inline constexpr uint32_t oem_comma = 0xBC;
inline constexpr uint32_t oem_minus = 0xBD;
inline constexpr uint32_t oem_period = 0xBE;
inline constexpr uint32_t oem_2 = 0xBF;       // /?
inline constexpr uint32_t oem_3 = 0xC0;       // `~
inline constexpr uint32_t abnt_c1 = 0xC1;
inline constexpr uint32_t oem_4 = 0xDB;       // [{
inline constexpr uint32_t oem_5 = 0xDC;       // \|
inline constexpr uint32_t oem_6 = 0xDD;       // ]}
inline constexpr uint32_t oem_7 = 0xDE;       // '"
inline constexpr uint32_t oem_8 = 0xDF;
inline constexpr uint32_t oem_102 = 0xE2;     // the extra key beside left Shift
inline constexpr uint32_t packet = 0xE7;
}  // namespace vk

// One byte per virtual key: bit 7 set while the key is down, bit 0 set while a lock key
// (Caps Lock, Num Lock, Scroll Lock) is on.
using KeyboardState = std::array<uint8_t, 256>;

// The keys as they were when the calling thread's last input message happened (before its
// first one: as they are now), so that a message is read with its own modifiers even when
// later key messages already wait in the queue.
uint8_t key_state(uint32_t virtual_key);
KeyboardState keyboard_state();

// The text the key (virtual key and scan code, as key messages carry them) types in the
// given keyboard state, as UTF-16 in `out`: returns the number of units, 0 when it types
// nothing, or -1 for a dead key (with the accent's spacing form in `out`). Control held
// gives the control characters. Lock and modifier bits of `state` count, others do not.
int to_unicode(uint32_t virtual_key, uint32_t scan_code, const KeyboardState& state, std::u16string& out);

enum class KeyMapping : uint8_t {
  virtual_key_to_scan_code,
  virtual_key_to_char,  // the unshifted character, letters in capitals, a dead key's accent; 0 when none
  scan_code_to_virtual_key,
};
uint32_t map_virtual_key(uint32_t code, KeyMapping mapping);

struct KeyboardLayout {
  std::string name;    // the active layout's description ("English (US)")
  uint32_t group = 0;  // its index among the keymap's layouts
};
KeyboardLayout keyboard_layout();

}  // namespace host::win
