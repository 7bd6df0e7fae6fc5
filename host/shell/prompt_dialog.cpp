#include "host/shell/prompt_dialog.h"

#include <sys/wait.h>
#include <xcb/xcb.h>

#include <algorithm>

#include <fmt/format.h>

#include "host/shell/zenity.h"

namespace host::shell {

namespace {

struct LevelLook {
  const char* title;
  const char* icon;
};

LevelLook look_of(PromptLevel level) {
  switch (level) {
    case PromptLevel::info:
      return {"Info", "dialog-information"};
    case PromptLevel::warning:
      return {"Warning", "dialog-warning"};
    case PromptLevel::critical:
      break;
  }
  return {"Critical", "dialog-error"};
}

// zenity that cannot reach the display ends as a dismissed prompt does.
bool display_reachable() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  bool reachable = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reachable;
}

}  // namespace

std::vector<std::string> prompt_dialog_arguments(const PromptDialogRequest& request) {
  std::string text = request.message;
  if (request.detail) text += "\n\n" + *request.detail;
  // The texts are shown as they are: markup in them would be read as zenity's own.
  std::vector<std::string> arguments = {"zenity",
                                        "--question",
                                        "--switch",
                                        "--no-markup",
                                        fmt::format("--title={}", look_of(request.level).title),
                                        fmt::format("--icon-name={}", look_of(request.level).icon),
                                        "--text=" + text};
  for (const std::string& label : request.buttons) arguments.push_back("--extra-button=" + label);
  if (request.parent_x_window != 0) {
    arguments.push_back("--modal");
    arguments.push_back(fmt::format("--attach=0x{:x}", request.parent_x_window));
  }
  return arguments;
}

std::optional<size_t> chosen_button(const PromptDialogRequest& request, const std::string& output) {
  if (output.empty()) return std::nullopt;
  std::string label = output.substr(0, output.find('\n'));
  auto found = std::find(request.buttons.begin(), request.buttons.end(), label);
  if (found == request.buttons.end()) return std::nullopt;
  return static_cast<size_t>(found - request.buttons.begin());
}

base::Result<std::optional<size_t>> run_prompt_dialog(const PromptDialogRequest& request,
                                                      const std::function<bool()>& cancelled) {
  for (;;) {
    ZenityRun run = TRY(run_zenity(prompt_dialog_arguments(request), cancelled));
    if (run.ended_by_us) return std::optional<size_t>();
    // A button prints its label and ends with 1, as Esc and the close box do without one.
    bool ended = WIFEXITED(run.status) && (WEXITSTATUS(run.status) == 0 || WEXITSTATUS(run.status) == 1);
    if (!ended) return base::Error(fmt::format("the prompt failed (status {})", run.status));
    if (std::optional<size_t> button = chosen_button(request, run.output)) return button;
    if (!display_reachable()) return base::Error("the prompt cannot reach the X display");
    if (request.escape_button) return request.escape_button;
    // Dismissed, where only a button may answer: the prompt comes back.
  }
}

}  // namespace host::shell
