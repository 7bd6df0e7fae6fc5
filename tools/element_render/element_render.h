#pragma once

#include <string>

#include "base/result.h"
#include "tools/scene_render/png_image.h"

namespace element_render {

// Shortcuts of the window's painting that tests turn off to show that the picture does not
// depend on them.
struct PaintShortcuts {
  // Styled boxes the content mask hides build no primitives.
  bool skip_masked_out_boxes = true;
};

// Draws the described element tree as the root view of a window (layout, prepaint, paint)
// and renders the frame's scene through a window renderer that presents into memory.
// Image and icon paths stand relative to `folder`; the picture is drawn once they are loaded.
base::Result<scene_render::Picture> render_elements(const std::string& json, PaintShortcuts shortcuts = {},
                                                    const std::string& folder = ".");
base::Result<scene_render::Picture> render_elements_file(const std::string& path, PaintShortcuts shortcuts = {});

}  // namespace element_render
