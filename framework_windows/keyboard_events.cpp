#include "framework_windows/keyboard_events.h"

#include <array>
#include <string_view>
#include <utility>

#include "base/log.h"
#include "framework_windows/events.h"
#include "framework_windows/log_targets.h"
#include "framework_windows/utf16.h"
#include "host/win/keyboard.h"
#include "host/win/messages.h"

namespace brix_windows {

namespace {

namespace win = host::win;
namespace msg = host::win::msg;
namespace vk = host::win::vk;

bool down(const win::KeyboardState& state, uint32_t key) { return (state[key] & 0x80) != 0; }

// What a key types: its text when the text starts with a printable character.
struct TypedText {
  int count = 0;
  std::u16string units;
  std::optional<std::string> text;
};

TypedText typed_text(uint32_t virtual_key, uint32_t scan_code, const win::KeyboardState& state) {
  TypedText typed;
  typed.count = win::to_unicode(virtual_key, scan_code, state, typed.units);
  if (typed.count == 0) return typed;
  size_t n = std::min<size_t>(typed.count < 0 ? typed.units.size() : static_cast<size_t>(typed.count), 8);
  std::optional<std::string> text = utf8_from_utf16(std::u16string_view(typed.units).substr(0, n));
  if (!text) return typed;
  std::optional<char32_t> first = first_code_point(*text);
  if (first && is_printable(*first)) typed.text = std::move(*text);
  return typed;
}

std::optional<std::string_view> named_key(uint32_t virtual_key) {
  static constexpr std::array<std::pair<uint32_t, std::string_view>, 18> kNames{{
      {vk::back, "backspace"},  {vk::tab, "tab"},         {vk::enter, "enter"},
      {vk::escape, "escape"},   {vk::space, "space"},     {vk::prior, "pageup"},
      {vk::next, "pagedown"},   {vk::end, "end"},         {vk::home, "home"},
      {vk::left, "left"},       {vk::up, "up"},           {vk::right, "right"},
      {vk::down, "down"},       {vk::insert, "insert"},   {vk::delete_key, "delete"},
      {vk::apps, "menu"},       {vk::browser_back, "back"}, {vk::browser_forward, "forward"},
  }};
  static const std::array<std::string, 24> kFunctionKeys = [] {
    std::array<std::string, 24> names;
    for (size_t i = 0; i < names.size(); ++i) names[i] = "f" + std::to_string(i + 1);
    return names;
  }();
  if (virtual_key >= vk::f1 && virtual_key <= vk::f24) return kFunctionKeys[virtual_key - vk::f1];
  for (const auto& [key, name] : kNames) {
    if (key == virtual_key) return name;
  }
  return std::nullopt;
}

// Keys whose name with Shift held is the shifted character: digits and punctuation.
bool named_by_shifted_char(uint32_t virtual_key) {
  return (virtual_key >= '0' && virtual_key <= '9') || (virtual_key >= vk::oem_1 && virtual_key <= vk::abnt_c1) ||
         (virtual_key >= vk::oem_4 && virtual_key <= vk::oem_8) || virtual_key == vk::oem_102;
}

bool is_modifier_key(uint32_t virtual_key) {
  return (virtual_key >= vk::shift && virtual_key <= vk::menu) || virtual_key == vk::left_win ||
         virtual_key == vk::right_win || virtual_key == vk::left_menu || virtual_key == vk::right_menu;
}

std::optional<brix::PlatformInputEvent> build_key_event(NativeWindowState& state, uint64_t wparam, int64_t lparam,
                                                        bool key_down) {
  auto virtual_key = static_cast<uint32_t>(wparam);
  brix::Modifiers modifiers = current_modifiers();
  if (is_modifier_key(virtual_key)) {
    bool changed = !state.last_modifiers || state.last_modifiers->function ||
                   state.last_modifiers->control != modifiers.control || state.last_modifiers->alt != modifiers.alt ||
                   state.last_modifiers->shift != modifiers.shift ||
                   state.last_modifiers->platform != modifiers.platform;
    if (!changed) return std::nullopt;
    state.last_modifiers = modifiers;
    return brix::ModifiersChangedEvent{modifiers, capslock_on()};
  }
  if (virtual_key == vk::capital) {
    bool capslock = capslock_on();
    if (state.last_capslock == capslock) return std::nullopt;
    state.last_capslock = capslock;
    return brix::ModifiersChangedEvent{modifiers, capslock};
  }
  if (virtual_key == vk::packet) return std::nullopt;
  std::optional<KeystrokeFromKey> key = keystroke_from_key(virtual_key, lparam, modifiers);
  if (!key) return std::nullopt;
  if (!key_down) return brix::KeyUpEvent{std::move(key->keystroke)};
  return brix::KeyDownEvent{std::move(key->keystroke), msg::key_was_down(lparam), key->character_from_modifiers};
}

// The text goes to the input handler, taken out of the state for the call.
void replace_text(NativeWindowState& state, std::string_view text) {
  std::unique_ptr<brix::PlatformInputHandler> handler = std::move(state.input_handler);
  if (!handler) return;
  handler->replace_text_in_range(std::nullopt, text);
  state.input_handler = std::move(handler);
}

bool on_character(NativeWindowState& state, uint64_t wparam) {
  auto unit = static_cast<char16_t>(wparam);
  std::u16string units;
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    uint16_t high = std::exchange(state.pending_high_surrogate, 0);
    if (high == 0) {
      LOG_WARN(kEventsLog, "Received low surrogate without a preceding high surrogate: {}", static_cast<uint32_t>(unit));
      return false;
    }
    units = {static_cast<char16_t>(high), unit};
  } else if (unit >= 0xD800 && unit <= 0xDBFF) {
    state.pending_high_surrogate = unit;
    return false;
  } else {
    state.pending_high_surrogate = 0;
    if (!is_printable(unit)) return false;
    units = {unit};
  }
  std::optional<std::string> text = utf8_from_utf16(units);
  if (!text) return false;
  replace_text(state, *text);
  return true;
}

}  // namespace

