#pragma once

#include <cstdint>

namespace kivora::platform {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The system accent turned into colours that read well on dark and on light surfaces.
struct AccentPalette {
  Rgb accent;              // the accent, lightened to a relative luminance of at least 0.35
  Rgb accent_tint;         // `accent` moved 38 % of the way towards white
  Rgb dark_theme_accent;   // equal to `accent`
  Rgb light_theme_accent;  // the secondary shade brought into the luminance band 0.06 to 0.2
  friend bool operator==(const AccentPalette&, const AccentPalette&) = default;
};

// Used when the system offers no usable accent.
inline constexpr AccentPalette kFallbackAccentPalette = {
    {0x60, 0xCD, 0xFF}, {0x9C, 0xE0, 0xFF}, {0x60, 0xCD, 0xFF}, {0x00, 0x5F, 0xB8}};

// Relative luminance over the linearised channels, in single precision.
float relative_luminance(Rgb colour);

// The palette from the accent the user chose on the desktop (the desktop portal's
// accent-color, as both shades), else the registry's "AccentPalette" (entry 1 primary, the
// secondary by the value's length), else "AccentColorMenu", else the fallback palette.
AccentPalette accent_palette();

// The palette from a primary and a secondary accent colour.
AccentPalette accent_colors(Rgb primary, Rgb secondary);

// The colour, in its hue, with a luminance between 0.06 and 0.2 (readable on light surfaces).
Rgb deep_accent(Rgb colour);

// Whether the user chose the dark app theme: the desktop portal's color scheme, else
// "AppsUseLightTheme" being 0; a missing value means light.
bool apps_use_dark_theme();

}  // namespace kivora::platform
