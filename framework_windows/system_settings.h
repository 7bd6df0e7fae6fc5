#pragma once

#include "framework_windows/native_window_state.h"

namespace brix_windows {

// What the user chose for applications (host::shell::dark_appearance_chosen).
SystemAppearance read_system_appearance();

// Whether the desktop shows scroll bars only while scrolling (GNOME's overlay scrolling, as
// the desktop portal reports it); false, after logging, when it cannot be read.
bool read_auto_hide_scrollbars();

}  // namespace brix_windows
