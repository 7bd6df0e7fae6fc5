#pragma once

#include "host/win/types.h"

// Per-thread activation, focus, capture and pointer state.
namespace host::win::detail {

// Makes the window the active one of the calling thread (none: no active window), sending
// the activation and focus messages. `from_native` is set when the window system reported
// the change, so it is not asked to make it again.
void activate_window(WindowHandle window, bool from_native);
// The window system says the window lost the focus.
void deactivate_from_native(WindowHandle window);
WindowHandle active_window_of_thread();
// Clears everything the thread remembers of a window being destroyed.
void forget_window_state(WindowHandle window);

// The window that last got the pointer (where set_cursor applies) and where the pointer
// was; none when it left. Any thread.
void note_pointer_window(WindowHandle window, Point screen);
Point last_pointer_position();

}  // namespace host::win::detail
