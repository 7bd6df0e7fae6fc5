#pragma once

#include "framework/support/type_id.h"

namespace brix {

// Keys that stand for a window's own state among the global keys (`App::log_key_read`): what
// reads the state through the window's accessors while tracking depends on it as on a global,
// and a change stamps the key.
// The focused element.
TypeId focus_key();
// Whether keys or the pointer drive the window, which decides focus rings and hover.
TypeId input_modality_key();
// Whether the window is active, its appearance, and whether the pointer is over it.
TypeId window_status_key();
// What holds for the frame being drawn only: an animation frame asked for, a load still
// pending. Every draw stamps it, so that what logged it is built again in the next draw.
TypeId this_frame_key();

}  // namespace brix
