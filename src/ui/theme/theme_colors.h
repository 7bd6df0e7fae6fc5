#pragma once

// The app's own palette for its views (cards, settings pages, badges): light or dark as the
// store's theme mode or the desktop says, translucent where the system allows it, and the
// accent colour. Built afresh by every call; views read it at every render and keep nothing.

#include <cstdint>
#include <optional>

#include "framework/color/color.h"
#include "src/desktop/platform/accent.h"

namespace brix {
class App;
}

namespace kivora::ui {

struct ThemeColors {
  brix::Hsla text;
  brix::Hsla text_secondary;
  brix::Hsla text_tertiary;
  brix::Hsla window_background;
  brix::Hsla surface_background;
  brix::Hsla surface_border;
  brix::Hsla card_background;
  brix::Hsla card_hover;
  brix::Hsla card_pressed;
  brix::Hsla border;
  brix::Hsla inset_background;
  brix::Hsla subtle_hover;
  brix::Hsla subtle_pressed;
  brix::Hsla accent;
  brix::Hsla on_accent;
  brix::Hsla accent_bright;
  bool is_dark = false;
  // The windows may show the system's backdrop through their background.
  bool translucent = false;

  friend bool operator==(const ThemeColors&, const ThemeColors&) = default;
};

// The first system build whose windows take a system backdrop.
inline constexpr uint32_t kBackdropBuild = 22621;

// What the palette is made of.
struct ThemeFacts {
  uint8_t mode = 2;  // 0 light, 1 dark, 2 the system's choice
  platform::AccentPalette accent = platform::kFallbackAccentPalette;
  bool system_dark = false;           // the system's choice, for mode 2
  uint32_t build = 0;                 // the system's build number; 0 when unknown
  std::optional<bool> high_contrast;  // none when it could not be asked
};

ThemeColors theme_colors(const ThemeFacts& facts);

// The facts as they stand: the UI store's theme mode and accent palette (the system's mode
// and palette without a store), the desktop's dark choice (asked only in the system's mode),
// the build number and, where it matters, the high-contrast setting. Must not run while the
// store is being updated.
ThemeFacts current_theme_facts(brix::App& app);

// theme_colors of the current facts.
ThemeColors system_theme_colors(brix::App& app);

}  // namespace kivora::ui
