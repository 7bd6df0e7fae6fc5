#pragma once

#include "base/result.h"
#include "tools/scene_render/png_image.h"

namespace components_render {

// Every card of the settings pages and every mark (badges, tone chips, image tiles) in the
// app's palette of the mode, one under the other, drawn headless at the scale through the
// window renderer, with the window's view retention on or off.
base::Result<scene_render::Picture> render_components_sheet(bool dark, float scale, bool view_retention = true);

}  // namespace components_render
