#include "framework_windows/keyboard_mapper.h"

#include <optional>

#include "base/log.h"
#include "framework_windows/keyboard_events.h"
#include "framework_windows/log_targets.h"
#include "host/win/keyboard.h"

namespace brix_windows {
namespace {

namespace vk = host::win::vk;

// The punctuation keys, then the digits.
constexpr uint16_t kMappedKeys[] = {vk::oem_3, vk::oem_minus,  vk::oem_plus, vk::oem_4,   vk::oem_5,
                                    vk::oem_6, vk::oem_1,      vk::oem_7,    vk::oem_comma, vk::oem_period,
                                    vk::oem_2, vk::oem_102,    vk::oem_8,    vk::abnt_c1};

// The key of the US layout that types a character, and whether it needs Shift.
std::optional<std::pair<uint16_t, bool>> us_key(char c) {
  static constexpr std::string_view shifted_digits = ")!@#$%^&*(";
  if (c >= '0' && c <= '9') return std::pair<uint16_t, bool>{static_cast<uint16_t>(c), false};
  if (auto at = shifted_digits.find(c); at != std::string_view::npos)
    return std::pair<uint16_t, bool>{static_cast<uint16_t>('0' + at), true};
  struct Pair {
    char shifted, plain;
    uint16_t key;
  };
  static constexpr Pair pairs[] = {
      {'"', '\'', vk::oem_7},    {'+', '=', vk::oem_plus}, {'_', '-', vk::oem_minus}, {'<', ',', vk::oem_comma},
      {'>', '.', vk::oem_period}, {'?', '/', vk::oem_2},    {':', ';', vk::oem_1},     {'{', '[', vk::oem_4},
      {'|', '\\', vk::oem_5},    {'}', ']', vk::oem_6},    {'~', '`', vk::oem_3},
  };
  for (const Pair& p : pairs) {
    if (c == p.shifted) return std::pair<uint16_t, bool>{p.key, true};
    if (c == p.plain) return std::pair<uint16_t, bool>{p.key, false};
  }
  return std::nullopt;
}

brix::KeyEquivalent unmapped(brix::Keystroke keystroke) {
  std::string key = keystroke.key;
  brix::Modifiers modifiers = keystroke.modifiers;
  return brix::KeyEquivalent{std::move(keystroke), std::move(key), modifiers};
}

}  // namespace

std::shared_ptr<WindowsKeyboardMapper> build_keyboard_mapper() {
  KeyboardMapperTables tables;
  auto add = [&](uint16_t key) {
    if (std::optional<std::string> plain = unshifted_char(key)) {
      tables.key_to_vk[*plain] = {key, false};
      tables.vk_to_key[key] = *plain;
    }
    uint32_t scan = host::win::map_virtual_key(key, host::win::KeyMapping::virtual_key_to_scan_code);
    if (scan == 0) return;
    if (std::optional<std::string> shifted = shifted_char(key, scan)) {
      tables.key_to_vk[*shifted] = {key, true};
      tables.vk_to_shifted_key[key] = *shifted;
    }
  };
  for (uint16_t key : kMappedKeys) add(key);
  for (uint16_t digit = '0'; digit <= '9'; ++digit) add(digit);
  return std::make_shared<WindowsKeyboardMapper>(std::move(tables));
}

brix::KeyEquivalent WindowsKeyboardMapper::map_key_equivalent(brix::Keystroke keystroke, bool use_us_table) const {
  std::optional<std::pair<uint16_t, bool>> found;
  const std::string& key = keystroke.key;
  if (use_us_table) {
    if (key.size() == 1 && key[0] >= '!' && key[0] <= '~') found = us_key(key[0]);
  } else if (!tables_.key_to_vk.empty()) {
    if (auto it = tables_.key_to_vk.find(key); it != tables_.key_to_vk.end()) found = it->second;
  }
  if (!found) return unmapped(std::move(keystroke));
  auto [virtual_key, needs_shift] = *found;
  if (needs_shift && keystroke.modifiers.shift)
    LOG_WARN(kKeyboardLog, "Keystroke '{}' has both shift and a shifted key, this is likely a bug", keystroke);
  bool layout_shift = needs_shift || keystroke.modifiers.shift;
  keystroke.modifiers.shift = false;
  auto plain = tables_.vk_to_key.find(virtual_key);
  if (plain == tables_.vk_to_key.end()) {
    LOG_ERROR(kKeyboardLog, "Failed to map key equivalent '{}' to a valid key", keystroke);
    return unmapped(std::move(keystroke));
  }
  std::string name = plain->second;
  if (layout_shift) {
    auto shifted = tables_.vk_to_shifted_key.find(virtual_key);
    if (shifted == tables_.vk_to_shifted_key.end()) {
      LOG_ERROR(kKeyboardLog, "Failed to map keystroke {} with virtual key '{}' to a shifted key", keystroke, virtual_key);
      return unmapped(std::move(keystroke));
    }
    name = shifted->second;
  }
  brix::Modifiers layout_modifiers = keystroke.modifiers;
  layout_modifiers.shift = layout_shift;
  keystroke.key = std::move(name);
  return brix::KeyEquivalent{std::move(keystroke), plain->second, layout_modifiers};
}

}  // namespace brix_windows
