/*
 * Computes the colours that follow from the theme's slots, mostly as fades of the foreground; a
 * result keeps its old values until derive_colors runs again.
 */
#include "kit/theme/theme_color.h"

#include "kit/theme/rgb.h"

namespace brix_kit {

DerivedColors derive_colors(const ThemeColor& colors) {
  return DerivedColors{
      .scrollbar_thumb = fade(colors.foreground, 0.3f),
      .scrollbar_thumb_hover = fade(colors.foreground, 0.5f),
      .switch_track_checked = colors.primary,
      .disabled = fade(colors.foreground, 0.06f),
      .disabled_foreground = fade(colors.foreground, 0.36f),
      .ring_halo = fade(colors.ring, 0.25f),
  };
}

}  // namespace brix_kit
