#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kivora::platform {

// The autostart value: the executable's path in double quotes (escaped as a desktop entry's
// Exec line wants), a blank and "--autostart". Fails when the path cannot be found.
base::Result<std::string> autostart_command();

// Writes (enable) or removes the value "kivora" of the current user's Run key, which the
// desktop sees as the autostart entry "kivora.desktop". Removing a missing value succeeds.
// A failure reads "registry: " followed by its cause.
base::Result<void> autostart_set(bool enable);

// Whether the stored value is the expected one: same length, equal bytes with letters A to
// Z compared without regard to case. Absent or unreadable means false.
bool autostart_enabled();

// Run by the installer framework when the program is uninstalled: removes the autostart
// value; a failure is logged as "autostart: {}" (target kivora::update). The version is not
// used.
void uninstall_hook(std::string_view version);

}  // namespace kivora::platform
