#pragma once

#include <string>

#include "base/result.h"
#include "host/shell/unique_fd.h"

namespace host::shell {

// Keeps the system from sleeping until the answered descriptor is closed: a logind inhibitor
// lock of the "sleep" kind in "block" mode (org.freedesktop.login1 Inhibit on the system
// bus). `who` names the program and `why` the reason, as logind lists them to the user.
base::Result<UniqueFd> inhibit_sleep(const std::string& who, const std::string& why);

}  // namespace host::shell
