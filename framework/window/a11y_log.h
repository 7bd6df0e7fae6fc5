#pragma once

#include <string>

#include <fmt/format.h>

#include "framework/focus/focus_id.h"

namespace brix {

// Where the accessibility tree's repairs and warnings are logged.
inline constexpr const char* kA11yLog = "brix::window::a11y";

// A focus id as log lines name it: its slot and the slot's version.
inline std::string a11y_focus_text(FocusId id) { return fmt::format("FocusId({}v{})", id.index, id.version); }

}  // namespace brix
