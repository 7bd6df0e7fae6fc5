#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

// A message with answer buttons, shown by zenity so that nothing of its toolkit lives in this
// process.
namespace host::shell {

enum class PromptLevel : uint8_t { info, warning, critical };

struct PromptDialogRequest {
  PromptLevel level = PromptLevel::info;
  std::string message;
  std::optional<std::string> detail{};
  std::vector<std::string> buttons{};  // in order; the first is the default
  // The button Esc and the close box stand for; without one the user must pick a button.
  std::optional<size_t> escape_button{};
  uint32_t parent_x_window = 0;  // none: 0
};

// Blocks until the user picks a button; the button's index. `cancelled` is asked every
// 100 ms; once it says so the dialog is ended and the answer is none.
base::Result<std::optional<size_t>> run_prompt_dialog(const PromptDialogRequest& request,
                                                      const std::function<bool()>& cancelled);

// The arguments zenity is started with for the request.
std::vector<std::string> prompt_dialog_arguments(const PromptDialogRequest& request);

// The button zenity's output names: the first with that label; none for no output.
std::optional<size_t> chosen_button(const PromptDialogRequest& request, const std::string& output);

}  // namespace host::shell
