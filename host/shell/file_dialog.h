#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

// The desktop's file chooser: the desktop portal's when one runs, else zenity, run as its own
// program so that nothing of it lives in this process.
namespace host::shell {

struct FileDialogRequest {
  bool save = false;  // else open
  bool folders = false;
  bool multiple = false;
  std::optional<std::string> accept_label{};
  // Save: the folder shown first and the name suggested in it.
  std::string folder{};
  std::optional<std::string> suggested_name{};
  uint32_t parent_x_window = 0;  // none: 0
};

// Blocks until the user chooses or cancels. `cancelled` is asked every 100 ms; once it says
// so the dialog is ended and the answer is none, as for a user who cancelled.
base::Result<std::optional<std::vector<std::string>>> run_file_dialog(const FileDialogRequest& request,
                                                                      const std::function<bool()>& cancelled);

// The arguments zenity is started with for the request.
std::vector<std::string> file_dialog_arguments(const FileDialogRequest& request);

}  // namespace host::shell
