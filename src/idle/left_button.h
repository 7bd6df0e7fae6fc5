#pragma once

namespace kivora::idle {

// Whether the left mouse button is held down right now, anywhere on the screen; false when
// no X display can be reached.
bool left_button_down();

}  // namespace kivora::idle
