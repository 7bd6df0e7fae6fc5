/*
 * Asks the user for files, first through the desktop portal and, when that gives no answer object,
 * through zenity. The request is turned into zenity's command line, and its output and exit status
 * are turned back into paths, none, or an error.
 */
#include "host/shell/file_dialog.h"

#include <sys/wait.h>

#include <fmt/format.h>

#include "host/shell/portal_file_chooser.h"
#include "host/shell/zenity.h"

namespace host::shell {

namespace {

// Empty lines are dropped, and a last line without a newline still counts: "/a\n\n/b" gives "/a"
// and "/b".
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

}  // namespace

std::vector<std::string> file_dialog_arguments(const FileDialogRequest& request) {
  // The newline separator is what split_lines later cuts the output at.
  std::vector<std::string> arguments = {"zenity", "--file-selection", "--separator=\n"};
  if (request.save) {
    arguments.push_back("--save");
    arguments.push_back("--confirm-overwrite");
    arguments.push_back("--file-filter=All files | *");
    std::string start = request.folder;
    // The slash makes zenity take the folder as a place to open: "/srv/out" and "a b.txt" become
    // "/srv/out/a b.txt".
    if (!start.empty() && !start.ends_with('/')) start += '/';
    if (request.suggested_name) start += *request.suggested_name;
    if (!start.empty()) arguments.push_back("--filename=" + start);
  } else {
    if (request.folders) arguments.push_back("--directory");
    if (request.multiple) arguments.push_back("--multiple");
  }
  if (request.accept_label) arguments.push_back("--ok-label=" + *request.accept_label);
  if (request.parent_x_window != 0) {
    arguments.push_back("--modal");
    arguments.push_back(fmt::format("--attach=0x{:x}", request.parent_x_window));
  }
  return arguments;
}

base::Result<std::optional<std::vector<std::string>>> run_file_dialog(const FileDialogRequest& request,
                                                                      const std::function<bool()>& cancelled) {
  if (std::optional<FileDialogAnswer> answer = run_portal_file_dialog(request, cancelled)) return std::move(*answer);
  ZenityRun run = TRY(run_zenity(file_dialog_arguments(request), cancelled));
  int status = run.status;
  // Checked before the status, because a dialog we ended may leave one that looks like a failure.
  if (run.ended_by_us) return std::optional<std::vector<std::string>>();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    std::vector<std::string> paths = split_lines(run.output);
    // Success without a path counts as no choice.
    if (paths.empty()) return std::optional<std::vector<std::string>>();
    return std::optional<std::vector<std::string>>(std::move(paths));
  }
  // 1: cancelled or closed; 5: timed out.
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 5))
    return std::optional<std::vector<std::string>>();
  return base::Error(fmt::format("the file chooser failed (status {})", status));
}

}  // namespace host::shell
