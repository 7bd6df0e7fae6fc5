#pragma once

#include <functional>
#include <string>

#include "base/result.h"
#include "framework/elements/element.h"
#include "tools/scene_render/png_image.h"

namespace brix {
class App;
class Window;
}  // namespace brix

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
// A frame of a window: its logical size, its scale, and whether what it leaves undrawn stays
// transparent.
struct FrameSize {
  float width = 0;
  float height = 0;
  float scale = 1;
  bool transparent = false;
};
using ViewBuild = std::function<brix::AnyElement(brix::Window&, brix::App&)>;
using AppSetup = std::function<void(brix::App&)>;

// Draws what `build` answers, built again in every frame, as the root view of a window opened
// after `setup` ran on the App, and renders the frame through a window renderer that presents
// into memory once nothing is left loading.
base::Result<scene_render::Picture> render_view(const FrameSize& frame, const AppSetup& setup, const ViewBuild& build,
                                                PaintShortcuts shortcuts = {});

base::Result<scene_render::Picture> render_elements_file(const std::string& path, PaintShortcuts shortcuts = {});

}  // namespace element_render
