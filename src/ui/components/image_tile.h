#pragma once

// The small tile in front of a source, a feed or a subscription: its favicon from the image
// cache, or a globe where there is none.

#include <string_view>

#include "framework/elements/div/div.h"
#include "src/ui/theme/theme_colors.h"

namespace brix {
class App;
class Window;
}  // namespace brix

namespace kivora::ui::components {

// `path` is the picture's file, or empty for none; a dimmed tile is faded.
brix::Div thumb_image(std::string_view path, bool dimmed, const ThemeColors& colors, brix::Window& window,
                      brix::App& app);

}  // namespace kivora::ui::components
