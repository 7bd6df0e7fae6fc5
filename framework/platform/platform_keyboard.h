#pragma once

#include <string_view>

namespace brix {

// The keyboard layout in use when the object was made.
class PlatformKeyboardLayout {
 public:
  virtual ~PlatformKeyboardLayout() = default;
  virtual std::string_view id() const = 0;
  virtual std::string_view name() const = 0;
};

// Maps keys between the layout in use and the keymaps' names.
class PlatformKeyboardMapper {
 public:
  virtual ~PlatformKeyboardMapper() = default;
};

}  // namespace brix
