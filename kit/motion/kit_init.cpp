/*
 * Turns the desktop's animation switch into the App's opposite reduced-motion flag.
 */
#include "kit/motion/kit_init.h"

#include "framework/app/app.h"

namespace brix_kit {

void init(brix::App& app, bool desktop_animates) { app.set_reduce_motion(!desktop_animates); }

}  // namespace brix_kit
