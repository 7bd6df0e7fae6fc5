#pragma once

// The time of the user's last activity in the program's windows, kept for the idle trimmer.
// Every user-facing piece that counts as activity (a render of the settings or widget view, a
// settings option handled, a new current wallpaper) calls touch(). Read and written on the UI
// thread only.

#include <cstdint>

namespace kivora::idle {

// Milliseconds since the process's first call of this clock.
uint64_t activity_clock_ms();

// Notes activity now.
void touch();

// The activity clock at the last touch; 0 before the first.
uint64_t last_activity_ms();

}  // namespace kivora::idle
