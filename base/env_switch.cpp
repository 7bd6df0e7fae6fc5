/*
 * Turns an environment variable's text into on, off or nothing: env_switch fetches the text with
 * env_value, and switch_setting looks it up in the two lists.
 */
#include "base/env_switch.h"

#include <algorithm>
#include <cstdlib>

namespace base {

std::optional<bool> switch_setting(std::optional<std::string_view> value, SwitchTexts on_texts, SwitchTexts off_texts) {
  if (!value) return std::nullopt;
  // The on texts are searched first, so a text named in both lists means on.
  if (std::find(on_texts.begin(), on_texts.end(), *value) != on_texts.end()) return true;
  if (std::find(off_texts.begin(), off_texts.end(), *value) != off_texts.end()) return false;
  return std::nullopt;
}

std::optional<std::string_view> env_value(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr) return std::nullopt;
  // The view points into the environment's own storage, so a later change to the variable can
  // invalidate it.
  return value;
}

std::optional<bool> env_switch(const char* variable, SwitchTexts on_texts, SwitchTexts off_texts) {
  return switch_setting(env_value(variable), on_texts, off_texts);
}

}  // namespace base
