#pragma once

#include "base/result.h"
#include "kit/theme/theme.h"
#include "tools/scene_render/png_image.h"

namespace kit_gallery {

// Every control of the gallery in each of its states (normal, hover, pressed, focused,
// disabled), one row a control, in the kit's theme of the mode, drawn headless at the scale
// through the window renderer. Each state is brought about as a user would: the pointer
// moved over the control, pressed on it, the focus moved to it from the keyboard.
base::Result<scene_render::Picture> render_sheet(brix_kit::ThemeMode mode, float scale);

}  // namespace kit_gallery
