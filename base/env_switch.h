#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>

// Switches the program takes from environment variables. Every switch is read by one rule:
// its value is compared, byte for byte, with the texts that switch names for on and for off,
// so nothing is trimmed or case-folded ("TRUE", " 1" and "01" are texts of their own). Any
// other value, text that is not valid UTF-8 included, sets nothing, like an unset variable,
// and the switch keeps its default.
namespace base {

using SwitchTexts = std::initializer_list<std::string_view>;

// What `value` (none: the variable is unset) sets the switch to: on, off, or nothing.
std::optional<bool> switch_setting(std::optional<std::string_view> value, SwitchTexts on_texts, SwitchTexts off_texts);

// The text of `variable` as the environment holds it now; none when it is unset.
std::optional<std::string_view> env_value(const char* variable);

// What `variable` sets its switch to now.
std::optional<bool> env_switch(const char* variable, SwitchTexts on_texts, SwitchTexts off_texts);

}  // namespace base