std::optional<std::string> shifted_char(uint32_t virtual_key, uint32_t scan_code) {
  win::KeyboardState shifted{};
  shifted[vk::shift] = 0x80;
  TypedText typed = typed_text(virtual_key, scan_code, shifted);
  if (typed.count < 0) return utf8_from_utf16(typed.units);
  return typed.text;
}

std::optional<std::string> unshifted_char(uint32_t virtual_key) {
  uint32_t c = win::map_virtual_key(virtual_key, win::KeyMapping::virtual_key_to_char);
  if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  return utf8_from_utf16(std::u16string(1, static_cast<char16_t>(c)));
}

std::optional<KeystrokeFromKey> keystroke_from_key(uint32_t virtual_key, int64_t lparam, brix::Modifiers modifiers) {
  uint32_t scan_code = msg::key_scan_code(lparam);
  win::KeyboardState state = win::keyboard_state();
  TypedText typed = typed_text(virtual_key, scan_code, state);
  bool dead = typed.count < 0;
  bool from_modifiers = dead;
  if (typed.text && !dead &&
      (down(state, vk::control) || down(state, vk::menu) || down(state, vk::left_win) ||
       down(state, vk::right_win))) {
    win::KeyboardState released = state;
    for (uint32_t key : {vk::control, vk::menu, vk::left_win, vk::right_win, vk::left_control, vk::right_control,
                         vk::left_menu, vk::right_menu}) {
      released[key] = 0;
    }
    std::u16string plain;
    int count = win::to_unicode(virtual_key, scan_code, released, plain);
    from_modifiers = !(count > 0 && count == typed.count && plain == typed.units);
  }

  std::optional<std::string> key;
  if (std::optional<std::string_view> name = named_key(virtual_key)) {
    key = std::string(*name);
  } else {
    if (modifiers.shift && named_by_shifted_char(virtual_key)) {
      key = shifted_char(virtual_key, scan_code);
      if (key) modifiers.shift = false;
    }
    if (!key) key = unshifted_char(virtual_key);
  }
  if (!key) return std::nullopt;
  return KeystrokeFromKey{brix::Keystroke{std::move(*key), modifiers, std::move(typed.text)}, from_modifiers};
}

KeyDownAnswer handle_key_down(NativeWindowState& state, uint64_t wparam, int64_t lparam) {
  std::optional<brix::PlatformInputEvent> event = build_key_event(state, wparam, lparam, true);
  if (!event || !state.callbacks.input.is_set()) return {};
  std::optional<brix::DispatchEventResult> answer = send_input_event(state, std::move(*event));
  return {.handled = true, .propagate = !answer || answer->propagate};
}

bool take_key_down(const win::Message& message) {
  if (message.message != msg::key_down && message.message != msg::sys_key_down) return false;
  std::shared_ptr<NativeWindowState> state = window_state(message.window);
  if (!state) return false;
  KeyDownAnswer answer = handle_key_down(*state, message.wparam, message.lparam);
  return answer.handled && !answer.propagate;
}

std::optional<int64_t> handle_keyboard_message(NativeWindowState& state, uint32_t message, uint64_t wparam,
                                               int64_t lparam) {
  switch (message) {
    case msg::key_up: {
      std::optional<brix::PlatformInputEvent> event = build_key_event(state, wparam, lparam, false);
      if (!event || !state.callbacks.input.is_set()) return 1;
      std::optional<brix::DispatchEventResult> answer = send_input_event(state, std::move(*event));
      return !answer || answer->propagate ? 1 : 0;
    }
    case msg::sys_key_up: {
      std::optional<brix::PlatformInputEvent> event = build_key_event(state, wparam, lparam, false);
      if (!event || !state.callbacks.input.is_set()) return std::nullopt;
      send_input_event(state, std::move(*event));
      return 0;
    }
    case msg::character:
      if (on_character(state, wparam)) return 0;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace brix_windows
