#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "src/ui/settings/settings_page.h"
#include "tools/scene_render/png_image.h"

namespace settings_render {

// One picture of the settings window: the page selected, light or dark, the language of the
// view data (0 English, 1 Simplified Chinese, 2 Japanese) and the scale.
struct PictureSpec {
  kivora::ui::settings::SettingsPage page = kivora::ui::settings::SettingsPage::Designers;
  bool dark = false;
  uint8_t language = 0;
  float scale = 1;
  // A state of the page beyond the empty view data, or empty for none: "loading" (a refresh
  // runs), "gallery" (designers listed) and "flyout" (the gallery with a source flyout open)
  // on the Designers page.
  std::string variant;

  // "settings_<light|dark>_<en|zh|ja>_<scale>x_<page>", then "_<variant>" when there is one.
  std::string name() const;
};

// Every mode, language and scale once, the pages taking turns so that each is selected in
// both modes.
std::vector<PictureSpec> reference_specs();

// The window at 860 × 640 logical pixels, drawn headless through the window renderer.
base::Result<scene_render::Picture> render_settings(const PictureSpec& spec);

}  // namespace settings_render
