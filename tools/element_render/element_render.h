#pragma once

#include <string>

#include "base/result.h"
#include "tools/scene_render/png_image.h"

namespace element_render {

// Draws the described element tree as the root view of a window (layout, prepaint, paint)
// and renders the frame's scene through a window renderer that presents into memory.
base::Result<scene_render::Picture> render_elements(const std::string& json);
base::Result<scene_render::Picture> render_elements_file(const std::string& path);

}  // namespace element_render
