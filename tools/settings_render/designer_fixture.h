#pragma once

// The view data of the pictures with a designer open: three designers, the first one's page
// open, its wallpapers drawn from the pictures beside the tool.

#include <string_view>

#include "src/app/ui_snapshot.h"

namespace settings_render {

// The designer whose page the pictures open.
inline constexpr std::string_view kOpenDesigner = "aurora";

// Fills the designers, their previews and sources; another designer is the one in use.
void fill_designer_fixture(kivora::app::UiSnapshot& snapshot);

}  // namespace settings_render
