#pragma once

namespace kivora::idle {

// Whether the left mouse button is held down right now, anywhere on the screen; false when
// the X display could not be reached at the first call or has gone away since.
bool left_button_down();

}  // namespace kivora::idle
