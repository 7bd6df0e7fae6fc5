#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/result.h"

namespace brix {

struct Modifiers {
  bool control = false;
  bool alt = false;
  bool shift = false;
  // The system's own modifier (the Windows key).
  bool platform = false;
  // The fn key.
  bool function = false;

  bool any() const { return control || alt || shift || platform || function; }
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// What the modifier word "secondary" of keystroke text stands for.
enum class SecondaryModifier : uint8_t { Platform, Control };

// The error of keystroke text that does not parse: the whole text.
struct InvalidKeystrokeError {
  std::string keystroke;
};

struct BindingKeystroke;

// One key press with the modifiers held: key "a" with control is written "ctrl-a".
struct Keystroke {
  // Lowercase for letters and named keys: "a", "tab", "enter", "-".
  std::string key;
  Modifiers modifiers;
  // The text the press types, when it types any ("!" for shift-1 on a US layout).
  std::optional<std::string> key_char{};

  // Parses keystroke text ("ctrl-shift-a", "Tab", "ctrl--", "a->b"). A failure is an error
  // of kind InvalidKeystrokeError carrying the whole text. Without `secondary`, the word
  // "secondary" is refused.
  static base::Result<Keystroke> parse(std::string_view source,
                                       std::optional<SecondaryModifier> secondary = std::nullopt);

  // Whether the typed keystroke fires the bound one: its modifiers and key, or, for a bound
  // keystroke without modifiers, the text the typed one types.
  static bool matches_typed(const Keystroke& typed, const BindingKeystroke& bound);

  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// One element of a key binding's keystroke sequence: the keystroke typed input is matched
// against, and how the binding is shown.
struct BindingKeystroke {
  Keystroke keystroke;
  std::string display_key;
  Modifiers display_modifiers;

  // The plain conversion: shown as written.
  static BindingKeystroke from(Keystroke keystroke);

  friend bool operator==(const BindingKeystroke&, const BindingKeystroke&) = default;
};

// Parses a binding's keystroke sequence: pieces separated by white space ("ctrl-k ctrl-s").
// The first piece that fails fails the whole sequence with its error.
base::Result<std::vector<BindingKeystroke>> parse_binding_keystrokes(std::string_view source);

// A hash over every field of every keystroke in order, for the keymap's sets of sequences.
uint64_t hash_keystrokes(std::span<const BindingKeystroke> keystrokes, uint64_t seed);

// The text form logs and tests share: modifiers in the order ctrl, alt, shift, win, fn, then
// the key ("ctrl-shift-a"), and "->" with the typed text when it differs from the key.
// Parsing the text gives the keystroke back.
std::string keystroke_text(const Keystroke& keystroke);
// The keystrokes' texts separated by blanks ("ctrl-k ctrl-s").
std::string keystrokes_text(std::span<const Keystroke> keystrokes);
std::string keystrokes_text(std::span<const BindingKeystroke> keystrokes);

}  // namespace brix

template <>
struct fmt::formatter<brix::Keystroke> : fmt::formatter<std::string_view> {
  auto format(const brix::Keystroke& keystroke, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(brix::keystroke_text(keystroke), ctx);
  }
};
