#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/support/shared_string.h"

namespace brix {

// How grave a prompt's message is: its title and icon follow.
enum class PromptSeverity : uint8_t { Info = 0, Warning = 1, Critical = 2 };

// One of a prompt's buttons. Esc and the window's close box answer the first cancel
// answer; a prompt without one is answered only by its buttons.
struct PromptAnswer {
  enum class Kind : uint8_t { Ok, Cancel, Custom };
  Kind kind = Kind::Custom;
  SharedString label;
};

// A modal message with answer buttons, in order; the first is the default.
struct PromptRequest {
  PromptSeverity severity = PromptSeverity::Info;
  std::string message;
  std::optional<std::string> detail;
  std::vector<PromptAnswer> answers;
};

}  // namespace brix
