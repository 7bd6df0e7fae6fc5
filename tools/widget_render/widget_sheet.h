#pragma once

#include "base/result.h"
#include "tools/scene_render/png_image.h"

namespace widget_render {

// The desktop widget over a wallpaper, one column a state (a story open, a dot's preview, no
// wallpapers, a refresh running, no designer chosen) and one row a language (English,
// Simplified Chinese, Japanese), light or dark, drawn headless at the scale through the window
// renderer. The pointer states are set in the UI store as the widget host and the dots set
// them; motion is reduced, so each state stands at its end.
base::Result<scene_render::Picture> render_widget_sheet(bool dark, float scale);

}  // namespace widget_render
