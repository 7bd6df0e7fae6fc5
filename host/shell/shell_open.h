#pragma once

#include <string_view>

#include "base/result.h"

namespace host::shell {

// Asks the desktop to open `target` (a web address or a folder) with the user's preferred
// program: starts "xdg-open" with `target` as its one argument, found on PATH and started
// directly, never through a shell, and does not wait for it. Fails only when it cannot be
// started.
base::Result<void> open_with_desktop(std::string_view target);

}  // namespace host::shell
