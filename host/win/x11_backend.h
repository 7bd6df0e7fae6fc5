#pragma once

#include <memory>

#include "base/result.h"
#include "host/win/backend.h"

namespace host::win::detail {

// Connects to the X server named by $DISPLAY and makes the backend over it.
base::Result<std::unique_ptr<Backend>> connect_x11();

}  // namespace host::win::detail
