#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "framework/platform/platform_keyboard.h"

// Bound keystrokes mapped onto the keys of the keyboard layout in use.
namespace brix_windows {

// The layout's punctuation and digit keys, read once.
struct KeyboardMapperTables {
  std::unordered_map<std::string, std::pair<uint16_t, bool>> key_to_vk;  // character -> (virtual key, needs shift)
  std::unordered_map<uint16_t, std::string> vk_to_key;                    // unshifted character
  std::unordered_map<uint16_t, std::string> vk_to_shifted_key;            // shifted character
};

class WindowsKeyboardMapper final : public brix::PlatformKeyboardMapper {
 public:
  explicit WindowsKeyboardMapper(KeyboardMapperTables tables) : tables_(std::move(tables)) {}
  brix::KeyEquivalent map_key_equivalent(brix::Keystroke keystroke, bool use_us_table) const override;
  const KeyboardMapperTables& tables() const { return tables_; }

 private:
  KeyboardMapperTables tables_;
};

// The mapper of the layout in use now.
std::shared_ptr<WindowsKeyboardMapper> build_keyboard_mapper();

}  // namespace brix_windows
