#pragma once

// The settings' on/off switch: the kit's switch with the app's "On" and "Off" beside it when
// asked for.

#include <cstdint>

#include "framework/window/element_id.h"
#include "kit/switch/switch.h"

namespace kivora::ui::components {

// `on_change` is given the new position, true for on.
brix_kit::Switch toggle_switch(brix::ElementId id, uint8_t language, bool on, bool enabled, bool with_label,
                               brix_kit::SwitchChangeHandler on_change);

}  // namespace kivora::ui::components
