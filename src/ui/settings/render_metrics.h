#pragma once

// The figures every render of the settings window computes once from the window's content
// size (logical pixels), shared by the frame and the pages, and the font of each language.

#include <cstdint>
#include <string_view>

#include "src/ui/settings/settings_page.h"

namespace kivora::ui::settings {

// The kit's title bar, over the rail and the pages.
inline constexpr float kTitleBarHeight = 34;

struct RenderMetrics {
  bool narrow = false;
  float rail_target_width = 200;
  // What the pages get beside the rail at its target width, not at its animated one.
  float content_width = 0;
  float side_padding = 32;
  float body_height = 0;

  friend bool operator==(const RenderMetrics&, const RenderMetrics&) = default;
};

RenderMetrics render_metrics(float content_width, float content_height);

// Where the rail's selection pill rests beside the page's entry: the top group counted down
// from the rail's top, the bottom group up from the body's bottom.
float pill_target_top(SettingsPage page, float body_height);

// The window's font family for the view data's language; English's for any other value.
std::string_view settings_font_family(uint8_t language);

}  // namespace kivora::ui::settings
