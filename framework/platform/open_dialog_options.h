#pragma once

#include <optional>
#include <string>

namespace brix {

// What the user may pick in the system's open dialog.
struct OpenDialogOptions {
  bool pick_folders = false;
  bool allow_multiple = false;
  std::optional<std::string> button_label;
};

}  // namespace brix
