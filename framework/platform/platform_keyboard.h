#pragma once

#include <string>
#include <string_view>

#include "framework/keymap/keystroke.h"

namespace brix {

// The keyboard layout in use when the object was made.
class PlatformKeyboardLayout {
 public:
  virtual ~PlatformKeyboardLayout() = default;
  virtual std::string_view id() const = 0;
  virtual std::string_view name() const = 0;
};

// A bound keystroke as the layout in use types it: `keystroke` to match typed keys against,
// and the layout's own name and modifiers for the key, to show to the user.
struct KeyEquivalent {
  Keystroke keystroke;
  std::string layout_key;
  Modifiers layout_modifiers;
};

// Maps keys between the layout in use and the keymaps' names.
class PlatformKeyboardMapper {
 public:
  virtual ~PlatformKeyboardMapper() = default;
  // The key of the layout that types the bound keystroke's key (with `use_us_table`, the key
  // in the place of the US layout's). A platform without a mapping gives the keystroke back.
  virtual KeyEquivalent map_key_equivalent(Keystroke keystroke, bool use_us_table) const {
    (void)use_us_table;
    std::string key = keystroke.key;
    Modifiers modifiers = keystroke.modifiers;
    return KeyEquivalent{std::move(keystroke), std::move(key), modifiers};
  }
};

}  // namespace brix
