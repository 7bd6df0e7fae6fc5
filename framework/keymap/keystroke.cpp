/*
 * Turns keystroke text into keystrokes and back, matches typed keystrokes against bound ones, and
 * hashes whole sequences. Parsing splits a piece at each minus, collects modifier words as flags
 * and takes the first other component as the key. A binding sequence is first cut at white space
 * and each piece goes through that same parser, then gets display fields copied from the result.
 * Writing uses one fixed modifier order, so differently ordered spellings of a keystroke give the
 * same text.
 */
#include "framework/keymap/keystroke.h"

#include <array>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/fx_hash.h"
#include "framework/text_system/unicode_chars.h"

namespace brix {

namespace {

// The error holds its own copy of the text, so it can outlive the view it was made from.
base::Error invalid(std::string_view source) {
  return base::Error::with_kind(InvalidKeystrokeError{std::string(source)},
                                fmt::format("invalid keystroke '{}'", source));
}

// Only ASCII letters change; the bytes of a key such as "é" pass through as they are.
std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = base::ascii_lower(c);
  return out;
}

// Sets the modifier the word names; false when the word is no modifier. "secondary" without
// a meaning is a failure, reported through `refused`.
bool apply_modifier_word(std::string_view word, std::optional<SecondaryModifier> secondary, Modifiers& modifiers,
                         bool& refused) {
  auto is = [&](std::string_view name) { return base::equal_ignoring_ascii_case(word, name); };
  if (is("ctrl")) {
    modifiers.control = true;
  } else if (is("alt")) {
    modifiers.alt = true;
  } else if (is("shift")) {
    modifiers.shift = true;
  } else if (is("fn")) {
    modifiers.function = true;
  } else if (is("win") || is("cmd") || is("super")) {
    modifiers.platform = true;
  } else if (is("secondary")) {
    if (!secondary) {
      // The word still counts as a modifier, so true is returned and the caller must look at
      // `refused` before going on. Otherwise "secondary-a" would parse as a plain "a".
      refused = true;
    } else if (*secondary == SecondaryModifier::Platform) {
      modifiers.platform = true;
    } else {
      modifiers.control = true;
    }
  } else {
    return false;
  }
  return true;
}

// A keystroke of modifiers alone names the first of them, in this order, as its key.
void key_from_modifiers(Keystroke& keystroke) {
  Modifiers& m = keystroke.modifiers;
  // The entries point into the keystroke itself, so clearing a flag below changes its modifiers.
  // For "ctrl-shift", shift is found first: the key becomes "shift" and only control stays held.
  // The names are those of keys, "control" and "platform", not the words the parser reads.
  const std::array<std::pair<bool*, const char*>, 5> order{{{&m.shift, "shift"},
                                                            {&m.control, "control"},
                                                            {&m.alt, "alt"},
                                                            {&m.platform, "platform"},
                                                            {&m.function, "function"}}};
  for (auto [flag, name] : order) {
    if (*flag) {
      *flag = false;
      keystroke.key = name;
      return;
    }
  }
}

std::vector<std::string_view> split_at_minus(std::string_view source) {
  std::vector<std::string_view> components;
  size_t start = 0;
  // Running one step past the last character adds the final component, so there is at least one
  // even for empty text. "ctrl--" gives "ctrl", "" and "".
  for (size_t i = 0; i <= source.size(); ++i) {
    if (i == source.size() || source[i] == '-') {
      components.push_back(source.substr(start, i - start));
      start = i + 1;
    }
  }
  return components;
}

}  // namespace

base::Result<Keystroke> Keystroke::parse(std::string_view source, std::optional<SecondaryModifier> secondary) {
  Keystroke keystroke;
  bool has_key = false;
  std::vector<std::string_view> components = split_at_minus(source);
  for (size_t i = 0; i < components.size(); ++i) {
    std::string_view component = components[i];
    bool refused = false;
    if (apply_modifier_word(component, secondary, keystroke.modifiers, refused)) {
      if (refused) return invalid(source);
      continue;
    }
    has_key = true;
    if (i + 1 == components.size()) {
      // A trailing minus after a modifier leaves an empty last component, so "ctrl-" is rejected
      // here, as is empty text.
      if (component.empty()) return invalid(source);
      // A single capital means shift with the lowercase key: "A" becomes shift and "a". Longer
      // names are only lowercased, so "Tab" does not gain a shift.
      if (component.size() == 1 && component[0] >= 'A' && component[0] <= 'Z') {
        keystroke.key = std::string(1, base::ascii_lower(component[0]));
        keystroke.modifiers.shift = true;
      } else {
        keystroke.key = ascii_lowercase(component);
      }
      break;
    }
    std::string_view next = components[i + 1];
    // In "ctrl--" the empty component after "ctrl" is followed by another empty one at the end of
    // the text, which makes the key the minus itself. In "a--b" the text does not end in a minus,
    // so it is refused.
    if (next.empty() && source.ends_with('-')) {
      keystroke.key = "-";
      break;
    }
    // "a->b" was split into "a" and ">b"; the part after ">" is the typed text. At least one
    // character must follow, so "a->" fails. The key keeps its case here.
    if (next.size() >= 2 && next.front() == '>') {
      keystroke.key = std::string(component);
      keystroke.key_char = std::string(next.substr(1));
      // The next component was consumed as typed text and must not be read again as a key.
      ++i;
      continue;
    }
    return invalid(source);
  }
  if (!has_key) {
    if (!keystroke.modifiers.any()) return invalid(source);
    key_from_modifiers(keystroke);
  }
  return keystroke;
}

