#pragma once

#include "framework/window/element_id.h"
#include "kit/motion/spring_settings.h"

namespace brix {
class App;
class Window;
}  // namespace brix

namespace brix_kit {

// The value to draw in this frame of a spring keyed by `key` (under the element being built)
// that moves toward `target`. A key never seen starts at its target; a changed target is
// approached as a damped spring of unit mass whose natural period is the settings' period,
// from the value and speed of the last frame, measured on the App's clock; within the rest
// epsilon of the target, and slower than epsilon times its angular frequency, it rests on the
// target. Reduced motion, a disabled spring or a period of zero jump to the target. While it
// moves it asks the window for another frame.
float spring(brix::Window& window, brix::App& app, const brix::ElementId& key, float target,
             const SpringSettings& settings);

}  // namespace brix_kit
