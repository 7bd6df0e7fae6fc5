#pragma once

#include <string>

#include "base/result.h"
#include "tools/scene_render/png_image.h"

namespace scene_render {

// Draws the described scene through a window renderer that presents into memory, and gives
// the picture the window shows (premultiplied BGRA). PNG files are found in `folder`.
base::Result<Picture> render_scene(const std::string& json, const std::string& folder);
// The same for a description file, its PNG files beside it.
base::Result<Picture> render_scene_file(const std::string& path);

}  // namespace scene_render