bool Keystroke::matches_typed(const Keystroke& typed, const BindingKeystroke& bound) {
  const Keystroke& b = bound.keystroke;
  // Typing shift-1 with the text "!" fires a binding for "!", although shift is held. Text equal
  // to the key is left to the strict comparison below; otherwise ctrl-a carrying the text "a"
  // would fire a binding for plain "a".
  if (typed.key_char && *typed.key_char != typed.key && !b.modifiers.any() && b.key == *typed.key_char) return true;
  return typed.modifiers == b.modifiers && typed.key == b.key;
}

BindingKeystroke BindingKeystroke::from(Keystroke keystroke) {
  BindingKeystroke bound{.keystroke = std::move(keystroke), .display_key = {}, .display_modifiers = {}};
  // Read from the new object, because the parameter has been moved from.
  bound.display_key = bound.keystroke.key;
  bound.display_modifiers = bound.keystroke.modifiers;
  return bound;
}

// Blank text succeeds with an empty sequence.
base::Result<std::vector<BindingKeystroke>> parse_binding_keystrokes(std::string_view source) {
  std::vector<BindingKeystroke> keystrokes;
  while (true) {
    source = trim_start_whitespace(source);
    if (source.empty()) break;
    size_t end = 0;
    while (end < source.size()) {
      DecodedChar c = decode_char(source.substr(end));
      if (is_white_space(c.value)) break;
      // Advancing by whole decoded characters finds white space of several bytes, such as U+3000,
      // and never cuts a key in the middle of a character.
      end += c.length;
    }
    // No meaning is passed for "secondary", so a binding that uses the word fails to parse.
    keystrokes.push_back(BindingKeystroke::from(TRY(Keystroke::parse(source.substr(0, end)))));
    source.remove_prefix(end);
  }
  return keystrokes;
}

namespace {

// Each modifier has its own bit, so different combinations cannot collide: control with shift is 1
// + 4 = 5.
uint64_t modifier_bits(const Modifiers& m) {
  return uint64_t{m.control} | uint64_t{m.alt} << 1 | uint64_t{m.shift} << 2 | uint64_t{m.platform} << 3 |
         uint64_t{m.function} << 4;
}

}  // namespace

uint64_t hash_keystrokes(std::span<const BindingKeystroke> keystrokes, uint64_t seed) {
  base::FxHasher hasher;
  hasher.add_word(seed);
  for (const BindingKeystroke& k : keystrokes) {
    hasher.add_word(modifier_bits(k.keystroke.modifiers));
    hasher.add_bytes(k.keystroke.key);
    // Marks the end of the text, so that the boundary between keys counts: "ab c" and "a bc" must
    // not feed the same input.
    hasher.add_word(0xff);
    // Tells a missing typed text from an empty one.
    hasher.add_word(k.keystroke.key_char.has_value());
    if (k.keystroke.key_char) {
      hasher.add_bytes(*k.keystroke.key_char);
      hasher.add_word(0xff);
    }
    hasher.add_word(modifier_bits(k.display_modifiers));
    hasher.add_bytes(k.display_key);
    hasher.add_word(0xff);
  }
  return hasher.finish();
}

std::string keystroke_text(const Keystroke& keystroke) {
  const Modifiers& m = keystroke.modifiers;
  std::string text;
  for (auto [held, word] : {std::pair{m.control, "ctrl-"}, std::pair{m.alt, "alt-"}, std::pair{m.shift, "shift-"},
                            std::pair{m.platform, "win-"}, std::pair{m.function, "fn-"}}) {
    if (held) text += word;
  }
  text += keystroke.key;
  // Typed text equal to the key adds nothing and is left out: key "a" typing "a" is written "a".
  if (keystroke.key_char && *keystroke.key_char != keystroke.key) text += "->" + *keystroke.key_char;
  return text;
}

namespace {

template <class T, class ToKeystroke>
std::string join_keystrokes(std::span<const T> keystrokes, ToKeystroke to_keystroke) {
  std::string text;
  for (const T& k : keystrokes) {
    if (!text.empty()) text += ' ';
    text += keystroke_text(to_keystroke(k));
  }
  return text;
}

}  // namespace

std::string keystrokes_text(std::span<const Keystroke> keystrokes) {
  return join_keystrokes(keystrokes, [](const Keystroke& k) -> const Keystroke& { return k; });
}

// Uses the keystroke that is matched, not the display fields, so a changed display key does not
// show up here.
std::string keystrokes_text(std::span<const BindingKeystroke> keystrokes) {
  return join_keystrokes(keystrokes, [](const BindingKeystroke& k) -> const Keystroke& { return k.keystroke; });
}

}  // namespace brix
