#pragma once

#include <string_view>

namespace base {

// Names the calling thread as ps, top and perf show it. The kernel keeps 15 bytes; a longer
// name is cut there.
void name_current_thread(std::string_view name);

}  // namespace base
